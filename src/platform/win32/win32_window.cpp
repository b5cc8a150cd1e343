// The Win32 back end's render window, WGL context and message queue. Each window message is
// translated once into the core's event and handed to the core's window procedure.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_events.h"
#include "platform/win32/win32_window.h"

// The message that PlatformTakeEvent is dispatching, translated once: Win32WindowProc hands on
// this event when DispatchMessageA calls it for that message, and translates only the messages
// that Windows sends it meanwhile.
struct DispatchedMessage {
    const MSG* Message;  // null outside DispatchMessageA
    PlatformEvent Event;
    bool Handled;
};

// The back end's own state: the handles of the one render window and the core's window procedure.
struct Win32Window {
    HINSTANCE Instance;
    HWND Window;
    HDC DeviceContext;
    HGLRC RenderContext;
    PlatformEventHandler Handler;
    DispatchedMessage Dispatched;
};

static Win32Window Platform;

HWND Win32RenderWindow() { return Platform.Window; }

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
    bool handled = false;
    const MSG* dispatched = Platform.Dispatched.Message;
    if (dispatched && dispatched->message == message && dispatched->wParam == wParam && dispatched->lParam == lParam) {
        Platform.Dispatched.Message = nullptr;
        event = Platform.Dispatched.Event;
        handled = Platform.Dispatched.Handled;
    } else {
        handled = TranslateWin32Message(message, wParam, lParam, &event);
    }
    if (Platform.Handler) Platform.Handler(event);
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
    Platform.Instance = instance;
    Platform.Handler = handler;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = Win32WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    // The program's own icon (resource 1, from zul.rc), which the taskbar and Alt+Tab show.
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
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
    Platform.Window = window;
    if (!window) return FailOpen();

    HDC deviceContext = GetDC(window);
    Platform.DeviceContext = deviceContext;
    if (!deviceContext) return FailOpen();

    PIXELFORMATDESCRIPTOR pixelFormat;
    memcpy(&pixelFormat, &format, sizeof pixelFormat);
    const int chosen = ChoosePixelFormat(deviceContext, &pixelFormat);
    if (chosen == 0 || !SetPixelFormat(deviceContext, chosen, &pixelFormat)) return FailOpen();

    HGLRC renderContext = wglCreateContext(deviceContext);
    Platform.RenderContext = renderContext;
    if (!renderContext || !wglMakeCurrent(deviceContext, renderContext)) return FailOpen();

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return true;
}

void PlatformCloseWindow() {
    if (Platform.RenderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(Platform.RenderContext);
        Platform.RenderContext = nullptr;
    }
    if (Platform.DeviceContext) {
        ReleaseDC(Platform.Window, Platform.DeviceContext);
        Platform.DeviceContext = nullptr;
    }
    if (Platform.Window) {
        DestroyWindow(Platform.Window);
        Platform.Window = nullptr;
    }
    UnregisterClassA(WINDOW_CLASS_NAME, Platform.Instance);
    Platform.Instance = nullptr;
}

void PlatformSwapBuffers() {
    if (Platform.DeviceContext) SwapBuffers(Platform.DeviceContext);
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
        if (!msg.hwnd || msg.hwnd != Platform.Window) {
            DispatchMessageA(&msg);
            continue;
        }
        DispatchedMessage& dispatched = Platform.Dispatched;
        dispatched.Handled = TranslateWin32Message(msg.message, msg.wParam, msg.lParam, &dispatched.Event);
        *taken = dispatched.Event;
        dispatched.Message = &msg;
        DispatchMessageA(&msg);  // runs Win32WindowProc, which hands the event to the core
        dispatched.Message = nullptr;
        return true;
    }
    return false;
}

void PlatformPostQuit(int32_t code) { PostQuitMessage(code); }
