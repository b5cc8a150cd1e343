// The key commands, driven through the scripted live input; nothing here waits.
#include <gtest/gtest.h>

#include <vector>

#include "app/commands.h"
#include "app/window.h"
#include "core/app_state.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"

// Drives RunCommands through two kinds of key input: Scripted.KeyDown for keys held right now, and
// App.KeyState for flags that a key press leaves behind. The tests reset the app, set their input,
// run one or more passes, and then compare App with what the scripted platform recorded, such as
// the requested sleeps. The last two tests need a real window because they read the viewport back
// from GL, and they finish by putting it back to zoom 1 for whatever runs next.
TEST(Commands, ViewRadiusStaysWithinItsRangeAndEveryStepPauses) {
    const struct {
        int key, start, expected;
    } cases[] = {
        {VKEY_OEM_4, 12, 11}, {VKEY_OEM_4, 1, 1}, {VKEY_OEM_6, 12, 13}, {VKEY_OEM_6, 60, 60},
    };
    for (const auto& c : cases) {
        ResetAppForTest();
        App.ViewRadius = c.start;
        Scripted.KeyDown[c.key] = true;
        EXPECT_TRUE(RunCommands());
        EXPECT_EQ(App.ViewRadius, c.expected) << "key " << c.key << " from " << c.start;
        EXPECT_EQ(Scripted.Sleeps, std::vector<uint32_t>{200});
    }
}

TEST(Commands, HeldKeysRepeatOncePerIteration) {
    ResetAppForTest();
    Scripted.KeyDown['T'] = true;
    Scripted.KeyDown[VKEY_OEM_6] = true;
    for (int i = 0; i < 3; i++) RunCommands();
    // The flag goes 0, 1, 0, 1 and the radius 12, 13, 14, 15. Within a pass the 350 of T must come
    // before the 200 of the radius key, so the list of sleeps also fixes the order of the two
    // commands.
    EXPECT_EQ(App.TurretFireEnabled, 1);  // toggled three times
    EXPECT_EQ(App.ViewRadius, 15);
    EXPECT_EQ(Scripted.Sleeps, (std::vector<uint32_t>{350, 200, 350, 200, 350, 200}));
}

TEST(Commands, TextureKeysSelectWithoutPauseAndStaySet) {
    const struct {
        int key, texture;
    } cases[] = {{VKEY_F5, 0}, {VKEY_F5 + 1, 1}, {VKEY_F5 + 2, 2}, {VKEY_F5 + 3, 3}, {VKEY_F9, 4}};
    for (const auto& c : cases) {
        ResetAppForTest();
        App.KeyState[c.key] = 1;
        RunCommands();
        EXPECT_EQ(App.SelectedTexture, c.texture);
        // The flag is not used up, unlike those of the zoom keys, so later passes select the same
        // texture again.
        EXPECT_EQ(App.KeyState[c.key], 1);
        EXPECT_TRUE(Scripted.Sleeps.empty());
    }
}

TEST(Commands, MoveFollowsTheCursorAtTheZoomedSize) {
    ResetAppForTest();
    App.ZoomFactor = 2;
    Scripted.KeyDown['M'] = true;
    Scripted.CursorX = 123;
    Scripted.CursorY = 45;
    RunCommands();
    EXPECT_EQ(Scripted.MoveCount, 1);
    // Position first, then size: 320 x 240 times the ZoomFactor of 2.
    EXPECT_EQ(std::vector<int>(Scripted.MovedTo, Scripted.MovedTo + 4), (std::vector<int>{123, 45, 640, 480}));
    EXPECT_EQ(Scripted.ShowCursorCount, 1);
}

TEST(Commands, NumberKeysRegenerateTheirMode) {
    const struct {
        int key, turretEnd;
    } cases[] = {{'2', 6498}, {'1', 7277}};
    for (const auto& c : cases) {
        ResetAppForTest();
        Scripted.KeyDown[c.key] = true;
        RunCommands();
        // The two modes leave different values here, which shows which of them was generated.
        EXPECT_EQ(App.TurretEnd, c.turretEnd);
        EXPECT_TRUE(Scripted.Sleeps.empty());
    }
}

TEST(Commands, ZoomKeysReopenTheWindowOncePerKeyDown) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    App.KeyState[VKEY_F2] = 1;
    App.KeyState[VKEY_F1] = 1;  // both flagged: each runs in order, the last decides
    EXPECT_TRUE(RunCommands());
    EXPECT_EQ(App.ZoomFactor, 2);
    // Both flags must be cleared, or the next pass would reopen the window again.
    EXPECT_EQ(App.KeyState[VKEY_F1], 0);
    EXPECT_EQ(App.KeyState[VKEY_F2], 0);
    ASSERT_TRUE(App.WindowOpen);
    int viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_TRUE(Scripted.Sleeps.empty());
    EnsureTestWindow(1);
}

// A context that came back empty (the browser's lost WebGL context) is reopened at the zoom in use.
TEST(Commands, RestoredContextReopensTheWindowAtItsZoom) {
    ResetAppForTest();
    ASSERT_TRUE(EnsureTestWindow(1));
    // Only the field changes here; the window itself stays at zoom 1, so a viewport of 640 x 480
    // below can only come from reopening it.
    App.ZoomFactor = 2;
    PlatformEvent restored = {};
    restored.Kind = EVENT_CONTEXT_RESTORED;
    WindowProc(restored);
    EXPECT_TRUE(RunCommands());
    EXPECT_FALSE(App.ReopenWindow);
    ASSERT_TRUE(App.WindowOpen);
    int viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EnsureTestWindow(1);
}
