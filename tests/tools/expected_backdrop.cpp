// Writes the Backdrop that the program builds at start-up as a 320 x 240 PPM picture, top row
// first as screenshots are, for the end-to-end tests to compare against.
// Usage: expected_backdrop <out.ppm>
#include <cstdio>

#include "app/app_state.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "world/generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: expected_backdrop <out.ppm>\n");
        return 2;
    }
    ResetAppForTest();
    RegenerateWorld(0);
    BuildBackdrop();
    FILE* out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", FRAME_WIDTH, FRAME_HEIGHT);
    for (int y = FRAME_HEIGHT - 1; y >= 0; y--) {
        for (int x = 0; x < FRAME_WIDTH; x++) fwrite(App.Backdrop + (y * FRAME_WIDTH + x) * 4, 1, 3, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
