// AppState: the one process-wide record. Every subsystem reads and writes its fields directly;
// the fields are grouped by the subsystem that owns them, so a group can be kept or reset whole.
#pragma once

#include <cstdint>

#include "core/zul_defs.h"
#include "platform/platform.h"

// Settings, changed only by the key commands (app/commands.cpp).
struct SettingsState {
    int32_t ZoomFactor = 3;         // 1..4; the window is 320z x 240z
    int32_t SelectedTexture = 1;    // 0..4; walls and ceilings
    int32_t ViewRadius = 12;        // 1..60; half-size of the drawn cube of cells
    int32_t TurretFireEnabled = 0;  // 0 or 1
};

// The render window (app/window.cpp). Its handles are the back end's own.
struct WindowState {
    PixelFormatRequest PixelFormat = {};
    bool PixelFormatFilled = false;
    bool WindowOpen = false;  // between a successful OpenRenderWindow and CloseRenderWindow
    bool ReopenWindow = false;  // the context came back empty: reopen at the next commands
};

// Input recorded by the window procedure (app/window.cpp).
struct InputState {
    uint8_t KeyState[256] = {};  // 1 after a key-down message for that virtual key, 0 after its key-up
    uint8_t AppActive = 1;       // 0 while the window is minimised
    int32_t MouseX = 0;          // cursor in client pixels, from the last mouse-move message
    int32_t MouseY = 0;
};

// Grids and pools (world/), allocated once; their content comes from a generation or a map load.
struct WorldState {
    uint8_t* DungeonMap = nullptr;  // WORLD_CELLS bytes: 0 open, 1 rock
    uint8_t* FlagMap = nullptr;     // WORLD_CELLS bytes: 0 nothing, 1 marker, 10 turret
    uint8_t* LoadBackup = nullptr;  // 2 x WORLD_CELLS bytes: both grids as they were before a load began
    Turret* Turrets = nullptr;      // MAX_TURRETS slots; slot 0 never holds a turret
    Projectile* Projectiles = nullptr;  // MAX_PROJECTILES slots; slot 0 never holds a projectile
    int32_t TurretEnd = 0;          // one past the last Turret slot of the last generation
};

// Viewer (world/player_motion.cpp).
struct ViewerState {
    CellCoord PlayerCell = {100, 100, 100};
    Vec3 CellOffset = {0.0f, 0.0f, 0.0f};  // each component kept within 0 .. 1
    float Yaw = 0.0f;                      // degrees
    float Pitch = 0.0f;                    // degrees; 0 looks straight down, 90 level
};

// Image buffers (render/frame_pipeline.cpp), allocated once. Each holds IMAGE_BUFFER_BYTES; rows bottom-up.
struct FrameBuffers {
    uint8_t* FrameBuffer = nullptr;     // 320 x 240 R, G, B, A
    uint8_t* ReadbackBuffer = nullptr;  // 320 x 240 R, G, B from glReadPixels
    uint8_t* Backdrop = nullptr;        // same layout as FrameBuffer, built once
};

// Pictures (assets/bmp_texture.cpp).
struct PictureState {
    TextureSlot* TextureTable = nullptr;  // MAX_TEXTURE_SLOTS slots
    uint32_t TextureNames[SCENE_TEXTURE_COUNT] = {};  // GL names of the current context; name k shows slot k
};

struct AppState : SettingsState, WindowState, InputState, WorldState, ViewerState, FrameBuffers, PictureState {
    uint32_t RandomState = 1;  // the random generator (world/random.cpp)
    int32_t FrameCounter = 0;  // frames rendered (render/frame_pipeline.cpp); wraps after its largest value
    char TextBuffer[TEXT_BUFFER_SIZE] = {};  // the line being drawn (text/)
};

extern AppState App;
