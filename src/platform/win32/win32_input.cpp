// The Win32 back end's live key and button state, cursor, window moves and pauses.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_window.h"

// Keys typed into another program are not ours: they count only while our window is in front.
bool IsKeyDown(int32_t virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return false;
    if (!Win32.Window || GetForegroundWindow() != Win32.Window) return false;
    return (static_cast<uint16_t>(GetAsyncKeyState(virtualKey)) & 0x8000) != 0;
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    *x = cursor.x;
    *y = cursor.y;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (Win32.Window) MoveWindow(Win32.Window, x, y, width, height, TRUE);
}

void PlatformShowCursor() { ShowCursor(TRUE); }

void PlatformSleep(uint32_t milliseconds) { Sleep(milliseconds); }
