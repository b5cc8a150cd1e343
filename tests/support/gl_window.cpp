// Test set-up shared by every suite: buffers once, AppState back to its start values, a real window.
#include "support/gl_window.h"

#include <cstring>

#include "app/app_state.h"
#include "app/window.h"
#include "render/frame_pipeline.h"
#include "support/scripted_input.h"

void ResetAppForTest() {
    static bool allocated = false;
    if (!allocated) {
        allocated = CreateTextureTable() && CreateWorld() && CreateImageBuffers();
        if (allocated) BuildBackdrop();
    }
    // Everything but the long-lived buffers, the pictures and the window goes back to its start value.
    AppState fresh;
    fresh.InstanceHandle = App.InstanceHandle;
    fresh.WindowHandle = App.WindowHandle;
    fresh.DeviceContext = App.DeviceContext;
    fresh.RenderContext = App.RenderContext;
    fresh.PixelFormat = App.PixelFormat;
    fresh.PixelFormatFilled = App.PixelFormatFilled;
    fresh.ZoomFactor = App.ZoomFactor;
    fresh.DungeonMap = App.DungeonMap;
    fresh.FlagMap = App.FlagMap;
    fresh.LoadBackup = App.LoadBackup;
    fresh.Turrets = App.Turrets;
    fresh.Projectiles = App.Projectiles;
    fresh.TurretEnd = App.TurretEnd;
    fresh.FrameBuffer = App.FrameBuffer;
    fresh.ReadbackBuffer = App.ReadbackBuffer;
    fresh.Backdrop = App.Backdrop;
    fresh.TextureTable = App.TextureTable;
    memcpy(fresh.TextureNames, App.TextureNames, sizeof fresh.TextureNames);
    App = fresh;
    ResetScriptedInput();
}

bool EnsureTestWindow(int zoom) {
    if (App.RenderContext && App.ZoomFactor == zoom) return true;
    if (App.RenderContext) CloseRenderWindow();
    App.ZoomFactor = zoom;
    return OpenRenderWindow("ZUL", FRAME_WIDTH * zoom, FRAME_HEIGHT * zoom, 16);
}

void FrameBufferPixel(int x, int y, unsigned char rgba[4]) {
    memcpy(rgba, App.FrameBuffer + (y * FRAME_WIDTH + x) * 4, 4);
}
