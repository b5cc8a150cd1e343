// The six start-up picture loads from bmp_cube.
#include <benchmark/benchmark.h>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "run_folder.h"
#include "support/gl_window.h"

// Times repeated loads into the same App.TextureTable; no window is opened for it.
static void BM_LoadTextures(benchmark::State& state) {
    ResetAppForTest();
    if (!EnterRunFolder()) {
        state.SkipWithError("cannot find the run folder beside the benchmark");
        return;
    }
    for (auto _ : state) LoadSceneTextures();
    // Checked after the loop, so it adds nothing to the timing; one entry with null Pixels marks
    // the run as failed.
    for (int32_t k = 0; k < SCENE_TEXTURE_COUNT; k++)
        if (!App.TextureTable[k].Pixels) state.SkipWithError("a picture in bmp_cube did not load");
}
BENCHMARK(BM_LoadTextures)->Unit(benchmark::kMicrosecond);
