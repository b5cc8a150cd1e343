// The web back end's live key and button state, cursor, window moves and pauses.
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/web/web_input.h"

struct LiveInput {
    bool Down[256];  // by virtual-key code, mouse buttons included
    bool Focused;
    int32_t CursorX, CursorY;  // on the page
};

static LiveInput Live = {{}, false, 0, 0};  // nothing has the focus until the user gives it

void NoteKey(int32_t virtualKey, bool down) {
    if (virtualKey > 0 && virtualKey < 256) Live.Down[virtualKey] = down;
}

void NoteCursor(int32_t x, int32_t y) {
    Live.CursorX = x;
    Live.CursorY = y;
}

void NoteFocus(bool focused) {
    Live.Focused = focused;
    if (!focused) {
        for (bool& down : Live.Down) down = false;
    }
}

bool IsKeyDown(int32_t virtualKey) {
    return Live.Focused && virtualKey > 0 && virtualKey < 256 && Live.Down[virtualKey];
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    *x = Live.CursorX;
    *y = Live.CursorY;
}

// A page cannot move itself about the screen: the canvas stays where the page put it.
void PlatformMoveWindow(int32_t, int32_t, int32_t, int32_t) {}

// The page's style gives the canvas its crosshair, which is always shown.
void PlatformShowCursor() {}

// Hands the browser the control for the pause, so the page stays alive while the program waits.
void PlatformSleep(uint32_t milliseconds) { emscripten_sleep(milliseconds); }
