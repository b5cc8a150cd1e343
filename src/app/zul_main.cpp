// Start-up and the main loop. Each iteration either handles one waiting window message or,
// when the queue is empty, renders, presents and runs the key commands. There is no frame
// pacing: the simulation advances once per rendered frame, as fast as the machine allows.
#include "app/zul_main.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "app/window.h"
#include "assets/bmp_texture.h"
#include "render/frame_pipeline.h"
#include "world/generator.h"

// The exit code is the WParam of the last message taken from the queue: 27 after Escape
// (its character message), 0 after the quit message that closing the window posts.
static int RunMainLoop() {
    uintptr_t lastWParam = 0;
    bool done = false;
    while (!done) {
        PlatformMessage message;
        if (PlatformPeekMessage(&message)) {
            lastWParam = message.WParam;
            if (message.Message == MSG_QUIT) {
                done = true;
            } else {
                PlatformDispatchMessage(message);
            }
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
        if (!RunCommands()) return 0;
    }
    CloseRenderWindow();
    return static_cast<int>(lastWParam);
}

int ZulMain() {
    // A buffer that cannot be had ends the program quietly, as a window that cannot be opened does.
    if (!CreateTextureTable()) return 0;
    LoadSceneTextures();
    if (!CreateWorld()) return 0;
    RegenerateWorld(0);
    if (!OpenRenderWindow("ZUL", FRAME_WIDTH * App.ZoomFactor, FRAME_HEIGHT * App.ZoomFactor, 16)) return 0;
    if (!CreateImageBuffers()) {
        CloseRenderWindow();
        return 0;
    }
    BuildBackdrop();
    PlatformShowCursor();
    return RunMainLoop();
}
