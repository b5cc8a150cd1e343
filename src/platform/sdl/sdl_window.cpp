// The SDL2 back end's window, GL context and event queue. SDL events are translated into the
// core's events (sdl_events.cpp) and handed to the core's window procedure as they are taken.
#include "platform/sdl/sdl_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/event_queue.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_fitted_frame.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_wayland.h"

// The back end's own state. The queue and the cursor are the window system's, which Win32 keeps
// inside the operating system; here this layer keeps them.
struct SdlWindowSystem {
    SDL_Window* Window;
    SDL_GLContext Context;
    uint32_t Pass;  // counts the main loop's passes (its calls to take an event)
    bool VideoReady;
    SDL_Cursor* Crosshair;
    PlatformEventHandler Handler;
    SdlEventTranslator Translator;
    PlatformEventQueue Queue;
    char Failure[256];  // what SDL said when the last open failed; empty after a good one
};

static SdlWindowSystem WindowSystem;

SDL_Window* SdlRenderWindow() { return WindowSystem.Window; }

uint32_t SdlLoopPass() { return WindowSystem.Pass; }

static void NoteFailure() { snprintf(WindowSystem.Failure, sizeof WindowSystem.Failure, "%s", SDL_GetError()); }

void PlatformReportFailure(const char* reason) {
    if (WindowSystem.Failure[0]) {
        fprintf(stderr, "zul: %s: %s\n", reason, WindowSystem.Failure);
    } else {
        fprintf(stderr, "zul: %s\n", reason);
    }
}

bool PlatformTakeEvent(PlatformEvent* taken) {
    SdlWindowSystem& system = WindowSystem;
    system.Pass++;
    if (system.Queue.Count == 0 && system.VideoReady) {
        SDL_Event event;
        while (system.Queue.Count < EVENT_QUEUE_CAPACITY && SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYMAPCHANGED) BuildKeyTable();
            TranslateSdlEvent(system.Translator, event, system.Queue);
        }
        EndSdlEventBatch(system.Translator, system.Queue);
    }
    return TakeTranslateAndDispatch(system.Queue, system.Handler, taken);
}

void PlatformPostQuit(int32_t code) { QueueEvent(WindowSystem.Queue, MakeEvent(EVENT_QUIT, static_cast<uintptr_t>(code))); }

static bool IsWindowlessDriver(const char* name) {
    return name && (strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0 || strcmp(name, "evdev") == 0);
}

// Whether SDL_InitSubSystem will start the Wayland driver: SDL_VIDEODRIVER (one name or a list),
// when set, overrides the hint that names the driver being tried.
static bool StartsWayland() {
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return chosen && strncmp(chosen, "wayland", 7) == 0 && (chosen[7] == '\0' || chosen[7] == ',');
}

// Without XDG_RUNTIME_DIR the Wayland library cannot find a compositor (unless WAYLAND_DISPLAY
// names its socket's full path), and it says so on stderr besides failing: it is not tried.
static bool CannotReachWayland() {
    const char* socket = getenv("WAYLAND_DISPLAY");
    return !getenv("XDG_RUNTIME_DIR") && !(socket && socket[0] == '/');
}

// SDL falls back to drivers that show nothing (offscreen, dummy and its evdev form) when there is no display; the
// program would then run unseen and forever, so only drivers with real windows are tried. A
// Wayland compositor without a seat is not tried either (SDL's driver would crash there), and
// it is the failure reported, since it says more than a driver that found no display at all.
static bool StartVideo() {
    char failure[256] = "";
    bool seatless = false;
    for (int k = 0; k < SDL_GetNumVideoDrivers(); k++) {
        const char* name = SDL_GetVideoDriver(k);
        if (IsWindowlessDriver(name)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (StartsWayland()) {
            if (seatless || CannotReachWayland()) continue;
            if (AskWaylandForSeat() == WAYLAND_NO_SEAT) {
                snprintf(failure, sizeof failure, "the Wayland compositor offers no seat (no keyboard or mouse)");
                seatless = true;
                continue;
            }
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (!IsWindowlessDriver(SDL_GetCurrentVideoDriver())) return true;
            SDL_SetError("SDL's %s video driver shows no window", SDL_GetCurrentVideoDriver());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;  // named by SDL_VIDEODRIVER, which overrides every other choice
        }
        if (!failure[0]) snprintf(failure, sizeof failure, "%s", SDL_GetError());
    }
    SDL_SetError("%s", failure[0] ? failure : "no video driver");
    return false;
}

static bool PrepareVideo() {
    if (WindowSystem.VideoReady) return true;
    // As on Win32, nothing captures the mouse while a button is held.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The window is borderless, so it needs no decorations on Wayland; libdecor's frame
    // crashes SDL 2.26 when the window is reopened, and complains of missing plugins.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (!StartVideo()) return false;
    // The screen saver and the monitor power-down stay away while the program runs.
    SDL_DisableScreenSaver();
    WindowSystem.Crosshair = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    BuildKeyTable();
    WindowSystem.VideoReady = true;
    return true;
}

// The picture pipeline keys out the clear colour only with 8 bits per channel, so that is
// asked for whatever colour depth the request names; depth and buffering follow the request.
static void RequestPixelFormat(const PixelFormatRequest& request) {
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

static bool FailOpen() {
    NoteFailure();
    PlatformCloseWindow();
    return false;
}

bool PlatformOpenWindow(const char* title, int32_t width, int32_t height, const PixelFormatRequest& format,
                        PlatformEventHandler handler) {
    WindowSystem.Handler = handler;
    if (!PrepareVideo()) {
        NoteFailure();
        return false;
    }
    RequestPixelFormat(format);
    WindowSystem.Window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!WindowSystem.Window) return FailOpen();
    WindowSystem.Context = SDL_GL_CreateContext(WindowSystem.Window);
    if (!WindowSystem.Context || SDL_GL_MakeCurrent(WindowSystem.Window, WindowSystem.Context) != 0) return FailOpen();
    if (AdapterInUse()) AdapterStartContext();  // every window has a new context
    StartFittedFrame(width, height);
    SdlEventTranslator& translator = WindowSystem.Translator;
    translator.ClientWidth = width;
    translator.ClientHeight = height;
    translator.Minimised = false;
    if (WindowSystem.Crosshair) SDL_SetCursor(WindowSystem.Crosshair);
    SDL_ShowWindow(WindowSystem.Window);
    SDL_SetWindowPosition(WindowSystem.Window, 0, 0);
    SDL_RaiseWindow(WindowSystem.Window);
    SDL_SetWindowInputFocus(WindowSystem.Window);  // without a window manager nobody else gives it the keyboard
    // A compositor may have given the shown window a size of its own already.
    SDL_GetWindowSize(WindowSystem.Window, &translator.WindowWidth, &translator.WindowHeight);
    ChooseFrameTarget(WindowSystem.Window);
    WindowSystem.Failure[0] = '\0';
    return true;
}

void PlatformCloseWindow() {
    if (WindowSystem.Context) {
        EndFittedFrame();
        SDL_GL_MakeCurrent(WindowSystem.Window, nullptr);
        SDL_GL_DeleteContext(WindowSystem.Context);
        WindowSystem.Context = nullptr;
    }
    if (WindowSystem.Window) {
        SDL_DestroyWindow(WindowSystem.Window);
        WindowSystem.Window = nullptr;
    }
}

// A window of another size than asked shows the frame fitted into it; the frames switch between
// the window and the framebuffer object only here, between two frames.
void PlatformSwapBuffers() {
    if (!WindowSystem.Window) return;
    ShowFittedFrame(WindowSystem.Window);
    SDL_GL_SwapWindow(WindowSystem.Window);
    ChooseFrameTarget(WindowSystem.Window);
}
