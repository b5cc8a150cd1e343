// Virtual-key codes (as Win32 numbers them) for SDL scancodes, shared by the SDL message
// translation and the live key state.
#pragma once

#include <SDL.h>

#include <cstdint>

// 0 for a scancode without a virtual key.
int32_t VirtualKeyForScancode(SDL_Scancode scancode);
