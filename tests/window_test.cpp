// The window procedure's event table, the pixel format request and reopening the window.
#include <gtest/gtest.h>

#include "app/window.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/gl_window.h"

// Feeds hand-made events to the window procedure and checks what it leaves in the shared App
// state, then checks the pixel format request and the GL state of a reopened window. Event leaves
// every field it is not given at zero, Code included. Because App outlives a test, each one resets
// it first, and those that need a real window or its queue call EnsureTestWindow before going on.
static PlatformEvent Event(PlatformEventKind kind, int32_t key = 0, int32_t x = 0, int32_t y = 0, bool minimised = false) {
    PlatformEvent event = {};
    event.Kind = kind;
    event.Key = key;
    event.X = x;
    event.Y = y;
    event.Minimised = minimised;
    return event;
}

TEST(WindowProc, RecordsKeysMouseAndActivation) {
    ResetAppForTest();
    WindowProc(Event(EVENT_KEY_DOWN, 'T'));
    EXPECT_EQ(App.KeyState['T'], 1);
    WindowProc(Event(EVENT_KEY_UP, 'T'));
    EXPECT_EQ(App.KeyState['T'], 0);
    // A key code outside the table changes nothing.
    for (int32_t key : {256 + 'T', -1, -256 + 'T'}) WindowProc(Event(EVENT_KEY_DOWN, key));
    // 256 + 'T' is 340 and -256 + 'T' is -172; both have the low byte 84, which is 'T', so an
    // index cut to eight bits would set this entry. In the same way -1 would set entry 255.
    EXPECT_EQ(App.KeyState['T'], 0);
    EXPECT_EQ(App.KeyState[255], 0);

    WindowProc(Event(EVENT_MOUSE_MOVE, 0, 1, 65535));
    EXPECT_EQ(App.MouseX, 1);
    // The position must stay 65535 and not turn into -1, as it would in a signed 16-bit value.
    EXPECT_EQ(App.MouseY, 65535);

    const struct {
        bool minimised;
        uint8_t active;
    } activations[] = {{true, 0}, {false, 1}, {true, 0}, {true, 0}, {false, 1}};
    for (const auto& a : activations) {
        WindowProc(Event(EVENT_ACTIVATE, 0, 0, 0, a.minimised));
        EXPECT_EQ(App.AppActive, a.active);
    }
}

TEST(WindowProc, KeepsNothingOfCharactersButtonsAndOtherMessages) {
    ResetAppForTest();
    App.KeyState[27] = 0;
    for (PlatformEventKind kind : {EVENT_CHAR, EVENT_MOUSE_BUTTON, EVENT_OTHER}) {
        // Key, position and the minimised flag are all filled in, so a kind that wrongly stored
        // one of them would change a value checked below.
        PlatformEvent event = Event(kind, 27, 5, 6, true);
        event.Code = 27;
        WindowProc(event);
    }
    EXPECT_EQ(App.KeyState[27], 0);
    EXPECT_EQ(App.MouseX, 0);
    EXPECT_EQ(App.MouseY, 0);
    EXPECT_EQ(App.AppActive, 1);
}

TEST(WindowProc, CloseQueuesTheQuitMessage) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    PlatformEvent drained;
    // Empties the queue first, so that a quit message found later comes from the close event.
    while (PlatformTakeEvent(&drained)) {
    }
    WindowProc(Event(EVENT_CLOSE));
    PlatformEvent quit = {};
    // Other messages may come before the quit; the search also ends when the queue is empty, so a
    // missing quit fails the test and does not hang it.
    bool found = false;
    while (!found && PlatformTakeEvent(&quit)) found = quit.Kind == EVENT_QUIT;
    ASSERT_TRUE(found);
    EXPECT_EQ(quit.Code, 0u);
}

TEST(Window, PixelFormatKeepsTheFirstRequest) {
    ResetAppForTest();
    // Cleared so that the call with 16 counts as the first request; the call with 32 must then
    // change nothing.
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
    // Closing first makes the open below set up its GL state anew.
    CloseRenderWindow();
    EXPECT_FALSE(App.WindowOpen);
    ASSERT_TRUE(OpenZoomedWindow(1));
    EXPECT_TRUE(App.WindowOpen);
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
    // The format asks for 16 depth bits, and a driver may give more.
    EXPECT_GE(depthBits, 16);
    EXPECT_EQ(redBits, 8);
    EXPECT_EQ(blueBits, 8);
    SetupProjection(320, 0);  // a zero height is taken as one
    int viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    // Puts back the projection that fits the 320 x 240 window.
    SetupProjection(320, 240);
}
