// Writes what the program shows as a 320 x 240 PPM, top row first as screenshots are, for the
// end-to-end tests to compare against: "backdrop" is the Backdrop alone, "hud" the status lines
// drawn in white over it (for the given view radius, in the start dungeon or that of the given
// generator), "message" the Backdrop with a map transfer's progress message in yellow; "map"
// writes instead the map file that saving the start dungeon (world 0) makes.
// Usage: expected_picture backdrop|hud <out.ppm> [view radius [generator]]
//        expected_picture message <out.ppm> <text>
//        expected_picture map <out.map>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "support/map_test_support.h"
#include "text/hud.h"
#include "world/generator.h"

int main(int argc, char** argv) {
    const char* mode = argc >= 3 ? argv[1] : "";
    const bool hud = strcmp(mode, "hud") == 0;
    const bool message = strcmp(mode, "message") == 0;
    if (strcmp(mode, "map") == 0 && argc == 3) {
        ResetAppForTest();
        RegenerateWorld(0);
        FILE* out = fopen(argv[2], "wb");
        if (!out) {
            perror(argv[2]);
            return 1;
        }
        const bool written = fwrite(App.DungeonMap, 1, MAP_GRID_BYTES, out) == static_cast<size_t>(MAP_GRID_BYTES) &&
                             fwrite(App.FlagMap, 1, MAP_GRID_BYTES, out) == static_cast<size_t>(MAP_GRID_BYTES);
        return fclose(out) == 0 && written ? 0 : 1;
    }
    if (!(hud && argc <= 5) && !(strcmp(mode, "backdrop") == 0 && argc <= 4) && !(message && argc == 4)) {
        fprintf(stderr, "usage: expected_picture backdrop|hud <out.ppm> [view radius [generator]]\n"
                        "       expected_picture message <out.ppm> <text>\n"
                        "       expected_picture map <out.map>\n");
        return 2;
    }
    ResetAppForTest();
    RegenerateWorld(hud && argc == 5 ? atoi(argv[4]) : 0);
    BuildBackdrop();
    if (!message && argc >= 4) App.ViewRadius = atoi(argv[3]);
    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    if (hud) DrawHud();
    if (message) DrawProgressMessage(argv[3]);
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
