// Start-up and the main loop. Each iteration either handles one waiting window message or,
// when the queue is empty, renders, presents and runs the key commands. There is no frame
// pacing: the simulation advances once per rendered frame, as fast as the machine allows.
#include "platform/platform.h"

#include "app/commands.h"
#include "app/window.h"
#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "render/frame_pipeline.h"
#include "world/generator.h"
#include "world/world.h"

// A start that cannot go on, or a window that cannot be reopened, ends the program with this
// code, after naming the reason.
constexpr int EXIT_FAILED = 1;

static int Fail(const char* reason) {
    PlatformReportFailure(reason);
    return EXIT_FAILED;
}

// The exit code is the Code of the last event taken from the queue: 27 after Escape (its
// character event), 0 after the quit event that closing the window posts.
static int RunMainLoop() {
    uintptr_t lastCode = 0;
    bool done = false;
    while (!done) {
        PlatformEvent event;
        if (PlatformTakeEvent(&event)) {
            lastCode = event.Code;
            if (event.Kind == EVENT_QUIT) done = true;
            continue;
        }
        if (App.AppActive && RenderFrame() == 0) {
            done = true;
            continue;
        }
        if (App.KeyState[VKEY_ESCAPE]) {
            done = true;
            continue;
        }
        PresentFrame();
        PlatformSwapBuffers();
        if (!RunCommands()) return Fail("cannot reopen the window");
    }
    CloseRenderWindow();
    return static_cast<int>(lastCode);
}

int ZulMain() {
    if (!CreateTextureTable()) return Fail("out of memory");
    LoadSceneTextures();
    if (!CreateWorld()) return Fail("out of memory");
    RegenerateWorld(0);
    if (!OpenZoomedWindow(App.ZoomFactor)) return Fail("cannot open a window");
    if (!CreateImageBuffers()) {
        CloseRenderWindow();
        return Fail("out of memory");
    }
    BuildBackdrop();
    PlatformShowCursor();
    return RunMainLoop();
}
