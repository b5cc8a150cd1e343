// The SDL2 back end's live key and button state, cursor, window moves and pauses.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"

struct PointerState {
    int X, Y;  // on the screen
    bool Left, Middle, Right;
};

// The pointer as last asked for, and in which pass of the main loop (or after which pause).
struct PointerCache {
    bool Valid;
    uint32_t Pass;
    PointerState State;
};

static PointerCache Pointer;

// SDL's global pointer state can be stale under X (it follows SDL's own events), so the X
// server is asked directly; other video drivers get SDL's answer.
static PointerState QueryPointer() {
    PointerState pointer = {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SdlRenderWindow();
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        Window root = 0;
        Window child = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &pointer.X, &pointer.Y, &windowX,
                          &windowY, &mask)) {
            pointer.Left = (mask & Button1Mask) != 0;
            pointer.Middle = (mask & Button2Mask) != 0;
            pointer.Right = (mask & Button3Mask) != 0;
        }
        return pointer;
    }
    const uint32_t buttons = SDL_GetGlobalMouseState(&pointer.X, &pointer.Y);
    pointer.Left = (buttons & SDL_BUTTON_LMASK) != 0;
    pointer.Middle = (buttons & SDL_BUTTON_MMASK) != 0;
    pointer.Right = (buttons & SDL_BUTTON_RMASK) != 0;
    return pointer;
}

// Each question is a round trip to the X server (about 0.1 ms), and a frame asks up to four
// times, so one answer serves the whole pass of the main loop.
static const PointerState& CurrentPointer() {
    if (!Pointer.Valid || Pointer.Pass != SdlLoopPass()) {
        Pointer.State = QueryPointer();
        Pointer.Pass = SdlLoopPass();
        Pointer.Valid = true;
    }
    return Pointer.State;
}

static bool HasKeyboardFocus() { return SdlRenderWindow() && SDL_GetKeyboardFocus() == SdlRenderWindow(); }

bool IsKeyDown(int32_t virtualKey) {
    if (!HasKeyboardFocus()) return false;
    if (virtualKey == VKEY_LBUTTON) return CurrentPointer().Left;
    if (virtualKey == VKEY_RBUTTON) return CurrentPointer().Right;
    if (virtualKey == VKEY_MBUTTON) return CurrentPointer().Middle;
    return IsVirtualKeyHeld(virtualKey);
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    const PointerState& pointer = CurrentPointer();
    *x = pointer.X;
    *y = pointer.Y;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    SDL_Window* window = SdlRenderWindow();
    if (!window) return;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, x, y);
}

void PlatformShowCursor() { SDL_ShowCursor(SDL_ENABLE); }

// After a pause the pointer has moved on: the next question goes to the server again.
void PlatformSleep(uint32_t milliseconds) {
    SDL_Delay(milliseconds);
    Pointer.Valid = false;
}
