// The grids, the pools and the seeded generator.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "support/gl_window.h"
#include "world/generator.h"
#include "world/random.h"
#include "world/world.h"

// Pins down the cell numbering, the projectile and turret slots, the random generator and the
// worlds built from them. RegenerateWorld starts from a fixed seed, so its results are compared
// with exact counts, with a second run, and with a replay of the same number of random draws. The
// tests share one global App, so those that use it reset it first, and grids or slots are filled
// with known contents where old ones could hide a fault.
TEST(World, CellIndexRunsXThenYThenZ) {
    const struct {
        int x, y, z, index;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 200}, {0, 0, 1, 40000}, {199, 199, 199, 7999999}};
    // The index is x + 200y + 40000z, so the last cell is 199 + 39800 + 7960000 = 7999999.
    for (const auto& c : cases) EXPECT_EQ(CellIndex(c.x, c.y, c.z), c.index) << c.x << "," << c.y << "," << c.z;
}

TEST(World, ResetProjectilesFreesAndNumbersEverySlot) {
    ResetAppForTest();
    // Slot 7 is spoiled first, with a wrong number too, so that the checks cannot pass merely
    // because the slots were already clear.
    App.Projectiles[7].InUse = 1;
    App.Projectiles[7].SlotIndex = 99;
    App.Projectiles[7].Velocity = Vec3{1.0f, 2.0f, 3.0f};
    ResetProjectiles();
    for (int p = 0; p < MAX_PROJECTILES; p++) {
        const Projectile& projectile = App.Projectiles[p];
        ASSERT_EQ(projectile.InUse, 0);
        ASSERT_EQ(projectile.SlotIndex, p);
        ASSERT_EQ(projectile.State, 0);
        ASSERT_EQ(projectile.OwnerTurret, 0);
        ASSERT_EQ(projectile.Position.X + projectile.Position.Y + projectile.Position.Z, 0.0f);
        ASSERT_EQ(projectile.Velocity.X + projectile.Velocity.Y + projectile.Velocity.Z, 0.0f);
    }
}

TEST(World, RandomFollowsTheLinearCongruence) {
    ResetAppForTest();
    RandomSeed(24);
    uint32_t state = 24;
    for (int i = 0; i < 1000; i++) {
        // The state wraps at 32 bits and a draw is its bits 16 to 30, so 0 to 32767. From seed 24
        // the first state is 24 * 214013 + 2531011 = 7667323, which gives the draw 116.
        state = state * 214013u + 2531011u;
        ASSERT_EQ(RandomNext(), static_cast<int32_t>((state >> 16) & 0x7FFF));
    }
}

// Counts over the whole grid, so a cell opened in the wrong place is counted as well.
static int OpenCells() {
    int open = 0;
    for (int i = 0; i < WORLD_CELLS; i++) open += App.DungeonMap[i] == CELL_OPEN;
    return open;
}

TEST(World, CarveBoxClipsAtTheShell) {
    ResetAppForTest();
    const struct {
        int x0, y0, z0, lx, ly, lz, opened;
    } cases[] = {
        {198, 10, 10, 5, 1, 1, 1},  // only x = 198 is interior
        {199, 10, 10, 5, 1, 1, 0},  // all of it in the shell or past the grid
        {10, 10, 0, 1, 1, 1, 0},    // the floor layer of the shell
        {-3, 10, 10, 5, 1, 1, 1},   // only x = 1
        {5, 5, 5, 2, 3, 4, 24},     // wholly inside
        {1, 1, 1, 300, 1, 1, 198},  // clipped, never wrapped
    };
    for (const auto& c : cases) {
        // Back to solid rock for each case, so the count belongs to that one box.
        memset(App.DungeonMap, CELL_ROCK, WORLD_CELLS);
        // Without clipping, x = 200 in row y would be the index of x = 0 in row y + 1, so a long
        // box would open cells in the next row and raise the count.
        CarveBox(c.x0, c.y0, c.z0, c.lx, c.ly, c.lz);
        EXPECT_EQ(OpenCells(), c.opened) << "box at " << c.x0 << "," << c.y0 << "," << c.z0;
    }
}

// The expected result of one mode. The turrets outnumber their distinct cells because two may land
// in the same cell: in mode 0, 7276 turrets stand in 7272 cells.
struct GeneratedWorld {
    int mode, open, turrets, distinct, firstX, firstY, firstZ;
    uint8_t startCell;
};

TEST(World, EachModeBuildsItsFixedWorld) {
    const GeneratedWorld worlds[] = {
        {0, 2210312, 7276, 7272, 137, 37, 3, CELL_OPEN},
        {1, 2758257, 6497, 6491, 8, 30, 70, CELL_ROCK},
    };
    ResetAppForTest();
    for (const GeneratedWorld& w : worlds) {
        RegenerateWorld(w.mode);
        EXPECT_EQ(OpenCells(), w.open);
        // TurretEnd is one past the last used slot and slot 0 stays free, so 7276 turrets fill
        // slots 1 to 7276 and the end is 7277.
        EXPECT_EQ(App.TurretEnd, w.turrets + 1);
        EXPECT_EQ(App.Turrets[0].InUse, 0);
        const Turret& first = App.Turrets[1];
        EXPECT_EQ(std::make_tuple(first.CellX, first.CellY, first.CellZ),
                  std::make_tuple(uint16_t(w.firstX), uint16_t(w.firstY), uint16_t(w.firstZ)));
        std::set<int> cells;
        for (int t = 1; t < App.TurretEnd; t++) {
            const Turret& turret = App.Turrets[t];
            ASSERT_EQ(turret.InUse, 1);
            ASSERT_EQ(turret.Value, 10.0f);
            ASSERT_EQ(turret.StartValue, 10.0f);
            cells.insert(CellIndex(turret.CellX, turret.CellY, turret.CellZ));
        }
        EXPECT_EQ(static_cast<int>(cells.size()), w.distinct);
        int flagged = 0;
        for (int i = 0; i < WORLD_CELLS; i++) {
            if (App.FlagMap[i] != FLAG_TURRET) continue;
            flagged++;
            ASSERT_NE(App.DungeonMap[i], CELL_OPEN) << "turret in open space at " << i;
        }
        // Turrets that share a cell share its one flag, so the flags match the distinct cells and
        // not the number of turrets.
        EXPECT_EQ(flagged, w.distinct);
        EXPECT_EQ(App.DungeonMap[CellIndex(100, 100, 100)], w.startCell);
    }
}

TEST(World, RegenerationIsRepeatableAndKeepsTheShellClosed) {
    ResetAppForTest();
    // Static because each copy takes some 8 million bytes, too much for a usual stack.
    static uint8_t firstDungeon[WORLD_CELLS];
    static uint8_t firstFlags[WORLD_CELLS];
    for (int mode = 0; mode <= 1; mode++) {
        RegenerateWorld(mode);
        memcpy(firstDungeon, App.DungeonMap, WORLD_CELLS);
        memcpy(firstFlags, App.FlagMap, WORLD_CELLS);
        // Comparing the generator's state as well catches a run that builds the same maps with a
        // different number of draws.
        const uint32_t stateAfter = App.RandomState;
        RegenerateWorld(mode);
        EXPECT_EQ(memcmp(firstDungeon, App.DungeonMap, WORLD_CELLS), 0) << "mode " << mode;
        EXPECT_EQ(memcmp(firstFlags, App.FlagMap, WORLD_CELLS), 0) << "mode " << mode;
        EXPECT_EQ(App.RandomState, stateAfter);
        for (int z = 0; z < WORLD_HEIGHT; z++) {
            for (int y = 0; y < WORLD_SIZE; y++) {
                for (int x = 0; x < WORLD_SIZE; x++) {
                    // What remains is the shell, which must still be rock however the chambers
                    // fell.
                    if (IsInteriorCell(x, y, z)) continue;
                    ASSERT_EQ(App.DungeonMap[CellIndex(x, y, z)], CELL_ROCK) << x << "," << y << "," << z;
                }
            }
        }
    }
}

TEST(World, MakesExactlyTheDrawsOfEachMode) {
    // Mode 0: 600,000 chamber draws and 30,000 turret draws; mode 1: 399,996 + 700,000 + 30,000.
    const struct {
        int mode, draws;
    } cases[] = {{0, 630000}, {1, 1129996}};
    ResetAppForTest();
    for (const auto& c : cases) {
        RegenerateWorld(c.mode);
        const uint32_t after = App.RandomState;
        // The state depends only on the seed and the number of draws. The generator goes through
        // all 2^32 states before it repeats, so even one draw too many or too few gives a
        // different state.
        RandomSeed(WORLD_SEED);
        for (int i = 0; i < c.draws; i++) RandomNext();
        EXPECT_EQ(App.RandomState, after) << "mode " << c.mode;
    }
}

TEST(World, ASmallerGenerationFreesTheSlotsAboveIt) {
    ResetAppForTest();
    RegenerateWorld(0);
    RegenerateWorld(1);
    EXPECT_EQ(App.TurretEnd, 6498);
    // Mode 0 filled slots up to 7276 and mode 1 stops at 6497, so slots 6498 to 7276 held old
    // turrets that must be freed.
    for (int t = App.TurretEnd; t < MAX_TURRETS; t++) ASSERT_EQ(App.Turrets[t].InUse, 0) << "slot " << t;
}

TEST(World, TurretPlacementNeverWritesPastThePool) {
    // All rock: every try hits, so the last would need slot MAX_TURRETS; the draws stay the same.
    ResetAppForTest();
    // GenerateDungeon is called directly here, so the test itself fills both grids and sets the
    // seed.
    memset(App.DungeonMap, CELL_ROCK, WORLD_CELLS);
    memset(App.FlagMap, FLAG_NONE, WORLD_CELLS);
    RandomSeed(WORLD_SEED);
    GenerateDungeon(0, 0);
    // With slot 0 kept free the pool holds MAX_TURRETS - 1 turrets, and the end stops at the size
    // of the pool.
    EXPECT_EQ(App.TurretEnd, MAX_TURRETS);
    const uint32_t after = App.RandomState;
    RandomSeed(WORLD_SEED);
    // Three draws for each of MAX_TURRETS tries: a try that finds the pool full must still make
    // its draws.
    for (int i = 0; i < 3 * MAX_TURRETS; i++) RandomNext();
    EXPECT_EQ(App.RandomState, after);
    RegenerateWorld(0);  // leave the standard world for the suites that follow
}
