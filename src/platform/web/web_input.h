// The live input state of the web back end: what the browser's events said last about the keys,
// the mouse buttons, the cursor and the page's focus. Written by web_window.cpp's event handlers,
// read by IsKeyDown and the cursor calls in web_input.cpp.
#pragma once

#include <cstdint>

void NoteKey(int32_t virtualKey, bool down);
void NoteCursor(int32_t x, int32_t y);
// Losing the focus lets go of every key: the browser sends no key-up for a key released meanwhile.
void NoteFocus(bool focused);
