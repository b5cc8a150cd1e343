// The seeded dungeon generator. The exact order of the draws fixes each mode's world, cell for
// cell; the turret fire later continues the same random sequence.
#include "world/generator.h"

#include <algorithm>
#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "world/random.h"

constexpr int32_t MAX_BOX_EDGE = 5;
constexpr int32_t CORRIDOR_LENGTH = 18;
constexpr float TURRET_VALUE = 10.0f;

static int32_t DrawMod(int32_t n) { return RandomNext() % n; }

void CarveBox(int32_t x0, int32_t y0, int32_t z0, int32_t lengthX, int32_t lengthY, int32_t lengthZ) {
    // Clip the box to the interior first; the shell is never opened and nothing wraps.
    const int32_t xBegin = std::max(x0, 1), xEnd = std::min(x0 + lengthX, WORLD_SIZE - 1);
    const int32_t yBegin = std::max(y0, 1), yEnd = std::min(y0 + lengthY, WORLD_SIZE - 1);
    const int32_t zBegin = std::max(z0, 1), zEnd = std::min(z0 + lengthZ, WORLD_HEIGHT - 1);
    if (xBegin >= xEnd) return;
    const size_t width = static_cast<size_t>(xEnd - xBegin);
    for (int32_t z = zBegin; z < zEnd; z++) {
        for (int32_t y = yBegin; y < yEnd; y++) {
            uint8_t* row = App.DungeonMap + CellIndex(xBegin, y, z);
            // Shafts and corridors along y are one cell wide: a store is far cheaper than a memset call.
            if (width == 1) {
                *row = CELL_OPEN;
            } else {
                memset(row, CELL_OPEN, width);
            }
        }
    }
}

static void ChamberStep() {
    const int32_t lengthX = DrawMod(MAX_BOX_EDGE) + 1;
    const int32_t lengthY = DrawMod(MAX_BOX_EDGE) + 1;
    const int32_t lengthZ = DrawMod(MAX_BOX_EDGE) + 1;
    const int32_t x0 = DrawMod(WORLD_SIZE);
    const int32_t y0 = DrawMod(WORLD_SIZE);
    const int32_t z0 = DrawMod(WORLD_HEIGHT);
    CarveBox(x0, y0, z0, lengthX, lengthY, lengthZ);
}

// Corridor shapes by the shape draw: a vertical shaft, a corridor along x, one along y.
static const int32_t CORRIDOR_SHAPES[3][3] = {
    {1, 1, CORRIDOR_LENGTH},
    {CORRIDOR_LENGTH, 1, 1},
    {1, CORRIDOR_LENGTH, 1},
};

static void CorridorStep() {
    // Three box-length draws that the shape replaces; they are still made to keep the sequence.
    DrawMod(MAX_BOX_EDGE);
    DrawMod(MAX_BOX_EDGE);
    DrawMod(MAX_BOX_EDGE);
    const int32_t* lengths = CORRIDOR_SHAPES[DrawMod(3)];
    const int32_t x0 = DrawMod(WORLD_SIZE);
    const int32_t y0 = DrawMod(WORLD_SIZE);
    const int32_t z0 = DrawMod(WORLD_HEIGHT);
    CarveBox(x0, y0, z0, lengths[0], lengths[1], lengths[2]);
}

// Turrets stand in random rock cells, stored densely from slot 1. A try that lands in open space
// is spent. Storing stops at the pool's last slot, but every try still makes its three draws.
static void PlaceTurrets() {
    int32_t slot = 1;
    for (int32_t attempt = 0; attempt < MAX_TURRETS; attempt++) {
        const int32_t x = DrawMod(WORLD_SIZE);
        const int32_t y = DrawMod(WORLD_SIZE);
        const int32_t z = DrawMod(WORLD_HEIGHT);
        const int32_t cell = CellIndex(x, y, z);
        if (App.DungeonMap[cell] == CELL_OPEN || slot >= MAX_TURRETS) continue;
        App.FlagMap[cell] = FLAG_TURRET;
        Turret& turret = App.Turrets[slot];
        turret.InUse = 1;
        turret.CellX = static_cast<uint16_t>(x);
        turret.CellY = static_cast<uint16_t>(y);
        turret.CellZ = static_cast<uint16_t>(z);
        turret.Value = TURRET_VALUE;
        turret.StartValue = turret.Value;
        slot++;
    }
    // Slots that an earlier, larger generation filled would keep firing from cells no longer marked.
    for (int32_t stale = slot; stale < MAX_TURRETS; stale++) App.Turrets[stale].InUse = 0;
    App.TurretEnd = slot;
}

void GenerateDungeon(int32_t count, int32_t mode) {
    if (mode == 0) {
        for (int32_t i = 0; i < count; i++) ChamberStep();
    } else {
        for (int32_t i = 0; i < 2 * (count / 3); i++) ChamberStep();
        for (int32_t i = 0; i < count; i++) CorridorStep();
    }
    PlaceTurrets();
}

void RegenerateWorld(int32_t mode) {
    memset(App.DungeonMap, CELL_ROCK, WORLD_CELLS);
    memset(App.FlagMap, FLAG_NONE, WORLD_CELLS);
    RandomSeed(WORLD_SEED);
    GenerateDungeon(GENERATOR_ITERATIONS, mode);
}
