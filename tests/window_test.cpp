// The window procedure's message table, the pixel format request and reopening the window.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/window.h"
#include "platform/gl_api.h"
#include "support/gl_window.h"

static bool Send(uint32_t code, uintptr_t wParam, intptr_t lParam) {
    return WindowProc(PlatformMessage{code, wParam, lParam});
}

TEST(WindowProc, RecordsKeysMouseAndActivation) {
    ResetAppForTest();
    EXPECT_TRUE(Send(MSG_KEYDOWN, 'T', 0));
    EXPECT_EQ(App.KeyState['T'], 1);
    EXPECT_TRUE(Send(MSG_KEYUP, 'T', 0));
    EXPECT_EQ(App.KeyState['T'], 0);
    // A key code past the table is handled and changes nothing.
    EXPECT_TRUE(Send(MSG_KEYDOWN, 256 + 'T', 0));
    EXPECT_TRUE(Send(MSG_KEYDOWN, ~uintptr_t(0), 0));
    EXPECT_EQ(App.KeyState['T'], 0);

    EXPECT_TRUE(Send(MSG_MOUSEMOVE, 0, static_cast<intptr_t>(0xFFFF0001u)));
    EXPECT_EQ(App.MouseX, 1);
    EXPECT_EQ(App.MouseY, 65535);

    const struct {
        uintptr_t wParam;
        uint8_t active;
    } activations[] = {{1u << 16, 0}, {1, 1}, {0, 1}, {(1u << 16) | 1u, 0}, {2, 1}};
    for (const auto& a : activations) {
        EXPECT_TRUE(Send(MSG_ACTIVATE, a.wParam, 0));
        EXPECT_EQ(App.AppActive, a.active) << std::hex << a.wParam;
    }
}

TEST(WindowProc, SwallowsOnlyScreenSaverAndPowerDown) {
    ResetAppForTest();
    EXPECT_TRUE(Send(MSG_SYSCOMMAND, SYSCMD_SCREENSAVE, 0));
    EXPECT_TRUE(Send(MSG_SYSCOMMAND, SYSCMD_MONITORPOWER, 0));
    EXPECT_FALSE(Send(MSG_SYSCOMMAND, 0xF020, 0));  // minimise goes to the default handling
    EXPECT_FALSE(Send(MSG_SYSKEYDOWN, 'T', 0));
    EXPECT_EQ(App.KeyState['T'], 0);
    EXPECT_FALSE(Send(0x0999, 0, 0));
}

TEST(WindowProc, CloseQueuesTheQuitMessage) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    PlatformMessage drained;
    while (PlatformPeekMessage(&drained)) {
    }
    EXPECT_TRUE(Send(MSG_CLOSE, 0, 0));
    PlatformMessage quit = {};
    bool found = false;
    while (!found && PlatformPeekMessage(&quit)) found = quit.Message == MSG_QUIT;
    ASSERT_TRUE(found);
    EXPECT_EQ(quit.WParam, 0u);
}

TEST(Window, PixelFormatKeepsTheFirstRequest) {
    ResetAppForTest();
    App.PixelFormatFilled = false;
    FillPixelFormatRequest(16);
    FillPixelFormatRequest(32);
    const PixelFormatRequest& request = App.PixelFormat;
    EXPECT_EQ(request.nSize, 40);
    EXPECT_EQ(request.nVersion, 1);
    EXPECT_EQ(request.dwFlags, 0x25u);
    EXPECT_EQ(request.cColorBits, 16);
    EXPECT_EQ(request.cDepthBits, 16);
    EXPECT_EQ(request.cAlphaBits + request.cStencilBits + request.cAccumBits + request.cAuxBuffers, 0);
}

TEST(Window, ReopensWithTheGLStateInPlace) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    CloseRenderWindow();
    EXPECT_EQ(App.RenderContext, nullptr);
    EXPECT_EQ(App.WindowHandle, nullptr);
    ASSERT_TRUE(OpenRenderWindow("ZUL", 320, 240, 16));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    int depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    int depthBits = 0, redBits = 0, blueBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_BLUE_BITS, &blueBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_EQ(redBits, 8);
    EXPECT_EQ(blueBits, 8);
    SetupProjection(320, 0);  // a zero height is taken as one
    int viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    SetupProjection(320, 240);
}
