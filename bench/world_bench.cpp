// The generator beside the bare cost of its fills and draws.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "support/gl_window.h"
#include "world/generator.h"
#include "world/random.h"

static void BM_RegenerateWorld(benchmark::State& state) {
    ResetAppForTest();
    const int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        RegenerateWorld(mode);
        benchmark::DoNotOptimize(App.DungeonMap[CellIndex(100, 100, 100)]);
    }
}
BENCHMARK(BM_RegenerateWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both grids filled and mode 1's 1,129,996 draws made, and nothing else: the floor for mode 1.
static void BM_Baseline_Generator(benchmark::State& state) {
    ResetAppForTest();
    for (auto _ : state) {
        memset(App.DungeonMap, CELL_ROCK, WORLD_CELLS);
        memset(App.FlagMap, FLAG_NONE, WORLD_CELLS);
        RandomSeed(WORLD_SEED);
        int32_t sum = 0;
        for (int i = 0; i < 1129996; i++) sum += RandomNext() % 200;
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_Generator)->Arg(1)->Unit(benchmark::kMillisecond);
