// Whole frames from the start cell of world 0 at several view radii, straight to GL and through
// the batching GL layer, beside the floor (the core's frame with its scene calls empty, plus the
// quads that the layer draws, from vertex arrays prepared before timing) and a replay of the very
// same GL calls from a flat list prepared before timing.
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

// The quads that the batching layer draws of one frame, as the floor draws them: per texture,
// (s, t, x, y, z, w) of every corner in clip space, through GL's own matrices from one recorded
// frame, of every quad that does not lie wholly beyond one side of the clip volume, which the
// layer leaves out: the layer's quads in the layer's form, one draw per texture (the layer cuts a
// texture's quads into draws of at most 16384), prepared before timing.
std::map<GLuint, std::vector<float>> FloorQuads;
int64_t FloorQuadCount = 0, SentQuadCount = 0;

// The sides of the clip volume that the corner lies beyond, as bits, as the layer tests them.
uint32_t SidesBeyond(const float* c) {
    return (c[0] > c[3] ? 1u : 0u) | (c[0] < -c[3] ? 2u : 0u) | (c[1] > c[3] ? 4u : 0u) | (c[1] < -c[3] ? 8u : 0u) |
           (c[2] > c[3] ? 16u : 0u) | (c[2] < -c[3] ? 32u : 0u);
}

void TakeFloorQuads(const std::vector<GlCall>& calls) {
    FloorQuads.clear();
    FloorQuadCount = SentQuadCount = 0;
    const GlTable system = SystemGlTable();
    GLuint texture = 0;
    float clip[16] = {}, projection[16] = {}, modelView[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    float s = 0.0f, t = 0.0f;
    float quad[4][6];
    int corner = 0;
    for (const GlCall& c : calls) {
        switch (c.Op) {
        case GlOp::LoadIdentity:
        case GlOp::PushMatrix:
        case GlOp::PopMatrix:
        case GlOp::Translatef:
        case GlOp::Scalef:
        case GlOp::Rotatef: ReplayCalls({c}, system); break;
        case GlOp::BindTexture: texture = c.E[1]; break;
        case GlOp::Begin:
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
            for (int col = 0; col < 4; col++) {
                for (int row = 0; row < 4; row++) {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; k++) sum += projection[k * 4 + row] * modelView[col * 4 + k];
                    clip[col * 4 + row] = sum;
                }
            }
            corner = 0;
            break;
        case GlOp::TexCoord2f:
            s = c.F[0];
            t = c.F[1];
            break;
        case GlOp::Vertex3f: {
            const float x = c.F[0], y = c.F[1], z = c.F[2];
            float* q = quad[corner];
            q[0] = s;
            q[1] = t;
            for (int row = 0; row < 4; row++) q[2 + row] = clip[row] * x + clip[4 + row] * y + clip[8 + row] * z + clip[12 + row];
            if (++corner < 4) break;
            corner = 0;
            SentQuadCount++;
            if ((SidesBeyond(quad[0] + 2) & SidesBeyond(quad[1] + 2) & SidesBeyond(quad[2] + 2) & SidesBeyond(quad[3] + 2)) != 0) break;
            FloorQuadCount++;
            for (const float* v : quad) FloorQuads[texture].insert(FloorQuads[texture].end(), v, v + 6);
            break;
        }
        default: break;
        }
    }
    glLoadIdentity();
}

// Under identity matrices, as the layer draws its batches.
void DrawFloorQuads() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const auto& [texture, corners] : FloorQuads) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexCoordPointer(2, GL_FLOAT, 6 * sizeof(float), corners.data());
        glVertexPointer(4, GL_FLOAT, 6 * sizeof(float), corners.data() + 2);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners.size() / 6));
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The frame as the core makes it, every call included, but with the scene's calls going nowhere
// and only the quads that the layer would draw drawn, from the arrays, just before the
// read-back: the core's own loop plus GL's drawing of what is seen, the least that any GL layer
// under the core's calls could cost.
bool DrawFloor = true;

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
        if (DrawFloor) DrawFloorQuads();
        glReadPixels(x, y, width, height, format, type, pixels);
    };
    return table;
}

// FLOOR without its quads is the core alone: every scene call empty, nothing of the scene drawn.
enum GlPath { DIRECT, LAYER, FLOOR, CORE_ALONE };

void UseGl(GlPath path) {
    if (path == LAYER) {
        Gl = AdapterGlTable();
        AdapterTakeOver();
    } else {
        Gl = path == DIRECT ? SystemGlTable() : FloorTable();
        DrawFloor = path == FLOOR;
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

// The frame's quads, taken from one recorded frame for the floor.
void TakeFrameQuads() {
    GlRecording recording;
    RenderFrame();
    TakeFloorQuads(recording.Calls);
}

// The paths in turn, frame after frame, each timed alone; the medians of each path's frames.
std::vector<double> InterleavedMedians(benchmark::State& state, const std::vector<GlPath>& paths) {
    std::vector<std::vector<double>> milliseconds(paths.size());
    for (auto _ : state) {
        for (size_t k = 0; k < paths.size(); k++) {
            UseGl(paths[k]);
            const auto start = std::chrono::steady_clock::now();
            Frame();
            milliseconds[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    UseGl(DIRECT);
    std::vector<double> medians;
    for (const std::vector<double>& m : milliseconds) medians.push_back(Median(m));
    return medians;
}

// Straight to GL against the layer. The goals on llvmpipe: layer/direct at most 0.30 at R=12 and
// 0.10 at R=30.
void BM_GlLayerAgainstDirect(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    const std::vector<double> m = InterleavedMedians(state, {DIRECT, LAYER});
    state.counters["direct_ms"] = m[0];
    state.counters["layer_ms"] = m[1];
    state.counters["layer/direct"] = m[1] / m[0];
}
BENCHMARK(BM_GlLayerAgainstDirect)->Arg(12)->Arg(30)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer against the floor: the core's frame with its scene calls empty, plus GL drawing the
// very quads that the layer draws. The goal on llvmpipe: layer/floor at most 1.2 from R=20 up.
// core_ms is the core alone (the floor without its quads); quads_sent are the quads the core
// gives, quads_drawn those that the layer and the floor draw.
void BM_GlLayerAgainstFloor(benchmark::State& state) {
    if (!PrepareStartOfWorld0(state)) return;
    App.ViewRadius = static_cast<int32_t>(state.range(0));
    TakeFrameQuads();
    const std::vector<double> m = InterleavedMedians(state, {LAYER, FLOOR, CORE_ALONE});
    state.counters["layer_ms"] = m[0];
    state.counters["floor_ms"] = m[1];
    state.counters["core_ms"] = m[2];
    state.counters["layer/floor"] = m[0] / m[1];
    state.counters["quads_sent"] = static_cast<double>(SentQuadCount);
    state.counters["quads_drawn"] = static_cast<double>(FloorQuadCount);
}
BENCHMARK(BM_GlLayerAgainstFloor)
    ->Arg(12)
    ->Arg(20)
    ->Arg(30)
    ->Arg(45)
    ->Arg(60)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
