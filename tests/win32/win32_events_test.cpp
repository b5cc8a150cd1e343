// The Win32 back end's translation of window messages into the core's events, and its queue
// handing them to the core, built for Windows and run under Wine.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_events.h"

TEST(Win32Events, MessagesBecomeTheCoresEvents) {
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        PlatformEventKind kind;
        int32_t key, x, y;
        bool minimised, handled;
    } cases[] = {
        // The minimised flag is the high word, whatever the low word (active or not) says.
        {WM_ACTIVATE, WA_ACTIVE, 0, EVENT_ACTIVATE, 0, 0, 0, false, true},
        {WM_ACTIVATE, WA_INACTIVE, 0, EVENT_ACTIVATE, 0, 0, 0, false, true},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, EVENT_ACTIVATE, 0, 0, 0, true, true},
        {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, EVENT_ACTIVATE, 0, 0, 0, true, true},
        {WM_SIZE, SIZE_MINIMIZED, 0, EVENT_OTHER, 0, 0, 0, false, true},
        {WM_CLOSE, 0, 0, EVENT_CLOSE, 0, 0, 0, false, true},
        {WM_KEYDOWN, 'T', 0x00140001, EVENT_KEY_DOWN, 'T', 0, 0, false, true},
        {WM_KEYUP, VK_F7, static_cast<LPARAM>(0xC0410001u), EVENT_KEY_UP, 118, 0, 0, false, true},
        {WM_KEYDOWN, 256 + 'T', 0, EVENT_KEY_DOWN, -1, 0, 0, false, true},  // no key of the table
        {WM_CHAR, 27, 0x00010001, EVENT_CHAR, 0, 0, 0, false, false},
        {WM_SYSKEYDOWN, 'T', 0x20140001, EVENT_OTHER, 0, 0, 0, false, false},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001, EVENT_OTHER, 0, 0, 0, false, false},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0, EVENT_OTHER, 0, 0, 0, false, true},
        {WM_SYSCOMMAND, SC_MONITORPOWER, 2, EVENT_OTHER, 0, 0, 0, false, true},
        {WM_SYSCOMMAND, SC_MINIMIZE, 0, EVENT_OTHER, 0, 0, 0, false, false},
        // Positions are the two unsigned 16-bit halves of lParam.
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(959, 719), EVENT_MOUSE_MOVE, 0, 959, 719, false, true},
        {WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFF0001u), EVENT_MOUSE_MOVE, 0, 1, 65535, false, true},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4), EVENT_MOUSE_BUTTON, 0, 0, 0, false, true},
        {WM_RBUTTONUP, 0, 0, EVENT_MOUSE_BUTTON, 0, 0, 0, false, true},
        {WM_MBUTTONDOWN, MK_MBUTTON, 0, EVENT_MOUSE_BUTTON, 0, 0, 0, false, true},
        {WM_PAINT, 0, 0, EVENT_OTHER, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        PlatformEvent event;
        const bool handled = TranslateWin32Message(c.message, c.wParam, c.lParam, &event);
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message << " wParam 0x" << c.wParam);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(event.Kind, c.kind);
        EXPECT_EQ(event.Code, static_cast<uintptr_t>(c.wParam));
        if (c.kind == EVENT_KEY_DOWN || c.kind == EVENT_KEY_UP) {
            EXPECT_EQ(event.Key, c.key);
        }
        if (c.kind == EVENT_MOUSE_MOVE) {
            EXPECT_EQ(event.X, c.x);
            EXPECT_EQ(event.Y, c.y);
        }
        EXPECT_EQ(event.Minimised, c.minimised);
    }
}

// What the window procedure was handed, in order.
static std::vector<PlatformEvent> Handed;

static void RecordEvent(const PlatformEvent& event) { Handed.push_back(event); }

static void DrainQueue() {
    PlatformEvent taken;
    while (PlatformTakeEvent(&taken)) {
    }
}

// Escape's key-down reaches the window procedure and is followed by its character 27, the code
// the program then ends with; the quit message comes back with its code and goes nowhere else.
TEST(Win32Events, QueueHandsKeysAndTheirCharactersToTheCore) {
    PixelFormatRequest format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PIXEL_DRAW_TO_WINDOW | PIXEL_SUPPORT_OPENGL | PIXEL_DOUBLEBUFFER;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    ASSERT_TRUE(PlatformOpenWindow("ZUL", 320, 240, format, RecordEvent));
    DrainQueue();
    Handed.clear();

    HWND window = FindWindowA("OpenGL", "ZUL");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001));
    PlatformEvent taken;
    ASSERT_TRUE(PlatformTakeEvent(&taken));
    EXPECT_EQ(taken.Kind, EVENT_KEY_DOWN);
    EXPECT_EQ(taken.Key, VKEY_ESCAPE);
    ASSERT_TRUE(PlatformTakeEvent(&taken));
    EXPECT_EQ(taken.Kind, EVENT_CHAR);
    EXPECT_EQ(taken.Code, 27u);
    ASSERT_EQ(Handed.size(), 2u);
    EXPECT_EQ(Handed[0].Kind, EVENT_KEY_DOWN);
    EXPECT_EQ(Handed[1].Kind, EVENT_CHAR);

    PlatformPostQuit(0);
    ASSERT_TRUE(PlatformTakeEvent(&taken));
    EXPECT_EQ(taken.Kind, EVENT_QUIT);
    EXPECT_EQ(taken.Code, 0u);
    EXPECT_EQ(Handed.size(), 2u);
    PlatformCloseWindow();
    EXPECT_EQ(FindWindowA("OpenGL", "ZUL"), nullptr);
}
