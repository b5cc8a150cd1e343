// Whole frames from the start cell of world 0 at several view radii, straight to GL and through
// the batching GL layer, beside the floor of the same quads in one vertex array per texture and a
// replay of the very same GL calls from a flat list prepared before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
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

// The frame's quads as the floor draws them: per texture, (s, t, x, y, z) of every corner in eye
// space, taken from one recorded frame under GL's own matrices.
std::map<GLuint, std::vector<float>> FloorQuads;

void TakeFloorQuads(const std::vector<GlCall>& calls) {
    FloorQuads.clear();
    const GlTable system = SystemGlTable();
    GLuint texture = 0;
    float m[16] = {};
    float s = 0.0f, t = 0.0f;
    for (const GlCall& c : calls) {
        switch (c.Op) {
        case GlOp::LoadIdentity:
        case GlOp::PushMatrix:
        case GlOp::PopMatrix:
        case GlOp::Translatef:
        case GlOp::Scalef:
        case GlOp::Rotatef: ReplayCalls({c}, system); break;
        case GlOp::BindTexture: texture = c.E[1]; break;
        case GlOp::Begin: glGetFloatv(GL_MODELVIEW_MATRIX, m); break;
        case GlOp::TexCoord2f:
            s = c.F[0];
            t = c.F[1];
            break;
        case GlOp::Vertex3f: {
            const float x = c.F[0], y = c.F[1], z = c.F[2];
            FloorQuads[texture].insert(FloorQuads[texture].end(),
                                       {s, t, m[0] * x + m[4] * y + m[8] * z + m[12],
                                        m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]});
            break;
        }
        default: break;
        }
    }
    glLoadIdentity();
}

void DrawFloorQuads() {
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const auto& [texture, corners] : FloorQuads) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), corners.data());
        glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), corners.data() + 2);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners.size() / 5));
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

// The frame as the core makes it, every call included, but with the scene's calls going nowhere
// and its quads drawn from the arrays just before the read-back: the least that a GL layer under
// the core's calls could cost.
GlTable FloorTable() {
    GlTable table = SystemGlTable();
    table.LoadIdentity = [] {};
    table.PushMatrix = [] {};
    table.PopMatrix = [] {};
    table.Translatef = [](GLfloat, GLfloat, GLfloat) {};
    table.Scalef = [](GLfloat, GLfloat, GLfloat) {};
    table.Rotatef = [](GLfloat, GLfloat, GLfloat, GLfloat) {};
    table.BindTexture = [](GLenum, GLuint) {};
    table.Begin = [](GLenum) {};
    table.End = [] {};
    table.Normal3f = [](GLfloat, GLfloat, GLfloat) {};
    table.TexCoord2f = [](GLfloat, GLfloat) {};
    table.Vertex3f = [](GLfloat, GLfloat, GLfloat) {};
    table.ReadPixels = [](GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
        DrawFloorQuads();
        glReadPixels(x, y, width, height, format, type, pixels);
    };
    return table;
}

enum GlPath { DIRECT, LAYER, FLOOR };

void UseGl(GlPath path) {
    if (path == LAYER) {
        Gl = AdapterGlTable();
        AdapterTakeOver();
    } else {
        Gl = path == DIRECT ? SystemGlTable() : FloorTable();
    }
}

// A frame as the program makes it, finished as the buffer swap would finish it.
void Frame() {
    RenderFrame();
    PresentFrame();
    glFinish();
}

void BM_RenderFrame(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    UseGl(state.range(1) ? LAYER : DIRECT);
    for (auto _ : state) Frame();
    UseGl(DIRECT);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"R", "layer"})
    ->ArgsProduct({{1, 12, 30, 60}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The three paths in turn, frame after frame, each timed alone; the medians and their ratios are
// the counters. The goals on llvmpipe: layer/direct at most 0.30 at R=12 and 0.10 at R=30,
// layer/floor at most 1.5 at R=30.
void BM_GlLayerAgainstDirect(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    {
        GlRecording recording;
        RenderFrame();
        TakeFloorQuads(recording.Calls);
    }
    std::vector<double> milliseconds[3];
    for (auto _ : state) {
        for (GlPath path : {DIRECT, LAYER, FLOOR}) {
            UseGl(path);
            const auto start = std::chrono::steady_clock::now();
            Frame();
            milliseconds[path].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    UseGl(DIRECT);
    const double direct = Median(milliseconds[DIRECT]), layer = Median(milliseconds[LAYER]),
                 floor = Median(milliseconds[FLOOR]);
    state.counters["direct_ms"] = direct;
    state.counters["layer_ms"] = layer;
    state.counters["floor_ms"] = floor;
    state.counters["layer/direct"] = layer / direct;
    state.counters["layer/floor"] = layer / floor;
}
BENCHMARK(BM_GlLayerAgainstDirect)->Arg(12)->Arg(30)->Arg(60)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();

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
