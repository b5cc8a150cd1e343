// The key commands, tested once per main-loop iteration after each presented frame.
// Keys read with IsKeyDown repeat for as long as they are held; only their pauses slow them.
#include "app/commands.h"

#include "app/window.h"
#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"
#include "world/generator.h"

constexpr int32_t MIN_VIEW_RADIUS = 1;
constexpr int32_t MAX_VIEW_RADIUS = 60;
constexpr uint32_t TOGGLE_PAUSE_MS = 350;
constexpr uint32_t VIEW_RADIUS_PAUSE_MS = 200;

static void MoveWindowToCursor() {
    int32_t x = 0;
    int32_t y = 0;
    PlatformGetCursorPos(&x, &y);
    PlatformMoveWindow(x, y, FRAME_WIDTH * App.ZoomFactor, FRAME_HEIGHT * App.ZoomFactor);
    PlatformShowCursor();
}

// F1..F4 act once per key-down message: the entry is cleared after the window is reopened. A
// context that came back empty is given its textures and GL state again the same way.
static bool RunZoomCommands() {
    if (App.ReopenWindow) {
        App.ReopenWindow = false;
        CloseRenderWindow();
        if (!OpenZoomedWindow(App.ZoomFactor)) return false;
    }
    for (int32_t n = 1; n <= 4; n++) {
        const int32_t key = VKEY_F1 + n - 1;
        if (!App.KeyState[key]) continue;
        App.ZoomFactor = n;
        CloseRenderWindow();
        if (!OpenZoomedWindow(n)) return false;
        App.KeyState[key] = 0;
    }
    return true;
}

bool RunCommands() {
    if (IsKeyDown('T')) {
        App.TurretFireEnabled = App.TurretFireEnabled == 0 ? 1 : 0;
        PlatformSleep(TOGGLE_PAUSE_MS);
    }
    if (IsKeyDown('M')) MoveWindowToCursor();
    if (IsKeyDown(VKEY_CONTROL) && IsKeyDown('S')) SaveMap(0);
    if (IsKeyDown(VKEY_CONTROL) && IsKeyDown('L')) LoadMap(0);
    if (IsKeyDown('1')) RegenerateWorld(0);
    if (IsKeyDown('2')) RegenerateWorld(1);
    if (IsKeyDown(VKEY_OEM_4)) {
        App.ViewRadius = App.ViewRadius - 1 < MIN_VIEW_RADIUS ? MIN_VIEW_RADIUS : App.ViewRadius - 1;
        PlatformSleep(VIEW_RADIUS_PAUSE_MS);
    }
    if (IsKeyDown(VKEY_OEM_6)) {
        App.ViewRadius = App.ViewRadius + 1 > MAX_VIEW_RADIUS ? MAX_VIEW_RADIUS : App.ViewRadius + 1;
        PlatformSleep(VIEW_RADIUS_PAUSE_MS);
    }
    if (!RunZoomCommands()) return false;
    // F5..F9 pick the wall texture; their entries stay set until the key is released.
    for (int32_t k = 0; k <= VKEY_F9 - VKEY_F5; k++) {
        if (App.KeyState[VKEY_F5 + k]) App.SelectedTexture = k;
    }
    return true;
}
