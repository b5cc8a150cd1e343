// Virtual-key codes (as Win32 numbers them) for SDL keys, shared by the event translation and the
// live key state.
#pragma once

#include <SDL.h>

#include <cstdint>

// The virtual key of a key with this scancode that types this keycode under the current layout,
// or 0. Letters follow the layout, as Win32's virtual keys do; the number row, the two keys right
// of P, the function keys and the keys without a character stay where they are.
int32_t VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

// Builds the virtual key -> scancodes table from SDL's current keymap: at start and after every
// layout change.
void BuildKeyTable();

// True when a key of this virtual key is down in SDL's keyboard state.
bool IsVirtualKeyHeld(int32_t virtualKey);
