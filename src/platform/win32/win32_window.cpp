// The Win32 back end's render window, WGL context and message queue. Each window message is
// translated into the core's event and handed to the core's window procedure.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_events.h"
#include "platform/win32/win32_window.h"

Win32WindowHandles Win32;

// The pixel format request is handed to GDI as it is, so it must be a PIXELFORMATDESCRIPTOR byte for byte.
static_assert(sizeof(PixelFormatRequest) == sizeof(PIXELFORMATDESCRIPTOR), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, dwFlags) == offsetof(PIXELFORMATDESCRIPTOR, dwFlags), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, cColorBits) == offsetof(PIXELFORMATDESCRIPTOR, cColorBits), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, cDepthBits) == offsetof(PIXELFORMATDESCRIPTOR, cDepthBits), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, iLayerType) == offsetof(PIXELFORMATDESCRIPTOR, iLayerType), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, dwDamageMask) == offsetof(PIXELFORMATDESCRIPTOR, dwDamageMask), "pixel format layout");
static_assert(PIXEL_DRAW_TO_WINDOW == PFD_DRAW_TO_WINDOW && PIXEL_SUPPORT_OPENGL == PFD_SUPPORT_OPENGL &&
                  PIXEL_DOUBLEBUFFER == PFD_DOUBLEBUFFER, "pixel format flags");
static const char* const WINDOW_CLASS_NAME = "OpenGL";
constexpr DWORD WINDOW_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

// Handled messages return 0; the rest get the default handling, whose result Windows needs back
// (creation, hit testing, painting), so this is where DefWindowProcA is called.
static LRESULT CALLBACK Win32WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformEvent event;
    const bool handled = TranslateWin32Message(message, wParam, lParam, &event);
    if (Win32.Handler) Win32.Handler(event);
    if (handled) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A failed open leaves nothing it made held.
static bool FailOpen() {
    PlatformCloseWindow();
    return false;
}

bool PlatformOpenWindow(const char* title, int32_t width, int32_t height, const PixelFormatRequest& format,
                        PlatformEventHandler handler) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    Win32.Instance = instance;
    Win32.Handler = handler;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = Win32WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_CROSS));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = WINDOW_CLASS_NAME;
    if (!RegisterClassA(&windowClass)) return false;

    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_POPUP, FALSE, WINDOW_EX_STYLE);

    // Messages sent during creation already reach the core, so the handle is stored as soon as
    // CreateWindowExA returns.
    HWND window = CreateWindowExA(WINDOW_EX_STYLE, WINDOW_CLASS_NAME, title, WINDOW_STYLE, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  instance, nullptr);
    Win32.Window = window;
    if (!window) return FailOpen();

    HDC deviceContext = GetDC(window);
    Win32.DeviceContext = deviceContext;
    if (!deviceContext) return FailOpen();

    PIXELFORMATDESCRIPTOR pixelFormat;
    memcpy(&pixelFormat, &format, sizeof pixelFormat);
    const int chosen = ChoosePixelFormat(deviceContext, &pixelFormat);
    if (chosen == 0 || !SetPixelFormat(deviceContext, chosen, &pixelFormat)) return FailOpen();

    HGLRC renderContext = wglCreateContext(deviceContext);
    Win32.RenderContext = renderContext;
    if (!renderContext || !wglMakeCurrent(deviceContext, renderContext)) return FailOpen();

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return true;
}

void PlatformCloseWindow() {
    if (Win32.RenderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(Win32.RenderContext);
        Win32.RenderContext = nullptr;
    }
    if (Win32.DeviceContext) {
        ReleaseDC(Win32.Window, Win32.DeviceContext);
        Win32.DeviceContext = nullptr;
    }
    if (Win32.Window) {
        DestroyWindow(Win32.Window);
        Win32.Window = nullptr;
    }
    UnregisterClassA(WINDOW_CLASS_NAME, Win32.Instance);
    Win32.Instance = nullptr;
}

void PlatformSwapBuffers() {
    if (Win32.DeviceContext) SwapBuffers(Win32.DeviceContext);
}

// A windowed program has no console to name the reason on; the exit code tells it.
void PlatformReportFailure(const char*) {}

// The core knows one window, so only its messages and the quit message are handed up. Anything
// else the thread receives (windows the system creates for it, thread messages) is dispatched
// here without counting as the core's message.
bool PlatformTakeEvent(PlatformEvent* taken) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            *taken = PlatformEvent{};
            taken->Kind = EVENT_QUIT;
            taken->Code = static_cast<uintptr_t>(msg.wParam);
            return true;
        }
        TranslateMessage(&msg);  // posts the character message of a key press, e.g. 27 for Escape
        if (!msg.hwnd || msg.hwnd != Win32.Window) {
            DispatchMessageA(&msg);
            continue;
        }
        TranslateWin32Message(msg.message, msg.wParam, msg.lParam, taken);
        DispatchMessageA(&msg);  // runs Win32WindowProc, which hands the event to the core
        return true;
    }
    return false;
}

void PlatformPostQuit(int32_t code) { PostQuitMessage(code); }
