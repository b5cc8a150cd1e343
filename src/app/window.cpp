// Opening and closing the render window with its GL state, and the window procedure that turns
// the back end's events into AppState input. The window-system calls themselves live in the back end.
#include "app/window.h"

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/platform.h"

// A blue of exactly 229/255 reads back as 229 on every driver; 0.9 is stored as 230 by some (Mesa).
constexpr float CLEAR_BLUE = 229.0f / 255.0f;

void FillPixelFormatRequest(int32_t colourBits) {
    if (App.PixelFormatFilled) return;
    PixelFormatRequest& request = App.PixelFormat;
    request = PixelFormatRequest{};
    request.nSize = sizeof(PixelFormatRequest);
    request.nVersion = 1;
    request.dwFlags = PIXEL_DRAW_TO_WINDOW | PIXEL_SUPPORT_OPENGL | PIXEL_DOUBLEBUFFER;
    request.iPixelType = 0;  // RGBA
    request.cColorBits = static_cast<uint8_t>(colourBits);
    request.cDepthBits = 16;
    request.iLayerType = 0;  // main plane
    App.PixelFormatFilled = true;
}

bool OpenRenderWindow(const char* title, int32_t width, int32_t height, int32_t colourBits) {
    FillPixelFormatRequest(colourBits);
    if (!PlatformOpenWindow(title, width, height, App.PixelFormat, WindowProc)) return false;
    App.WindowOpen = true;
    SetupProjection(width, height);
    if (!InitGLState()) {
        CloseRenderWindow();
        return false;
    }
    return true;
}

bool OpenZoomedWindow(int32_t zoom) { return OpenRenderWindow("ZUL", FRAME_WIDTH * zoom, FRAME_HEIGHT * zoom, 16); }

void CloseRenderWindow() {
    PlatformCloseWindow();
    App.WindowOpen = false;
}

void SetupProjection(int32_t width, int32_t height) {
    if (height == 0) height = 1;
    Gl.Viewport(0, 0, width, height);
    Gl.MatrixMode(GL_PROJECTION);
    Gl.LoadIdentity();
    Gl.Perspective(45.0, static_cast<double>(width) / static_cast<double>(height), static_cast<double>(0.1f), 100.0);
    Gl.MatrixMode(GL_MODELVIEW);
    Gl.LoadIdentity();
}

bool InitGLState() {
    if (!UploadTextures()) return false;
    Gl.Enable(GL_TEXTURE_2D);
    Gl.ShadeModel(GL_SMOOTH);
    Gl.ClearColor(1.0f, 0.0f, CLEAR_BLUE, 0.0f);
    Gl.ClearDepth(1.0);
    Gl.Enable(GL_DEPTH_TEST);
    Gl.DepthFunc(GL_LEQUAL);
    Gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    Gl.Color4f(1.0f, 1.0f, 1.0f, 0.5f);
    Gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void WindowProc(const PlatformEvent& event) {
    switch (event.Kind) {
    case EVENT_ACTIVATE:
        // Only the minimised flag counts: a window that merely loses the focus keeps rendering.
        App.AppActive = event.Minimised ? 0 : 1;
        break;
    case EVENT_CLOSE:
        PlatformPostQuit(0);
        break;
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
        if (event.Key >= 0 && event.Key < static_cast<int32_t>(sizeof App.KeyState)) {
            App.KeyState[event.Key] = event.Kind == EVENT_KEY_DOWN ? 1 : 0;
        }
        break;
    case EVENT_MOUSE_MOVE:
        App.MouseX = event.X;
        App.MouseY = event.Y;
        break;
    case EVENT_CONTEXT_RESTORED:
        App.ReopenWindow = true;
        break;
    default:
        break;  // the mouse buttons are read from the live state when steering
    }
}
