// The HUD as drawn every frame: all status lines formatted and drawn into the FrameBuffer.
#include <benchmark/benchmark.h>

#include "core/app_state.h"
#include "support/gl_window.h"
#include "text/hud.h"
#include "world/generator.h"

static void BM_DrawHud(benchmark::State& state) {
    ResetAppForTest();
    RegenerateWorld(0);
    for (auto _ : state) {
        DrawHud();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawHud)->Unit(benchmark::kMicrosecond);
