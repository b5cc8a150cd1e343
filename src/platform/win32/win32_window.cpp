// The Win32 back end's render window, WGL context and message queue. Window messages pass
// straight through to the portable WindowProc, which numbers them as Win32 does.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "app/app_state.h"
#include "app/window.h"
#include "platform/platform.h"

// App.PixelFormat is handed to GDI as it is, so it must be a PIXELFORMATDESCRIPTOR byte for byte.
static_assert(sizeof(PixelFormatRequest) == sizeof(PIXELFORMATDESCRIPTOR), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, dwFlags) == offsetof(PIXELFORMATDESCRIPTOR, dwFlags), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, cColorBits) == offsetof(PIXELFORMATDESCRIPTOR, cColorBits), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, cDepthBits) == offsetof(PIXELFORMATDESCRIPTOR, cDepthBits), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, iLayerType) == offsetof(PIXELFORMATDESCRIPTOR, iLayerType), "pixel format layout");
static_assert(offsetof(PixelFormatRequest, dwDamageMask) == offsetof(PIXELFORMATDESCRIPTOR, dwDamageMask), "pixel format layout");
static_assert(PIXEL_DRAW_TO_WINDOW == PFD_DRAW_TO_WINDOW && PIXEL_SUPPORT_OPENGL == PFD_SUPPORT_OPENGL &&
                  PIXEL_DOUBLEBUFFER == PFD_DOUBLEBUFFER, "pixel format flags");
static_assert(MSG_QUIT == WM_QUIT && MSG_KEYDOWN == WM_KEYDOWN && MSG_CHAR == WM_CHAR &&
                  MSG_SYSCOMMAND == WM_SYSCOMMAND && MSG_MOUSEMOVE == WM_MOUSEMOVE && MSG_ACTIVATE == WM_ACTIVATE,
              "message numbers");
static_assert(SYSCMD_SCREENSAVE == SC_SCREENSAVE && SYSCMD_MONITORPOWER == SC_MONITORPOWER, "system commands");

static const char* const WINDOW_CLASS_NAME = "OpenGL";
constexpr DWORD WINDOW_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

// Handled messages return 0; the rest get the default handling, whose result Windows needs back
// (creation, hit testing, painting), so this is where DefWindowProcA is called.
static LRESULT CALLBACK Win32WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const PlatformMessage portable = {message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)};
    if (WindowProc(portable)) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool PlatformOpenWindow(const char* title, int32_t width, int32_t height) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    App.InstanceHandle = instance;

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

    HWND window = CreateWindowExA(WINDOW_EX_STYLE, WINDOW_CLASS_NAME, title, WINDOW_STYLE, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  instance, nullptr);
    App.WindowHandle = window;
    if (!window) {
        PlatformCloseWindow();
        return false;
    }

    HDC deviceContext = GetDC(window);
    App.DeviceContext = deviceContext;
    if (!deviceContext) {
        PlatformCloseWindow();
        return false;
    }

    PIXELFORMATDESCRIPTOR pixelFormat;
    memcpy(&pixelFormat, &App.PixelFormat, sizeof pixelFormat);
    const int format = ChoosePixelFormat(deviceContext, &pixelFormat);
    if (format == 0 || !SetPixelFormat(deviceContext, format, &pixelFormat)) {
        PlatformCloseWindow();
        return false;
    }

    HGLRC renderContext = wglCreateContext(deviceContext);
    App.RenderContext = renderContext;
    if (!renderContext || !wglMakeCurrent(deviceContext, renderContext)) {
        PlatformCloseWindow();
        return false;
    }

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return true;
}

void PlatformCloseWindow() {
    if (App.RenderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(App.RenderContext));
        App.RenderContext = nullptr;
    }
    if (App.DeviceContext) {
        ReleaseDC(static_cast<HWND>(App.WindowHandle), static_cast<HDC>(App.DeviceContext));
        App.DeviceContext = nullptr;
    }
    if (App.WindowHandle) {
        DestroyWindow(static_cast<HWND>(App.WindowHandle));
        App.WindowHandle = nullptr;
    }
    UnregisterClassA(WINDOW_CLASS_NAME, static_cast<HINSTANCE>(App.InstanceHandle));
    App.InstanceHandle = nullptr;
}

void PlatformSwapBuffers() {
    if (App.DeviceContext) SwapBuffers(static_cast<HDC>(App.DeviceContext));
}

// The core knows one window, so only its messages and the quit message are handed up. Anything
// else the thread receives (windows the system creates for it, thread messages) is dispatched
// here, which also means PlatformDispatchMessage can rebuild the MSG from App.WindowHandle.
bool PlatformPeekMessage(PlatformMessage* message) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const bool forCore = msg.message == WM_QUIT || (msg.hwnd && msg.hwnd == App.WindowHandle);
        if (!forCore) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        message->Message = msg.message;
        message->WParam = static_cast<uintptr_t>(msg.wParam);
        message->LParam = static_cast<intptr_t>(msg.lParam);
        return true;
    }
    return false;
}

void PlatformDispatchMessage(const PlatformMessage& message) {
    MSG msg = {};
    msg.hwnd = static_cast<HWND>(App.WindowHandle);
    msg.message = message.Message;
    msg.wParam = static_cast<WPARAM>(message.WParam);
    msg.lParam = static_cast<LPARAM>(message.LParam);
    msg.time = static_cast<DWORD>(GetMessageTime());
    const DWORD position = GetMessagePos();
    msg.pt.x = static_cast<SHORT>(LOWORD(position));
    msg.pt.y = static_cast<SHORT>(HIWORD(position));
    TranslateMessage(&msg);  // posts the character message of a key press, e.g. 27 for Escape
    DispatchMessageA(&msg);
}

void PlatformPostQuitMessage(int32_t code) { PostQuitMessage(code); }
