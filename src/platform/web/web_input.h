// The web back end's live input: what the browser's events said last about the keys, the mouse
// buttons, the cursor and the focus, noted by web_window.cpp's handlers for web_input.cpp; and the
// end of those handlers.
#pragma once

#include <cstdint>

void NoteKey(int32_t virtualKey, bool down);
void NoteCursor(int32_t x, int32_t y);
// Losing the focus lets go of every key: the browser sends no key-up for a key released meanwhile.
void NoteFocus(bool focused);

// Called by the entry point once the program has ended: the page's keys and mouse go back to the
// browser.
void StopListeningToPage();
