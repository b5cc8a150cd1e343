// Cost of the two per-frame turret steps at their heaviest: every turret slot near the viewer,
// and thousands of shots in flight.
#include <benchmark/benchmark.h>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "render/scene_pass.h"
#include "support/gl_window.h"
#include "world/random.h"
#include "world/turrets.h"
#include "world/world.h"

namespace {

constexpr int32_t HALF_POOL = MAX_PROJECTILES / 2;

// Every turret slot but 0 in use, spread over the cells within firing range of the viewer.
void SurroundViewerWithTurrets() {
    App.PlayerCell = {100, 100, 100};
    App.CellOffset = {0.3f, 0.6f, 0.2f};
    App.Turrets[0] = Turret{};
    RandomSeed(11);
    for (int32_t t = 1; t < MAX_TURRETS; t++) {
        const int32_t dx = RandomNext() % 19 - 9;
        const int32_t dy = RandomNext() % 19 - 9;
        const int32_t dz = RandomNext() % 19 - 9;
        App.Turrets[t] = Turret{1, static_cast<uint16_t>(100 + dx), static_cast<uint16_t>(100 + dy),
                                static_cast<uint16_t>(100 + dz), 10.0f, 10.0f};
    }
}

// Slots 1 .. count in flight, the rest free.
void FillProjectiles(int32_t count) {
    ResetProjectiles();
    for (int32_t j = 1; j <= count; j++) {
        Projectile& shot = App.Projectiles[j];
        shot.InUse = 1;
        shot.State = 2;
        shot.Position = {100.0f + j % 17 - 8, 100.0f + j % 13 - 6, 100.0f + j % 11 - 5};
        shot.Velocity = {0.01f, -0.02f, 0.015f};
        shot.ExpiryFrame = INT32_MAX;
    }
}

void BM_TurretFirePass(benchmark::State& state) {
    ResetAppForTest();
    SurroundViewerWithTurrets();
    FillProjectiles(HALF_POOL - 1);
    App.TurretFireEnabled = 1;
    int64_t shots = 0;
    for (auto _ : state) {
        TurretFirePass();
        state.PauseTiming();
        // Back to half full, so every pass meets the same pool.
        for (int32_t j = HALF_POOL; j < MAX_PROJECTILES; j++) {
            shots += App.Projectiles[j].InUse;
            App.Projectiles[j].InUse = 0;
        }
        state.ResumeTiming();
    }
    state.counters["shots_per_pass"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TurretFirePass)->Unit(benchmark::kMicrosecond);

// Includes the GL work: the pass is followed by glFinish, so the drawing is timed too.
void BM_ProjectilePass(benchmark::State& state) {
    ResetAppForTest();
    if (!EnsureTestWindow(1)) {
        state.SkipWithError("no GL window");
        return;
    }
    FillProjectiles(5000);
    App.PlayerCell = {100, 100, 100};
    App.TurretFireEnabled = 0;
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        ProjectilePass(DrawProjectile);
        glFinish();
        App.FrameCounter++;
    }
}
BENCHMARK(BM_ProjectilePass)->Unit(benchmark::kMillisecond);

}  // namespace
