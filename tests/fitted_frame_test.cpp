// The Linux program's frame in a window that the desktop made another size than asked: drawn at
// the asked size off-screen, through the batching layer and straight to GL alike, and scaled into
// the window at the swap, where each window pixel shows the picture pixel that the mouse takes it
// for (picture_fit.h), on black.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/window.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/platform.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/sdl_fitted_frame.h"
#include "platform/sdl/sdl_window.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "world/generator.h"

namespace {

constexpr int ZOOM = 2;
constexpr int ASKED_WIDTH = 640, ASKED_HEIGHT = 480;

struct Pixels {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // bottom row first, as GL reads them
    const uint8_t* At(int x, int yFromTop) const { return &Rgb[((Height - 1 - yFromTop) * Width + x) * 3]; }
};

Pixels ReadPixels(int width, int height) {
    Pixels pixels;
    pixels.Width = width;
    pixels.Height = height;
    pixels.Rgb.resize(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.Rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// One frame of the start dungeon across floors and walls, the same every time, and the swap that
// comes before the next (which picks where that next frame goes).
Pixels DrawFrame() {
    App.Yaw = 420.0f;
    App.Pitch = 156.0f;
    App.FrameCounter = 40;
    RenderFrame();
    PresentFrame();
    return ReadPixels(ASKED_WIDTH, ASKED_HEIGHT);
}

// The picture pixels that a window pixel may show along one axis: the one under its centre, and
// when the centre lies exactly on the line between two, the one before too, since drivers
// round that either way (Mesa's llvmpipe takes the one before).
int ShownPixels(int position, int fitStart, int fitLength, int pictureLength, int shown[2]) {
    shown[0] = PicturePixelAt(position, fitStart, fitLength, pictureLength);
    const bool onALine = (2 * (position - fitStart) + 1) * pictureLength % (2 * fitLength) == 0;
    if (!onALine || shown[0] == 0) return 1;
    shown[1] = shown[0] - 1;
    return 2;
}

// How many pixels of the window's back buffer differ from the picture fitted into it on black.
int CountUnlikeTheFittedPicture(const Pixels& window, const Pixels& picture) {
    const PictureFit fit = FitPicture(picture.Width, picture.Height, window.Width, window.Height);
    const uint8_t black[3] = {0, 0, 0};
    int unlike = 0;
    for (int y = 0; y < window.Height; y++) {
        for (int x = 0; x < window.Width; x++) {
            const uint8_t* pixel = window.At(x, y);
            const bool inside = x >= fit.Left && x < fit.Left + fit.Width && y >= fit.Top && y < fit.Top + fit.Height;
            if (!inside) {
                unlike += memcmp(pixel, black, 3) == 0 ? 0 : 1;
                continue;
            }
            int columns[2], rows[2];
            const int columnCount = ShownPixels(x, fit.Left, fit.Width, picture.Width, columns);
            const int rowCount = ShownPixels(y, fit.Top, fit.Height, picture.Height, rows);
            bool shown = false;
            for (int c = 0; c < columnCount; c++) {
                for (int r = 0; r < rowCount; r++) shown = shown || memcmp(pixel, picture.At(columns[c], rows[r]), 3) == 0;
            }
            unlike += shown ? 0 : 1;
        }
    }
    return unlike;
}

TEST(FittedFrame, WindowsOfAnotherSizeShowTheAskedFrameFittedOnBlack) {
    typedef void(APIENTRY * BindFramebufferCall)(GLenum target, GLuint framebuffer);
    const struct {
        const char* what;
        GlTable table;
    } paths[] = {{"through the batching layer", AdapterGlTable()}, {"straight to GL", SystemGlTable()}};
    const struct {
        const char* what;
        int width, height;
    } windows[] = {{"wider", 900, 400}, {"taller", 500, 700}, {"smaller", 400, 260}, {"as asked", 640, 480}};
    ResetAppForTest();
    RegenerateWorld(0);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.what);
        if (App.WindowOpen) CloseRenderWindow();
        Gl = path.table;
        ASSERT_TRUE(EnsureTestWindow(ZOOM));
        const Pixels asked = DrawFrame();
        PlatformSwapBuffers();
        ASSERT_FALSE(FrameIsFitted());
        const auto bindFramebuffer = reinterpret_cast<BindFramebufferCall>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        ASSERT_NE(bindFramebuffer, nullptr);
        for (const auto& window : windows) {
            SCOPED_TRACE(window.what);
            ASSERT_TRUE(ResizeTestWindow(window.width, window.height));
            PlatformSwapBuffers();  // frames change their place only between two frames
            const bool fitted = window.width != ASKED_WIDTH || window.height != ASKED_HEIGHT;
            ASSERT_EQ(FrameIsFitted(), fitted);
            // The frame drawn off-screen is the window's own, pixel for pixel: the presented
            // picture lands on it from its corner, and faces meet as in the window's depth
            // buffer. (The tests' textures are plain: with the pictures, Mesa, which rasterises
            // a framebuffer object upside down to a window, rounds a few texel edges otherwise.)
            const Pixels drawn = DrawFrame();
            EXPECT_EQ(drawn.Rgb, asked.Rgb);
            if (fitted) {
                ShowFittedFrame(SdlRenderWindow());
                bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                EXPECT_EQ(CountUnlikeTheFittedPicture(ReadPixels(window.width, window.height), asked), 0);
            }
            PlatformSwapBuffers();
        }
    }
    Gl = SystemGlTable();
    CloseRenderWindow();
}

}  // namespace
