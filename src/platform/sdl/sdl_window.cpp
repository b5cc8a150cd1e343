// The SDL2 back end's window, GL context and message queue. SDL events are turned into the
// window messages that Win32 would send, so the portable WindowProc and main loop run unchanged.
#include <SDL.h>

#include <cstring>

#include "app/app_state.h"
#include "app/window.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_keys.h"

// The message queue and the cursor are the window system's own state, which Win32 keeps
// inside the operating system; here this layer keeps them.
constexpr int MESSAGE_QUEUE_CAPACITY = 1024;

struct SdlWindowSystem {
    bool VideoReady;
    SDL_Cursor* Crosshair;
    PlatformMessage Queue[MESSAGE_QUEUE_CAPACITY];
    int Head;   // index of the oldest message
    int Count;
};

static SdlWindowSystem WindowSystem;

static void QueueMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
    if (WindowSystem.Count == MESSAGE_QUEUE_CAPACITY) return;  // a full queue drops, as Win32's does
    const int tail = (WindowSystem.Head + WindowSystem.Count) % MESSAGE_QUEUE_CAPACITY;
    WindowSystem.Queue[tail] = PlatformMessage{code, wParam, lParam};
    WindowSystem.Count++;
}

// The character message that TranslateMessage posts comes next, ahead of anything queued later.
static void QueueMessageFirst(uint32_t code, uintptr_t wParam, intptr_t lParam) {
    if (WindowSystem.Count == MESSAGE_QUEUE_CAPACITY) return;
    WindowSystem.Head = (WindowSystem.Head + MESSAGE_QUEUE_CAPACITY - 1) % MESSAGE_QUEUE_CAPACITY;
    WindowSystem.Queue[WindowSystem.Head] = PlatformMessage{code, wParam, lParam};
    WindowSystem.Count++;
}

static intptr_t PackPosition(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

static uintptr_t MouseButtonFlags(uint32_t buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= 0x01;
    if (buttons & SDL_BUTTON_RMASK) flags |= 0x02;
    if (buttons & SDL_BUTTON_MMASK) flags |= 0x10;
    return flags;
}

static void TranslateKey(const SDL_KeyboardEvent& key) {
    const int32_t virtualKey = VirtualKeyForScancode(key.keysym.scancode);
    if (virtualKey == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    // Alt, keys pressed with Alt, and F10 arrive as system keys and never reach KeyState.
    const bool systemKey = virtualKey == 18 || virtualKey == 121 || (key.keysym.mod & KMOD_ALT);
    uint32_t code = down ? MSG_KEYDOWN : MSG_KEYUP;
    if (systemKey) code = down ? MSG_SYSKEYDOWN : MSG_SYSKEYUP;
    QueueMessage(code, static_cast<uintptr_t>(virtualKey), key.repeat ? 0x40000001 : 1);
}

static void TranslateMouseButton(const SDL_MouseButtonEvent& button) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t code;
    switch (button.button) {
    case SDL_BUTTON_LEFT: code = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: code = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: code = down ? MSG_MBUTTONDOWN : MSG_MBUTTONUP; break;
    default: return;
    }
    QueueMessage(code, MouseButtonFlags(SDL_GetMouseState(nullptr, nullptr)), PackPosition(button.x, button.y));
}

// Activation messages carry the minimised flag in the high word and active/inactive in the low word.
static void TranslateWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_MINIMIZED: QueueMessage(MSG_ACTIVATE, (1u << 16) | 0u, 0); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED: QueueMessage(MSG_ACTIVATE, 1u, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: QueueMessage(MSG_ACTIVATE, 0u, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: QueueMessage(MSG_SIZE, 0, PackPosition(window.data1, window.data2)); break;
    case SDL_WINDOWEVENT_CLOSE: QueueMessage(MSG_CLOSE, 0, 0); break;
    default: break;
    }
}

static void TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key); break;
    case SDL_MOUSEMOTION:
        QueueMessage(MSG_MOUSEMOVE, MouseButtonFlags(event.motion.state), PackPosition(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouseButton(event.button); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
    case SDL_QUIT: QueueMessage(MSG_CLOSE, 0, 0); break;  // e.g. the process was asked to end
    default: break;
    }
}

bool PlatformPeekMessage(PlatformMessage* message) {
    if (WindowSystem.Count == 0 && WindowSystem.VideoReady) {
        SDL_Event event;
        while (WindowSystem.Count < MESSAGE_QUEUE_CAPACITY && SDL_PollEvent(&event)) TranslateEvent(event);
    }
    if (WindowSystem.Count == 0) return false;
    *message = WindowSystem.Queue[WindowSystem.Head];
    WindowSystem.Head = (WindowSystem.Head + 1) % MESSAGE_QUEUE_CAPACITY;
    WindowSystem.Count--;
    return true;
}

// The characters that TranslateMessage makes from a key-down, for the keys that have one
// (letters as typed without Shift).
static int32_t CharacterForKey(uintptr_t virtualKey) {
    if (virtualKey == 8 || virtualKey == 9 || virtualKey == 13 || virtualKey == 27 || virtualKey == 32) {
        return static_cast<int32_t>(virtualKey);
    }
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<int32_t>(virtualKey);
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<int32_t>(virtualKey - 'A' + 'a');
    return 0;
}

void PlatformDispatchMessage(const PlatformMessage& message) {
    if (message.Message == MSG_KEYDOWN) {
        const int32_t character = CharacterForKey(message.WParam);
        if (character != 0) QueueMessageFirst(MSG_CHAR, static_cast<uintptr_t>(character), message.LParam);
    }
    WindowProc(message);  // SDL has no default handling to pass the rest to
}

void PlatformPostQuitMessage(int32_t code) { QueueMessage(MSG_QUIT, static_cast<uintptr_t>(code), 0); }

static bool PrepareVideo() {
    if (WindowSystem.VideoReady) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The screen saver and the monitor power-down stay away while the program runs.
    SDL_DisableScreenSaver();
    WindowSystem.Crosshair = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    WindowSystem.VideoReady = true;
    return true;
}

// The picture pipeline keys out the clear colour only with 8 bits per channel, so that is
// asked for whatever colour depth the request names; depth and buffering follow the request.
static void RequestPixelFormat() {
    const PixelFormatRequest& request = App.PixelFormat;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.cAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.cDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.cStencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (request.dwFlags & PIXEL_DOUBLEBUFFER) ? 1 : 0);
    // The program draws with GL 1.1 calls, so it needs a compatibility context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool PlatformOpenWindow(const char* title, int32_t width, int32_t height) {
    if (!PrepareVideo()) return false;
    RequestPixelFormat();
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    App.WindowHandle = window;
    App.DeviceContext = window;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        PlatformCloseWindow();
        return false;
    }
    App.RenderContext = context;
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        PlatformCloseWindow();
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // no frame pacing: the loop runs as fast as it can
    if (WindowSystem.Crosshair) SDL_SetCursor(WindowSystem.Crosshair);
    SDL_ShowWindow(window);
    SDL_SetWindowPosition(window, 0, 0);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);  // without a window manager nobody else gives it the keyboard
    return true;
}

void PlatformCloseWindow() {
    SDL_Window* window = static_cast<SDL_Window*>(App.WindowHandle);
    if (App.RenderContext) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(App.RenderContext));
        App.RenderContext = nullptr;
    }
    App.DeviceContext = nullptr;
    if (window) {
        SDL_DestroyWindow(window);
        App.WindowHandle = nullptr;
    }
}

void PlatformSwapBuffers() {
    if (App.DeviceContext) SDL_GL_SwapWindow(static_cast<SDL_Window*>(App.DeviceContext));
}
