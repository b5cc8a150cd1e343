// The world model: grid sizes and CellIndex, the Turret and Projectile records and their pools.
#pragma once

#include <cstdint>

constexpr int32_t WORLD_SIZE = 200;    // cells along x and y
constexpr int32_t WORLD_HEIGHT = 200;  // cells along z, the vertical axis
constexpr int32_t PLANE_SIZE = WORLD_SIZE * WORLD_SIZE;
constexpr int32_t WORLD_CELLS = PLANE_SIZE * WORLD_HEIGHT;
constexpr int32_t MAX_TURRETS = 10000;
constexpr int32_t MAX_PROJECTILES = 10000;

// DungeonMap bytes.
constexpr uint8_t CELL_OPEN = 0;
constexpr uint8_t CELL_ROCK = 1;
// FlagMap bytes.
constexpr uint8_t FLAG_NONE = 0;
constexpr uint8_t FLAG_MARKER = 1;
constexpr uint8_t FLAG_TURRET = 10;

struct Vec3 {
    float X, Y, Z;
};

struct CellCoord {
    int32_t X, Y, Z;
};

struct Turret {
    uint8_t InUse;
    uint16_t CellX, CellY, CellZ;
    float Value;
    float StartValue;
};

struct Projectile {
    uint8_t InUse;
    int32_t SlotIndex;
    int32_t State;  // 0 after ResetProjectiles, 2 once fired
    Vec3 Position;  // cell coordinates
    Vec3 Velocity;  // subtracted from Position once per frame
    int32_t ExpiryFrame;
    int32_t OwnerTurret;
};

// x varies fastest, then y, then z. No bounds check: callers keep inside the grid.
inline int32_t CellIndex(int32_t x, int32_t y, int32_t z) { return x + y * WORLD_SIZE + z * PLANE_SIZE; }

// True for cells off the outer shell of the grid.
inline bool IsInteriorCell(int32_t x, int32_t y, int32_t z) {
    return x >= 1 && x <= WORLD_SIZE - 2 && y >= 1 && y <= WORLD_SIZE - 2 && z >= 1 && z <= WORLD_HEIGHT - 2;
}

// Allocates both grids, the copy of them that a map load keeps aside, and both pools; resets the
// projectiles and frees every Turret slot.
bool CreateWorld();

// Frees every Projectile slot and numbers it, clearing its position and velocity.
void ResetProjectiles();
