// Whole frames from the start cell of world 0 at several view radii, beside a replay of the very
// same GL calls from a flat list prepared before timing: the cost of the call stream without our
// traversal, grid reads or any other work of the frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/app_state.h"
#include "run_folder.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "render/scene_calls.h"
#include "support/gl_window.h"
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

enum SceneOp : uint8_t {
    OP_PUSH_MATRIX,
    OP_POP_MATRIX,
    OP_TRANSLATE,
    OP_SCALE,
    OP_ROTATE,
    OP_BIND_TEXTURE,
    OP_BEGIN,
    OP_END,
    OP_NORMAL,
    OP_TEX_COORD,
    OP_VERTEX,
};

struct SceneCall {
    SceneOp Op;
    uint32_t Name;  // texture name or primitive mode
    float A, B, C, D;
};

// The sink that writes each call of the scene pass into the flat list instead of sending it.
struct RecordingGl {
    std::vector<SceneCall>* Calls;
    void Add(SceneOp op, float a = 0, float b = 0, float c = 0, float d = 0, uint32_t name = 0) {
        Calls->push_back(SceneCall{op, name, a, b, c, d});
    }
    void PushMatrix() { Add(OP_PUSH_MATRIX); }
    void PopMatrix() { Add(OP_POP_MATRIX); }
    void Translatef(float x, float y, float z) { Add(OP_TRANSLATE, x, y, z); }
    void Scalef(float x, float y, float z) { Add(OP_SCALE, x, y, z); }
    void Rotatef(float angle, float x, float y, float z) { Add(OP_ROTATE, angle, x, y, z); }
    void BindTexture(uint32_t name) { Add(OP_BIND_TEXTURE, 0, 0, 0, 0, name); }
    void Begin(GLenum mode) { Add(OP_BEGIN, 0, 0, 0, 0, mode); }
    void End() { Add(OP_END); }
    void Normal3f(float x, float y, float z) { Add(OP_NORMAL, x, y, z); }
    void TexCoord2f(float s, float t) { Add(OP_TEX_COORD, s, t); }
    void Vertex3f(float x, float y, float z) { Add(OP_VERTEX, x, y, z); }
};

void Replay(const std::vector<SceneCall>& calls) {
    for (const SceneCall& c : calls) {
        switch (c.Op) {
        case OP_PUSH_MATRIX: glPushMatrix(); break;
        case OP_POP_MATRIX: glPopMatrix(); break;
        case OP_TRANSLATE: glTranslatef(c.A, c.B, c.C); break;
        case OP_SCALE: glScalef(c.A, c.B, c.C); break;
        case OP_ROTATE: glRotatef(c.A, c.B, c.C, c.D); break;
        case OP_BIND_TEXTURE: glBindTexture(GL_TEXTURE_2D, c.Name); break;
        case OP_BEGIN: glBegin(c.Name); break;
        case OP_END: glEnd(); break;
        case OP_NORMAL: glNormal3f(c.A, c.B, c.C); break;
        case OP_TEX_COORD: glTexCoord2f(c.A, c.B); break;
        case OP_VERTEX: glVertex3f(c.A, c.B, c.C); break;
        }
    }
}

// The frame's own GL calls around the scene are replayed too (clear, read-back, presentation),
// so that only the work done on our side of GL is left out.
void BM_Baseline_SceneCalls(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    App.FrameCounter = 1;
    std::vector<SceneCall> calls;
    RecordingGl recorder{&calls};
    EmitScene(recorder);
    const float zoom = static_cast<float>(App.ZoomFactor);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        Replay(calls);
        glLoadIdentity();
        glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, App.ReadbackBuffer);
        glDisable(GL_TEXTURE_2D);
        glPixelZoom(zoom, zoom);
        glEnable(GL_TEXTURE_2D);
        PresentFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_Baseline_SceneCalls)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
