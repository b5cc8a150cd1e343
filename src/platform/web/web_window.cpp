// The web back end's window, GL context and event queue: the canvas and its WebGL context from
// Emscripten's GLFW, and the browser's events (html5.h) turned into the core's portable events.
#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/web/web_input.h"

// The page has one canvas and one context for the program's life: reopening resizes the canvas,
// and closing deletes the context's textures, so the core uploads them again as it does into a
// desktop window's new context.
constexpr const char* CANVAS = "#canvas";

struct WebWindowSystem {
    GLFWwindow* Window;
    PlatformEventHandler Handler;
    bool Hidden;  // the page is not shown (another tab, a minimised browser)
    bool ContextLost;  // the browser has taken the WebGL context away
    uintptr_t ButtonFlags;  // the held buttons' MOUSE_FLAG_ bits
    const char* OpenFailure;  // why the last window did not open, "" once one has
    PlatformEventQueue Queue;
};

static WebWindowSystem WindowSystem = {nullptr, nullptr, false, false, 0, "", {}};

static void PostEvent(const PlatformEvent& event) { QueueEvent(WindowSystem.Queue, event); }

// The keys that the program reads: its commands, F1 ... F9 and Escape. Only these are kept from
// the browser; Tab, F5, F11, Ctrl+R and every other key do what they do in any page.
static bool IsProgramKey(int32_t virtualKey, bool control) {
    switch (virtualKey) {
    case 'T':
    case 'M':
    case '1':
    case '2':
    case 219:  // [
    case 221:  // ]
    case 27:   // Escape
        return true;
    case 'S':
    case 'L':
        return control;
    default:
        return virtualKey >= 112 && virtualKey <= 120;  // F1 ... F9
    }
}

static bool IsFullScreen() {
    EmscriptenFullscreenChangeEvent status;
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

// The keys that reach the canvas (it has the focus, or a key button sent them); the browser's
// key codes are the Win32 virtual keys. In full screen Escape is the browser's, which leaves full
// screen with it: the program does not see it, so it goes on.
static EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* key, void*) {
    const int32_t virtualKey = static_cast<int32_t>(key->keyCode);
    if (virtualKey <= 0 || virtualKey > 255) return EM_FALSE;
    if (virtualKey == 27 && IsFullScreen()) return EM_FALSE;
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    NoteKey(virtualKey, down);
    PostEvent(MakeKeyEvent(virtualKey, down, key->altKey));
    return IsProgramKey(virtualKey, key->ctrlKey) ? EM_TRUE : EM_FALSE;
}

static uintptr_t ButtonFlag(unsigned short button) {
    if (button == 0) return MOUSE_FLAG_LEFT;
    if (button == 2) return MOUSE_FLAG_RIGHT;
    return button == 1 ? MOUSE_FLAG_MIDDLE : 0;
}

static int32_t ButtonKey(unsigned short button) {
    if (button == 0) return VKEY_LBUTTON;
    if (button == 2) return VKEY_RBUTTON;
    return button == 1 ? VKEY_MBUTTON : 0;
}

// The page may show the canvas smaller than its pixel size (on a small screen), so a position on
// it is counted in canvas pixels, as a desktop window counts its client pixels.
static int32_t InCanvasPixels(long shownPosition, int canvasSize, double shownSize) {
    if (shownSize <= 0.0) return static_cast<int32_t>(shownPosition);
    return static_cast<int32_t>(static_cast<double>(shownPosition) * canvasSize / shownSize);
}

static EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* mouse, void*) {
    NoteCursor(static_cast<int32_t>(mouse->clientX), static_cast<int32_t>(mouse->clientY));
    int width = 0;
    int height = 0;
    double shownWidth = 0.0;
    double shownHeight = 0.0;
    emscripten_get_canvas_element_size(CANVAS, &width, &height);
    emscripten_get_element_css_size(CANVAS, &shownWidth, &shownHeight);
    PostEvent(MakeMouseMoveEvent(InCanvasPixels(mouse->targetX, width, shownWidth),
                                 InCanvasPixels(mouse->targetY, height, shownHeight), WindowSystem.ButtonFlags));
    return EM_TRUE;
}

// Buttons go down on the canvas and may come up anywhere on the page.
static EM_BOOL OnMouseButton(int eventType, const EmscriptenMouseEvent* mouse, void*) {
    const bool down = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN;
    NoteKey(ButtonKey(mouse->button), down);
    if (down) {
        WindowSystem.ButtonFlags |= ButtonFlag(mouse->button);
    } else {
        WindowSystem.ButtonFlags &= ~ButtonFlag(mouse->button);
    }
    PostEvent(MakeMouseButtonEvent(WindowSystem.ButtonFlags));
    return EM_TRUE;
}

// Win32 sends activation messages to the window rather than posting them.
static void QueueActivation(bool active) {
    QueueSentEvent(WindowSystem.Queue, MakeActivationEvent(active, WindowSystem.Hidden || WindowSystem.ContextLost));
}

// Whatever was held is let go: the browser sends no key-up or button-up to a canvas that has lost
// the focus or a page that is hidden.
static void LetGoOfEverything() {
    NoteFocus(false);
    if (WindowSystem.ButtonFlags == 0) return;
    WindowSystem.ButtonFlags = 0;
    PostEvent(MakeMouseButtonEvent(0));
}

EM_JS(int, CanvasHasFocus, (), { return document.activeElement === Module['canvas'] && document.hasFocus() ? 1 : 0; });

// The canvas is the program's window: keys count while it has the focus, which it loses when the
// user moves on (Tab, a click elsewhere) or the browser's window does.
static EM_BOOL OnFocus(int eventType, const EmscriptenFocusEvent*, void*) {
    const bool focused = eventType == EMSCRIPTEN_EVENT_FOCUS;
    if (focused) {
        NoteFocus(true);
    } else {
        LetGoOfEverything();
    }
    QueueActivation(focused);
    return EM_FALSE;
}

// A hidden page counts as a minimised window, and lets go of what was held as a blur does (some
// browsers send no blur when the page is hidden).
static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* visibility, void*) {
    WindowSystem.Hidden = visibility->hidden;
    if (visibility->hidden) {
        LetGoOfEverything();
    } else {
        NoteFocus(CanvasHasFocus() != 0);
    }
    QueueActivation(!visibility->hidden);
    return EM_FALSE;
}

// The browser may take the WebGL context away (a GPU reset, too many contexts); until it gives it
// back the window counts as minimised, so no frames are drawn, and the line under the picture
// says why. The context comes back empty: the GL emulation makes its own buffers again, and the
// core reopens the window as for a zoom change, which uploads the textures again.
EM_JS(void, ShowContextLine, (int lost), {
    const line = document.getElementById('status');
    if (lost) Module['zulLineBeforeLoss'] = line.textContent;
    zulStatus(lost ? 'The browser has taken the WebGL context away from the picture; it comes back when the browser gives it back.' :
                     Module['zulLineBeforeLoss']);
});

EM_JS(void, RestartGLEmulation, (), { GLImmediate.init(); });

static EM_BOOL OnContextLost(int, const void*, void*) {
    WindowSystem.ContextLost = true;
    QueueActivation(false);
    ShowContextLine(1);
    return EM_TRUE;  // the default would be to give the context up for good
}

static EM_BOOL OnContextRestored(int, const void*, void*) {
    WindowSystem.ContextLost = false;
    RestartGLEmulation();
    QueueSentEvent(WindowSystem.Queue, MakeEvent(EVENT_CONTEXT_RESTORED, 0));
    QueueActivation(!WindowSystem.Hidden);
    ShowContextLine(0);
    return EM_TRUE;
}

static void ListenToPage() {
    emscripten_set_keydown_callback(CANVAS, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(CANVAS, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, OnMouseMove);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, OnMouseButton);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouseButton);
    emscripten_set_focus_callback(CANVAS, nullptr, EM_TRUE, OnFocus);
    emscripten_set_blur_callback(CANVAS, nullptr, EM_TRUE, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
    emscripten_set_webglcontextlost_callback(CANVAS, nullptr, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(CANVAS, nullptr, EM_TRUE, OnContextRestored);
}

// Once the program has ended the page is an ordinary page: no key of it is kept from the browser.
void StopListeningToPage() {
    emscripten_set_keydown_callback(CANVAS, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(CANVAS, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

// Emscripten's GLFW listens to the whole window's keys and cancels Tab and Backspace there; the
// program hears its keys from the canvas alone (ListenToPage), so GLFW's listeners go.
EM_JS(void, StopGlfwKeys, (), {
    window.removeEventListener('keydown', GLFW.onKeydown, true);
    window.removeEventListener('keypress', GLFW.onKeyPress, true);
    window.removeEventListener('keyup', GLFW.onKeyup, true);
});

// The first window makes the canvas's WebGL context; depth and alpha follow the request. The
// colour channels of a WebGL canvas always have 8 bits, which the keyed composite needs.
static GLFWwindow* CreateCanvasWindow(const char* title, int32_t width, int32_t height,
                                      const PixelFormatRequest& format) {
    if (!glfwInit()) return nullptr;
    StopGlfwKeys();
    glfwWindowHint(GLFW_DEPTH_BITS, format.cDepthBits);
    glfwWindowHint(GLFW_ALPHA_BITS, format.cAlphaBits);
    glfwWindowHint(GLFW_STENCIL_BITS, format.cStencilBits);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return nullptr;
    }
    ListenToPage();
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) WindowSystem.Hidden = visibility.hidden;
    return window;
}

EM_JS(void, FitCanvas, (), { Module['zulFitCanvas'](); });

bool PlatformOpenWindow(const char* title, int32_t width, int32_t height, const PixelFormatRequest& format,
                        PlatformEventHandler handler) {
    if (!WindowSystem.Window) {
        WindowSystem.Window = CreateCanvasWindow(title, width, height, format);
        WindowSystem.OpenFailure = WindowSystem.Window ? "" : "this browser gives the page no WebGL";
        if (!WindowSystem.Window) return false;
    }
    // One canvas pixel for every page pixel, where the screen has room: the zoom alone enlarges
    // the picture, and the page shows it smaller only on a screen too small for it.
    emscripten_set_canvas_element_size(CANVAS, width, height);
    FitCanvas();
    emscripten_set_window_title(title);
    glfwMakeContextCurrent(WindowSystem.Window);
    WindowSystem.Handler = handler;
    // The canvas takes the focus only from a click or a tap on it (web_page.js), never here: in a
    // page that embeds this one, the focus stays where the user put it.
    NoteFocus(CanvasHasFocus() != 0);
    // Showing a window activates it, and the window hears of that at once.
    handler(MakeActivationEvent(!WindowSystem.Hidden, WindowSystem.Hidden));
    return true;
}

// The canvas outlives the program: after its last window closes the canvas keeps the last
// picture shown, not the bare scene (on the key colour) that the next frame had begun to draw.
void PlatformCloseWindow() {
    AdapterShowLastPicture();
    AdapterForgetContext();
}

bool PlatformTakeEvent(PlatformEvent* taken) {
    return TakeTranslateAndDispatch(WindowSystem.Queue, WindowSystem.Handler, taken);
}

void PlatformPostQuit(int32_t code) { PostEvent(MakeEvent(EVENT_QUIT, static_cast<uintptr_t>(code))); }

// The picture goes on screen when the browser gets the control back; the program goes on at its
// next animation frame (or at once while the page is hidden, where no frames come). The page
// counts the frames and the time spent between them for its frame rate, and hears of each frame
// (its key buttons press and release their keys between frames).
EM_ASYNC_JS(void, WaitForNextFrame, (), {
    const page = Module['zulFrames'];
    page.frames++;
    page.workMs += performance.now() - page.resumedAt;
    if (Module['zulFrameShown']) queueMicrotask(Module['zulFrameShown']);
    await new Promise(resolve => document.hidden ? setTimeout(resolve, 0) : requestAnimationFrame(resolve));
    page.resumedAt = performance.now();
});

void PlatformSwapBuffers() {
    if (!WindowSystem.Window) return;
    AdapterFlush();
    glfwSwapBuffers(WindowSystem.Window);
    WaitForNextFrame();
}

EM_JS(void, ShowFailure, (const char* reason, const char* detail), {
    Module['zulFailed'](UTF8ToString(reason), UTF8ToString(detail));
});

// The page has the place for it: the line under the canvas.
void PlatformReportFailure(const char* reason) { ShowFailure(reason, WindowSystem.OpenFailure); }
