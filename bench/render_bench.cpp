// Whole frames from the start cell of world 0 at several view radii, beside a replay of the very
// same GL calls from a flat list prepared before timing: the cost of the call stream without our
// traversal, grid reads or any other work of the frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/app_state.h"
#include "run_folder.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "support/recording_gl.h"
#include "world/generator.h"

namespace {

bool PrepareStartOfWorld0(benchmark::State& state) {
    ResetAppForTest();
    if (!EnsureTestWindow(3)) {
        state.SkipWithError("no GL window could be opened (is DISPLAY set?)");
        return false;
    }
    if (!EnterRunFolder()) {
        state.SkipWithError("cannot find the run folder beside the benchmark");
        return false;
    }
    LoadSceneTextures();
    UploadTextures();
    RegenerateWorld(0);
    ResetProjectiles();
    return true;
}

void BM_RenderFrame(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        RenderFrame();
        PresentFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(12)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame's calls, scene and all (clear, read-back, zoom), recorded once and replayed, then
// presented as the real frame is: only the work done on our side of GL is left out.
void BM_Baseline_SceneCalls(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    std::vector<GlCall> calls;
    {
        GlRecording recording;
        RenderFrame();
        calls = recording.Calls;
    }
    for (auto _ : state) {
        ReplayCalls(calls, SystemGlTable());
        PresentFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_Baseline_SceneCalls)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
