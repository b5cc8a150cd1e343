// The constants and plain types that several subsystems share: the world's sizes and cell values,
// its records, the frame's sizes and chroma key, the texture slots and the line buffer's size.
#pragma once

#include <cstdint>

// ---- World (world/) ----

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

// ---- Frame (render/) ----

constexpr int32_t FRAME_WIDTH = 320;
constexpr int32_t FRAME_HEIGHT = 240;
constexpr int32_t FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;
// Every image buffer has room for the largest zoomed window, 1280 x 960 four-byte pixels.
constexpr int32_t IMAGE_BUFFER_PIXELS = 1280 * 960;
constexpr int32_t IMAGE_BUFFER_BYTES = IMAGE_BUFFER_PIXELS * 4;

// The clear colour as read back; such scene pixels let the Backdrop show through.
constexpr uint8_t CHROMA_KEY_RED = 255;
constexpr uint8_t CHROMA_KEY_GREEN = 0;
constexpr uint8_t CHROMA_KEY_BLUE = 229;

// ---- Pictures (assets/) ----

constexpr int32_t MAX_TEXTURE_SLOTS = 100;
constexpr int32_t SCENE_TEXTURE_COUNT = 6;

struct TextureSlot {
    uint8_t* Pixels;  // Width x Height pixels of R, G, B, bottom row first, rows without gaps
    int32_t Width;
    int32_t Height;
    int32_t BytesPerPixel;  // 3 once loaded, 0 in a cleared slot
};

// ---- Text (text/) ----

constexpr int32_t TEXT_BUFFER_SIZE = 260;
