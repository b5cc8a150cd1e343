// Writes the start-up picture of the status lines as a 320 x 240 PPM, top row first as screenshots
// are: the HUD drawn in white over the Backdrop, for the end-to-end tests to compare against.
// Usage: expected_hud <out.ppm>
#include <cstdio>

#include "app/app_state.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "text/hud.h"
#include "world/generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: expected_hud <out.ppm>\n");
        return 2;
    }
    ResetAppForTest();
    RegenerateWorld(0);
    BuildBackdrop();
    for (int i = 0; i < FRAME_PIXELS * 4; i++) App.FrameBuffer[i] = App.Backdrop[i];
    DrawHud();
    FILE* out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", FRAME_WIDTH, FRAME_HEIGHT);
    for (int y = FRAME_HEIGHT - 1; y >= 0; y--) {
        for (int x = 0; x < FRAME_WIDTH; x++) fwrite(App.FrameBuffer + (y * FRAME_WIDTH + x) * 4, 1, 3, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
