// The viewer's steering, forward flight and recentring.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"
#include "support/float_bits.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"
#include "world/player_motion.h"

namespace {

// Drives the viewer's motion steps on the shared App state and checks the angles, the offset
// within the cell and the cell itself. Buttons come from Scripted.KeyDown and the cursor from App.
// MouseLook turns the cursor into Yaw and Pitch, ForwardFlight shifts CellOffset along those
// angles, and RecentreOffset carries an offset outside the cell over into PlayerCell. The order
// matters: flight uses the angles of the same frame, and recentring must see the offset that
// flight left. Each case starts with ResetAppForTest, so settings go in after it and nothing
// carries over.
void OneMotionFrame() {
    MouseLook();
    ForwardFlight();
    RecentreOffset();
}

// The bits of one frame of flight from the start state: the angles are formed in double precision
// with DEG_TO_RAD = 3.141592653 / 180, and each step is rounded to float32 where it is stored.
// Looking straight up, the sine of 180 degrees with that short pi is 5.9e-10 (with the exact pi
// 1.2e-16), and the small sideways steps show the difference.
TEST(PlayerMotion, OneFrameOfFlightIsExactToTheBit) {
    struct Case {
        int32_t MouseX, MouseY;  // at ZoomFactor 3
        float Yaw, Pitch;
        uint32_t X, Y, Z;  // CellOffset bits after ForwardFlight
    };
    // The expected angles follow from the cursor divided by the zoom in whole numbers: yaw is 20 +
    // 2 * column, pitch is row - 30. For 959, 719 at zoom 3 that is column 319 and row 239, so 658
    // and 209.
    const Case cases[] = {
        {480, 360, 340, 90, 0xbd0c1769, 0xbdc072f5, 0x00000000},  // the window's centre: level
        {9, 630, 26, 180, 0x2de36be9, 0xae692441, 0xbdcccccd},    // straight up
        {959, 719, 658, 209, 0x3d2f5580, 0x3cba7416, 0xbdb31f43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.MouseX << "," << c.MouseY);
        ResetAppForTest();
        App.ZoomFactor = 3;
        App.MouseX = c.MouseX;
        App.MouseY = c.MouseY;
        Scripted.KeyDown[VKEY_LBUTTON] = true;
        MouseLook();
        EXPECT_EQ(App.Yaw, c.Yaw);
        EXPECT_EQ(App.Pitch, c.Pitch);
        ForwardFlight();
        // RecentreOffset has not run, so a step forward shows as a negative offset. Comparing bits
        // also catches a last-place difference or a zero of the wrong sign.
        EXPECT_EQ(FloatBits(App.CellOffset.X), c.X);
        EXPECT_EQ(FloatBits(App.CellOffset.Y), c.Y);
        EXPECT_EQ(FloatBits(App.CellOffset.Z), c.Z);
    }
}

// From the window's centre the eye moves from (100, 100, 100) to about (100.0342, 100.0940, 100):
// PlayerCell (101, 101, 100) with CellOffset about (0.9658, 0.9060, 0).
TEST(PlayerMotion, LeftButtonFromTheStartSteersAndFliesOneStep) {
    ResetAppForTest();
    App.ZoomFactor = 3;
    App.MouseX = 480;
    App.MouseY = 360;
    Scripted.KeyDown[VKEY_LBUTTON] = true;

    OneMotionFrame();
    EXPECT_EQ(App.Yaw, 340.0f);
    EXPECT_EQ(App.Pitch, 90.0f);
    EXPECT_EQ(App.PlayerCell.X, 101);
    EXPECT_EQ(App.PlayerCell.Y, 101);
    EXPECT_EQ(App.PlayerCell.Z, 100);
    // Recentring has added 1 to the stored step of about -0.0342, and the sum is rounded to
    // float32 again, so these bits differ from the single-step test's.
    EXPECT_EQ(FloatBits(App.CellOffset.X), 0x3f773e89u);  // 0.965797961
    EXPECT_EQ(FloatBits(App.CellOffset.Y), 0x3f67f1a1u);  // 0.906030715
    EXPECT_EQ(FloatBits(App.CellOffset.Z), 0x00000000u);
}

TEST(PlayerMotion, CursorSetsTheAnglesWhileAnyButtonIsHeld) {
    struct Case {
        int button;  // 0: none held
        int zoom, mouseX, mouseY;
        float yaw, pitch;
    };
    // Positions that don't divide evenly pin the truncation: 3, 5 at zoom 2 is column 1, row 2,
    // giving 22 and -28. The last row holds no button and must keep the preset 7 and 8.
    const Case cases[] = {
        {VKEY_LBUTTON, 3, 0, 0, 20, -30},     {VKEY_LBUTTON, 3, 959, 719, 658, 209},
        {VKEY_MBUTTON, 1, 160, 120, 340, 90}, {VKEY_RBUTTON, 4, 1279, 959, 658, 209},
        {VKEY_RBUTTON, 2, 3, 5, 22, -28},     {0, 3, 480, 360, 7, 8},
    };
    for (const Case& c : cases) {
        ResetAppForTest();
        App.Yaw = 7;
        App.Pitch = 8;
        App.ZoomFactor = c.zoom;
        App.MouseX = c.mouseX;
        App.MouseY = c.mouseY;
        if (c.button) Scripted.KeyDown[c.button] = true;
        MouseLook();
        EXPECT_EQ(App.Yaw, c.yaw) << "button " << c.button << " at " << c.mouseX << "," << c.mouseY;
        EXPECT_EQ(App.Pitch, c.pitch) << "button " << c.button << " at " << c.mouseX << "," << c.mouseY;
    }
}

TEST(PlayerMotion, OnlyTheLeftButtonMovesTheViewer) {
    for (int button : {int(VKEY_MBUTTON), int(VKEY_RBUTTON), 0}) {
        ResetAppForTest();
        App.MouseX = 100;
        App.MouseY = 500;
        App.CellOffset = {0.25f, 0.5f, 0.75f};
        if (button) Scripted.KeyDown[button] = true;
        // Twenty steps of 0.1 would carry the eye two cells, so even a wrongly allowed flight that
        // recentring folds back would show in PlayerCell.
        for (int frame = 0; frame < 20; frame++) OneMotionFrame();
        EXPECT_EQ(App.CellOffset.X, 0.25f) << button;
        EXPECT_EQ(App.CellOffset.Y, 0.5f) << button;
        EXPECT_EQ(App.CellOffset.Z, 0.75f) << button;
        EXPECT_EQ(App.PlayerCell.X, 100);
        EXPECT_EQ(App.PlayerCell.Y, 100);
        EXPECT_EQ(App.PlayerCell.Z, 100);
    }
}

// The eye, PlayerCell - CellOffset, moves 0.1 cell along (-sin P sin Y, sin P cos Y, -cos P).
TEST(PlayerMotion, FlightFollowsTheViewDirection) {
    const float angles[][2] = {{0, 90}, {90, 90}, {180, 90}, {270, 90}, {340, 90},
                               {45, 30}, {200, 150}, {0, 0}, {123, 180}};
    for (const auto& a : angles) {
        ResetAppForTest();
        App.Yaw = a[0];
        App.Pitch = a[1];
        App.CellOffset = {0.5f, 0.5f, 0.5f};
        Scripted.KeyDown[VKEY_LBUTTON] = true;
        // The full M_PI differs from the short pi of the flight code far below the 1e-5 tolerance.
        const double yaw = a[0] * M_PI / 180, pitch = a[1] * M_PI / 180;
        const double dir[3] = {-sin(pitch) * sin(yaw), sin(pitch) * cos(yaw), -cos(pitch)};
        // Four steps move an axis by at most 0.4, so an offset starting at 0.5 stays between 0.1
        // and 0.9 and PlayerCell does not change.
        const int frames = 4;
        for (int frame = 0; frame < frames; frame++) {
            // MouseLook is left out because, with the button held, it would overwrite the angles
            // set above from the cursor.
            ForwardFlight();
            RecentreOffset();
        }
        // The start is 100 - 0.5 = 99.5 on each axis. Floats near 100 lie about 7.6e-6 apart,
        // which is why the tolerance can't be much tighter.
        const double eye[3] = {App.PlayerCell.X - App.CellOffset.X, App.PlayerCell.Y - App.CellOffset.Y,
                               App.PlayerCell.Z - App.CellOffset.Z};
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(eye[axis] - 99.5, 0.1 * frames * dir[axis], 1e-5) << a[0] << "," << a[1] << " axis " << axis;
    }
}

TEST(PlayerMotion, RecentringMovesWholeCellsOnlyPastTheCellBounds) {
    struct Case {
        Vec3 offset;
        Vec3 recentred;
        CellCoord cell;
    };
    // Exactly 0 and exactly 1 both stay put. Past them the cell moves against the offset, so the
    // eye keeps its place: 100 - 1.0625 equals 99 - 0.0625. Sixteenths are exact in binary, which
    // lets the checks use equality.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {100, 100, 100}},
        {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {100, 100, 100}},
        {{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {100, 100, 100}},
        {{1.0625f, 0.5f, 0.5f}, {0.0625f, 0.5f, 0.5f}, {99, 100, 100}},
        {{0.5f, 1.0625f, 0.5f}, {0.5f, 0.0625f, 0.5f}, {100, 99, 100}},
        {{0.5f, 0.5f, 1.0625f}, {0.5f, 0.5f, 0.0625f}, {100, 100, 99}},
        {{-0.0625f, 0.5f, 0.5f}, {0.9375f, 0.5f, 0.5f}, {101, 100, 100}},
        {{0.5f, -0.0625f, 0.5f}, {0.5f, 0.9375f, 0.5f}, {100, 101, 100}},
        {{0.5f, 0.5f, -0.0625f}, {0.5f, 0.5f, 0.9375f}, {100, 100, 101}},
        {{-0.0625f, 1.0625f, -0.0625f}, {0.9375f, 0.0625f, 0.9375f}, {101, 99, 101}},
    };
    for (const Case& c : cases) {
        ResetAppForTest();
        App.CellOffset = c.offset;
        RecentreOffset();
        EXPECT_EQ(App.CellOffset.X, c.recentred.X) << c.offset.X << "," << c.offset.Y << "," << c.offset.Z;
        EXPECT_EQ(App.CellOffset.Y, c.recentred.Y) << c.offset.X << "," << c.offset.Y << "," << c.offset.Z;
        EXPECT_EQ(App.CellOffset.Z, c.recentred.Z) << c.offset.X << "," << c.offset.Y << "," << c.offset.Z;
        EXPECT_EQ(App.PlayerCell.X, c.cell.X);
        EXPECT_EQ(App.PlayerCell.Y, c.cell.Y);
        EXPECT_EQ(App.PlayerCell.Z, c.cell.Z);
    }
}

}  // namespace
