// The software half of a frame: the Backdrop copy and the keyed composite, beside a plain copy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"

// A read-back picture with about half of it keyed out, in runs as a scene leaves it.
static void FillReadback() {
    for (int i = 0; i < FRAME_PIXELS; i++) {
        uint8_t* pixel = App.ReadbackBuffer + i * 3;
        const bool background = (i / 37) % 2 == 0;
        pixel[0] = background ? CHROMA_KEY_RED : static_cast<uint8_t>(i);
        pixel[1] = background ? CHROMA_KEY_GREEN : static_cast<uint8_t>(i >> 3);
        pixel[2] = background ? CHROMA_KEY_BLUE : 40;
    }
}

static void BM_ComposeFrame(benchmark::State& state) {
    ResetAppForTest();
    FillReadback();
    for (auto _ : state) {
        memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
        ComposeKeyedPicture();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// The same 537,600 bytes (Backdrop plus read-back picture) moved by memcpy.
static void BM_Baseline_Memcpy(benchmark::State& state) {
    ResetAppForTest();
    const size_t bytes = FRAME_PIXELS * 4 + FRAME_PIXELS * 3;
    for (auto _ : state) {
        memcpy(App.FrameBuffer, App.Backdrop, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_Memcpy)->Unit(benchmark::kMicrosecond);
