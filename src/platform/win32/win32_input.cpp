// The Win32 back end's live key and button state, cursor, window moves and pauses.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_window.h"

// Keys typed into another program are not ours: they count only while our window is in front.
bool IsKeyDown(int32_t virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return false;
    HWND window = Win32RenderWindow();
    if (!window || GetForegroundWindow() != window) return false;
    return (static_cast<uint16_t>(GetAsyncKeyState(virtualKey)) & 0x8000) != 0;
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    *x = cursor.x;
    *y = cursor.y;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    HWND window = Win32RenderWindow();
    if (window) MoveWindow(window, x, y, width, height, TRUE);
}

void PlatformShowCursor() { ShowCursor(TRUE); }

void PlatformSleep(uint32_t milliseconds) { Sleep(milliseconds); }
