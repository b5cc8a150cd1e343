// What the SDL back end's input file needs of its window file: the render window and the count of
// the main loop's passes.
#pragma once

#include <SDL.h>

#include <cstdint>

// The render window while one is open, else null.
SDL_Window* SdlRenderWindow();

// Counts the main loop's passes (its calls to take an event).
uint32_t SdlLoopPass();
