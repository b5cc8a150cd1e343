// Whole frames from the start cell of world 0 at several view radii, beside a replay of the very
// same GL calls from a flat list prepared before timing: the cost of the call stream without our
// traversal, grid reads or any other work of the frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "run_folder.h"
#include "support/gl_window.h"
#include "support/recording_gl.h"
#include "world/generator.h"
#include "world/world.h"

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

void Replay(const std::vector<GlCall>& calls) {
    for (const GlCall& c : calls) {
        switch (c.Op) {
        case GL_OP_CLEAR: glClear(c.E[0]); break;
        case GL_OP_VIEWPORT: glViewport(c.I[0], c.I[1], c.I[2], c.I[3]); break;
        case GL_OP_LOAD_IDENTITY: glLoadIdentity(); break;
        case GL_OP_PUSH_MATRIX: glPushMatrix(); break;
        case GL_OP_POP_MATRIX: glPopMatrix(); break;
        case GL_OP_TRANSLATE: glTranslatef(c.F[0], c.F[1], c.F[2]); break;
        case GL_OP_SCALE: glScalef(c.F[0], c.F[1], c.F[2]); break;
        case GL_OP_ROTATE: glRotatef(c.F[0], c.F[1], c.F[2], c.F[3]); break;
        case GL_OP_BIND_TEXTURE: glBindTexture(c.E[0], c.E[1]); break;
        case GL_OP_BEGIN: glBegin(c.E[0]); break;
        case GL_OP_END: glEnd(); break;
        case GL_OP_NORMAL: glNormal3f(c.F[0], c.F[1], c.F[2]); break;
        case GL_OP_TEX_COORD: glTexCoord2f(c.F[0], c.F[1]); break;
        case GL_OP_VERTEX: glVertex3f(c.F[0], c.F[1], c.F[2]); break;
        case GL_OP_READ_PIXELS:
            glReadPixels(c.I[0], c.I[1], c.I[2], c.I[3], c.E[0], c.E[1], const_cast<void*>(c.Pixels));
            break;
        case GL_OP_ENABLE: glEnable(c.E[0]); break;
        case GL_OP_DISABLE: glDisable(c.E[0]); break;
        case GL_OP_PIXEL_ZOOM: glPixelZoom(c.F[0], c.F[1]); break;
        case GL_OP_DRAW_PIXELS: glDrawPixels(c.I[0], c.I[1], c.E[0], c.E[1], c.Pixels); break;
        }
    }
}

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
        Replay(calls);
        PresentFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_Baseline_SceneCalls)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
