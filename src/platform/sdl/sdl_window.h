// The SDL back end's own handles of the one render window, shared by its window and input files.
#pragma once

#include <SDL.h>

#include <cstdint>

struct SdlWindowHandles {
    SDL_Window* Window;
    SDL_GLContext Context;
    uint32_t Pass;  // counts the main loop's passes (its calls to take an event)
};

extern SdlWindowHandles Sdl;
