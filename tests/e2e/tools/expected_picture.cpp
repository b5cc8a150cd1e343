// Writes what the program shows at start-up as a 320 x 240 PPM, top row first as screenshots are,
// for the end-to-end tests to compare against: "backdrop" is the Backdrop alone, "hud" the status
// lines drawn in white over it (for the given view radius).
// Usage: expected_picture backdrop|hud <out.ppm> [view radius]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "text/hud.h"
#include "world/generator.h"

int main(int argc, char** argv) {
    const bool hud = argc >= 3 && strcmp(argv[1], "hud") == 0;
    if (argc < 3 || argc > 4 || (!hud && strcmp(argv[1], "backdrop") != 0)) {
        fprintf(stderr, "usage: expected_picture backdrop|hud <out.ppm> [view radius]\n");
        return 2;
    }
    ResetAppForTest();
    RegenerateWorld(0);
    BuildBackdrop();
    if (argc == 4) App.ViewRadius = atoi(argv[3]);
    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    if (hud) DrawHud();
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", FRAME_WIDTH, FRAME_HEIGHT);
    for (int y = FRAME_HEIGHT - 1; y >= 0; y--) {
        for (int x = 0; x < FRAME_WIDTH; x++) fwrite(App.FrameBuffer + (y * FRAME_WIDTH + x) * 4, 1, 3, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
