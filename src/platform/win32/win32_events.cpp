// Win32 window messages turned into the core's events.
#include "platform/win32/win32_events.h"

#include "platform/platform.h"

static int32_t KeyCode(WPARAM wParam) { return wParam <= 0xFF ? static_cast<int32_t>(wParam) : -1; }

bool TranslateWin32Message(UINT message, WPARAM wParam, LPARAM lParam, PlatformEvent* event) {
    *event = PlatformEvent{};
    event->Kind = EVENT_OTHER;
    event->Code = static_cast<uintptr_t>(wParam);
    switch (message) {
    case WM_ACTIVATE:
        // The high word is the minimised flag, in every activation message.
        event->Kind = EVENT_ACTIVATE;
        event->Minimised = HIWORD(wParam) != 0;
        return true;
    case WM_SIZE:
        return true;
    case WM_CLOSE:
        event->Kind = EVENT_CLOSE;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
        event->Kind = message == WM_KEYDOWN ? EVENT_KEY_DOWN : EVENT_KEY_UP;
        event->Key = KeyCode(wParam);
        return true;
    case WM_CHAR:
        event->Kind = EVENT_CHAR;
        return false;
    case WM_SYSCOMMAND:
        // Keeps the screen saver and the monitor power-down away while the window is open.
        return wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER;
    case WM_MOUSEMOVE:
        event->Kind = EVENT_MOUSE_MOVE;
        event->X = static_cast<int32_t>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        event->Y = static_cast<int32_t>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        event->Kind = EVENT_MOUSE_BUTTON;
        return true;
    default:
        return false;  // system keys (Alt held, F10) included: they never reach KeyState
    }
}
