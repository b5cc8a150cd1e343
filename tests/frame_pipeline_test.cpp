// The Backdrop, the keyed composite and the zoomed presentation, on real GL.
#include <gtest/gtest.h>

#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "world/generator.h"
#include "world/random.h"

// Pixels are 4 bytes each in rows of FRAME_WIDTH, so (77, 13) starts at byte (13 * 320 + 77) * 4 =
// 16948. Row 0 is the bottom row once the picture is presented.
static const uint8_t* BackdropAt(int x, int y) { return App.Backdrop + (y * FRAME_WIDTH + x) * 4; }

static void ExpectBackdrop(int x, int y, int r, int g, int b) {
    const uint8_t* p = BackdropAt(x, y);
    EXPECT_EQ(p[0], r) << x << "," << y;
    EXPECT_EQ(p[1], g) << x << "," << y;
    EXPECT_EQ(p[2], b) << x << "," << y;
    EXPECT_EQ(p[3], 255) << x << "," << y;
}

TEST(FramePipeline, BackdropIsFramedNoiseWithABlueBand) {
    ResetAppForTest();
    RegenerateWorld(0);
    // Must follow RegenerateWorld directly: the noise takes its numbers from wherever the
    // generator was left, so a draw in between would shift every pixel.
    BuildBackdrop();
    // The noise continues the sequence right after world 0's 630,000 draws.
    RandomSeed(WORLD_SEED);
    for (int i = 0; i < 630000; i++) RandomNext();
    static int noise[IMAGE_BUFFER_PIXELS];
    // One draw for each pixel in row order, those under the frame and the band included, so pixel
    // (1, 1) takes draw 321 and not draw 0.
    for (int i = 0; i < IMAGE_BUFFER_PIXELS; i++) noise[i] = RandomNext() % 256;

    // The four corners of the noise area, x 1 to 318 and y 1 to 226, and two points inside it; a
    // frame line one pixel too thick would cover a corner.
    const struct {
        int x, y;
    } noisePixels[] = {{1, 1}, {318, 1}, {160, 120}, {1, 226}, {318, 226}, {77, 13}};
    for (const auto& p : noisePixels) ExpectBackdrop(p.x, p.y, 0, noise[p.y * FRAME_WIDTH + p.x], 0);
    // Past the 320 x 240 picture the allocation holds noise too.
    EXPECT_EQ(App.Backdrop[(IMAGE_BUFFER_PIXELS - 1) * 4 + 1], noise[IMAGE_BUFFER_PIXELS - 1]);

    // Row 227 is the line that parts the noise from the band above it.
    for (int x = 0; x < FRAME_WIDTH; x++) {
        for (int y : {0, 227, 239}) ExpectBackdrop(x, y, 0, 255, 0);
    }
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        for (int x : {0, 319}) ExpectBackdrop(x, y, 0, 255, 0);
    }
    for (int y = 228; y <= 238; y++) {
        for (int x = 1; x <= 318; x++) ExpectBackdrop(x, y, 0, 0, 255);
    }
}

TEST(FramePipeline, ClearedBackgroundReadsBackAsTheChromaKey) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    // No clear colour is set here, so the result depends on the one the context already holds.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    uint8_t pixel[3] = {};
    glReadPixels(100, 100, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], CHROMA_KEY_RED);
    EXPECT_EQ(pixel[1], CHROMA_KEY_GREEN);
    EXPECT_EQ(pixel[2], CHROMA_KEY_BLUE);
}

TEST(FramePipeline, CompositeSkipsOnlyTheExactKey) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    // Colours drawn through GL and read back, as a scene's pixels would be.
    const uint8_t scene[5][3] = {{255, 0, 229}, {255, 0, 228}, {255, 1, 229}, {254, 0, 229}, {10, 20, 30}};
    // Only the first colour is the key. The next three are each one step off in a single channel,
    // so a comparison with any tolerance would fail here.
    const bool copied[5] = {false, true, true, true, true};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With texturing on, glDrawPixels would texture its fragments too and change the colours.
    glDisable(GL_TEXTURE_2D);
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The raster position is not set here; the checks below need it at the window's origin, where
    // colour i lands on pixel (i, 0).
    glDrawPixels(5, 1, GL_RGB, GL_UNSIGNED_BYTE, scene);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_TEXTURE_2D);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, App.ReadbackBuffer);
    // Has to come before the composite, which leaves key pixels untouched: what shows there is
    // whatever the buffer already held.
    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    ComposeKeyedPicture();
    for (int i = 0; i < 5; i++) {
        const uint8_t* out = App.FrameBuffer + i * 4;
        const uint8_t* expected = copied[i] ? scene[i] : BackdropAt(i, 0);
        EXPECT_EQ(memcmp(out, expected, 3), 0) << "pixel " << i;
        EXPECT_EQ(out[3], 255) << "pixel " << i;
    }
    // The rest was cleared, so the Backdrop shows everywhere else.
    EXPECT_EQ(memcmp(App.FrameBuffer + 5 * 4, App.Backdrop + 5 * 4, (FRAME_PIXELS - 5) * 4), 0);
}

TEST(FramePipeline, EmptySceneShowsTheBackdropEnlargedByTheZoom) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(2));
    App.PlayerCell = CellCoord{-1000, -1000, -1000};  // nothing of the grid in view
    const int32_t framesBefore = App.FrameCounter;
    EXPECT_EQ(RenderFrame(), 1);
    EXPECT_EQ(App.FrameCounter, framesBefore + 1);
    // Away from the status lines the frame is the Backdrop itself, and opaque everywhere.
    for (int y = 60; y < 200; y++) {
        ASSERT_EQ(memcmp(App.FrameBuffer + (y * FRAME_WIDTH + 150) * 4, App.Backdrop + (y * FRAME_WIDTH + 150) * 4, 170 * 4), 0)
            << "row " << y;
    }
    for (int i = 0; i < FRAME_PIXELS; i++) ASSERT_EQ(App.FrameBuffer[i * 4 + 3], 255) << "pixel " << i;

    PresentFrame();
    static uint8_t window[640 * 480 * 3];
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, window);
    for (int y = 0; y < FRAME_HEIGHT; y += 7) {
        for (int x = 0; x < FRAME_WIDTH; x += 5) {
            for (int dy = 0; dy < 2; dy++) {
                for (int dx = 0; dx < 2; dx++) {
                    // Frame pixel (x, y) fills a 2 x 2 block: (5, 7) covers window columns 10 and
                    // 11 in rows 14 and 15. Both buffers start at the bottom row, so nothing is
                    // flipped.
                    const uint8_t* shown = window + ((2 * y + dy) * 640 + 2 * x + dx) * 3;
                    ASSERT_EQ(memcmp(shown, App.FrameBuffer + (y * FRAME_WIDTH + x) * 4, 3), 0) << x << "," << y;
                }
            }
        }
    }
    // Later tests then start from the unzoomed window again.
    EnsureTestWindow(1);
}

TEST(FramePipeline, CounterWrapsAtItsLargestValue) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    App.PlayerCell = CellCoord{-1000, -1000, -1000};
    // Adding 1 to a signed INT32_MAX is undefined in C++, so the counter's step must use
    // arithmetic that wraps: 0x7fffffff + 1 gives 0x80000000, which is INT32_MIN.
    App.FrameCounter = INT32_MAX;
    RenderFrame();
    EXPECT_EQ(App.FrameCounter, INT32_MIN);
}
