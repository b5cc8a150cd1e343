// Test set-up shared by every suite: buffers once, AppState back to its start values, a real window.
#include "support/gl_window.h"

#include <SDL.h>

#include <cstring>

#include "app/window.h"
#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_window.h"
#include "render/frame_pipeline.h"
#include "support/scripted_input.h"
#include "world/world.h"

namespace {

// The tests and benchmarks draw with the system's GL, as the back end's start would set it,
// unless one puts another table in its place for a while.
struct SystemGlAtStart {
    SystemGlAtStart() { Gl = SystemGlTable(); }
} FilledAtStart;

}  // namespace

void ResetAppForTest() {
    static bool allocated = false;
    if (!allocated) {
        allocated = CreateTextureTable() && CreateWorld() && CreateImageBuffers();
        if (allocated) BuildBackdrop();
    }
    // Everything but the long-lived buffers, the pictures and the window goes back to its start
    // value; the window keeps its size.
    AppState fresh;
    static_cast<WindowState&>(fresh) = App;
    static_cast<WorldState&>(fresh) = App;
    static_cast<FrameBuffers&>(fresh) = App;
    static_cast<PictureState&>(fresh) = App;
    fresh.ZoomFactor = App.ZoomFactor;
    App = fresh;
    ResetScriptedInput();
}

bool EnsureTestWindow(int zoom) {
    if (App.WindowOpen && App.ZoomFactor == zoom) return true;
    if (App.WindowOpen) CloseRenderWindow();
    App.ZoomFactor = zoom;
    return OpenZoomedWindow(zoom);
}

void FrameBufferPixel(int x, int y, unsigned char rgba[4]) {
    memcpy(rgba, App.FrameBuffer + (y * FRAME_WIDTH + x) * 4, 4);
}

bool ResizeTestWindow(int width, int height) {
    SDL_Window* window = SdlRenderWindow();
    SDL_SetWindowSize(window, width, height);
    for (int tries = 0; tries < 500; tries++) {
        PlatformEvent event;
        while (PlatformTakeEvent(&event)) {
        }
        int shownWidth = 0, shownHeight = 0;
        SDL_GL_GetDrawableSize(window, &shownWidth, &shownHeight);
        if (shownWidth == width && shownHeight == height) return true;
        SDL_Delay(10);
    }
    return false;
}
