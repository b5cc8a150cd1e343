// The SDL2 back end's live key and button state, cursor, window moves and pauses.
#include <SDL.h>

#include "platform/platform.h"
#include "app/app_state.h"
#include "platform/sdl/sdl_keys.h"

bool IsKeyDown(int32_t virtualKey) {
    // Mouse buttons come straight from the pointer, wherever it is.
    if (virtualKey == 1 || virtualKey == 2 || virtualKey == 4) {
        const uint32_t buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        const uint32_t mask = virtualKey == 1 ? SDL_BUTTON_LMASK : virtualKey == 2 ? SDL_BUTTON_RMASK : SDL_BUTTON_MMASK;
        return (buttons & mask) != 0;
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
    int cursorX = 0;
    int cursorY = 0;
    SDL_GetGlobalMouseState(&cursorX, &cursorY);
    *x = cursorX;
    *y = cursorY;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    SDL_Window* window = static_cast<SDL_Window*>(App.WindowHandle);
    if (!window) return;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, x, y);
}

void PlatformShowCursor() { SDL_ShowCursor(SDL_ENABLE); }

void PlatformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }
