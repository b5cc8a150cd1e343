// The SDL2 back end's live key and button state, cursor, window moves and pauses.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/platform.h"
#include "app/app_state.h"
#include "app/window.h"
#include "platform/sdl/sdl_keys.h"

struct PointerState {
    int X, Y;  // on the screen
    bool Left, Middle, Right;
};

// SDL's global pointer state can be stale under X (it follows SDL's own events), so the X
// server is asked directly; other video drivers get SDL's answer.
static PointerState QueryPointer() {
    PointerState pointer = {};
    const uint32_t buttons = SDL_GetGlobalMouseState(&pointer.X, &pointer.Y);
    pointer.Left = (buttons & SDL_BUTTON_LMASK) != 0;
    pointer.Middle = (buttons & SDL_BUTTON_MMASK) != 0;
    pointer.Right = (buttons & SDL_BUTTON_RMASK) != 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = static_cast<SDL_Window*>(App.WindowHandle);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return pointer;
    Display* display = info.info.x11.display;
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &pointer.X, &pointer.Y, &windowX, &windowY,
                      &mask)) {
        pointer.Left = (mask & Button1Mask) != 0;
        pointer.Middle = (mask & Button2Mask) != 0;
        pointer.Right = (mask & Button3Mask) != 0;
    }
    return pointer;
}

bool IsKeyDown(int32_t virtualKey) {
    // Mouse buttons come straight from the pointer, wherever it is.
    if (virtualKey == VKEY_LBUTTON || virtualKey == VKEY_RBUTTON || virtualKey == VKEY_MBUTTON) {
        const PointerState pointer = QueryPointer();
        if (virtualKey == VKEY_LBUTTON) return pointer.Left;
        return virtualKey == VKEY_RBUTTON ? pointer.Right : pointer.Middle;
    }
    if (virtualKey <= 0 || virtualKey > 255) return false;
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; scancode++) {
        if (keys[scancode] && VirtualKeyForScancode(static_cast<SDL_Scancode>(scancode)) == virtualKey) return true;
    }
    return false;
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    const PointerState pointer = QueryPointer();
    *x = pointer.X;
    *y = pointer.Y;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    SDL_Window* window = static_cast<SDL_Window*>(App.WindowHandle);
    if (!window) return;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, x, y);
}

void PlatformShowCursor() { SDL_ShowCursor(SDL_ENABLE); }

void PlatformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }
