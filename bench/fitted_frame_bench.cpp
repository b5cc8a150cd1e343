// What fitting the frame into a window of another size than asked costs: the clear and the
// scaled copy at the swap alone, and whole frames in a window of the asked size beside frames in
// fitted windows (the swap itself shows a window of that size, fitted or not).
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "app/window.h"
#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_fitted_frame.h"
#include "platform/sdl/sdl_window.h"
#include "render/frame_pipeline.h"
#include "run_folder.h"
#include "support/gl_window.h"
#include "world/generator.h"
#include "world/world.h"

namespace {

// The start of world 0 at zoom 3 (960 x 720), drawn through the batching layer as the program
// draws, in a window of width x height.
bool PrepareWindow(benchmark::State& state, int width, int height) {
    ResetAppForTest();
    if (App.WindowOpen) CloseRenderWindow();
    Gl = AdapterGlTable();  // as the program draws
    if (!EnsureTestWindow(3) || !EnterRunFolder()) {
        state.SkipWithError("no GL window, or no run folder beside the benchmark");
        return false;
    }
    LoadSceneTextures();
    UploadTextures();
    RegenerateWorld(0);
    ResetProjectiles();
    if (ResizeTestWindow(width, height)) {
        PlatformSwapBuffers();  // the next frame goes where this size wants it
        return true;
    }
    state.SkipWithError("the window did not take its new size");
    return false;
}

void FinishWindow() {
    CloseRenderWindow();
    Gl = SystemGlTable();
}

// The clear and the scaled copy into the window, waited for.
void BM_FittedFrameCopy(benchmark::State& state) {
    if (!PrepareWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) return;
    RenderFrame();
    PresentFrame();
    for (auto _ : state) {
        ShowFittedFrame(SdlRenderWindow());
        glFinish();
        ChooseFrameTarget(SdlRenderWindow());
    }
    FinishWindow();
}
BENCHMARK(BM_FittedFrameCopy)->Args({1200, 720})->Args({1024, 768})->Args({640, 420})->Args({1600, 1200})
    ->Unit(benchmark::kMicrosecond);

// Whole frames and their swaps; 960 x 720 is the asked size, drawn into the window directly.
void BM_FrameInWindow(benchmark::State& state) {
    if (!PrepareWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) return;
    for (auto _ : state) {
        RenderFrame();
        PresentFrame();
        PlatformSwapBuffers();
    }
    state.counters["fitted"] = FrameIsFitted() ? 1 : 0;
    FinishWindow();
}
BENCHMARK(BM_FrameInWindow)->Args({960, 720})->Args({1200, 720})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

}  // namespace
