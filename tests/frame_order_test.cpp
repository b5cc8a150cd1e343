// The order of the steps inside one frame, seen in real pixels read back from real GL and in the
// state the frame leaves: new angles show at once, a move only from the next frame on, and a shot
// is fired before the projectiles are drawn and moved.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "support/float_bits.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"
#include "support/turret_fixtures.h"

namespace {

using Picture = std::vector<uint8_t>;

Picture RenderPicture() {
    RenderFrame();
    return Picture(App.ReadbackBuffer, App.ReadbackBuffer + FRAME_PIXELS * 3);
}

int ScenePixels(const Picture& picture) {
    int count = 0;
    for (int i = 0; i < FRAME_PIXELS * 3; i += 3)
        count += !(picture[i] == CHROMA_KEY_RED && picture[i + 1] == CHROMA_KEY_GREEN && picture[i + 2] == CHROMA_KEY_BLUE);
    return count;
}

class FrameOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        Prepare();
        ASSERT_TRUE(EnsureTestWindow(1)) << "no GL window (is DISPLAY set?)";
    }

    // Open space everywhere, no turrets and nothing in flight, the eye at the start cell.
    static void Prepare() {
        ResetAppForTest();
        memset(App.DungeonMap, CELL_OPEN, WORLD_CELLS);
        memset(App.FlagMap, FLAG_NONE, WORLD_CELLS);
        RemoveTurretsAndShots();
        App.FrameCounter = 1000;
    }
};

// The cursor at the centre of the picture with the left button down gives Yaw 340 and Pitch 90:
// that frame shows what the same angles show with the button up, and only afterwards has the
// viewer flown its step to PlayerCell (101, 101, 100).
TEST_F(FrameOrder, TheLeftButtonTurnsTheViewAtOnceAndMovesItFromTheNextFrameOn) {
    auto rockAhead = [] { App.DungeonMap[CellIndex(100, 102, 100)] = CELL_ROCK; };

    rockAhead();
    App.Yaw = 340;
    App.Pitch = 90;
    const Picture buttonUp = RenderPicture();
    ASSERT_GT(ScenePixels(buttonUp), 1000) << "the rock should be in view";
    EXPECT_EQ(App.PlayerCell.Y, 100);

    Prepare();
    rockAhead();
    App.MouseX = FRAME_WIDTH / 2;
    App.MouseY = FRAME_HEIGHT / 2;
    Scripted.KeyDown[VKEY_LBUTTON] = true;
    const Picture buttonDown = RenderPicture();
    EXPECT_EQ(App.Yaw, 340.0f);
    EXPECT_EQ(App.Pitch, 90.0f);
    EXPECT_TRUE(buttonDown == buttonUp) << "the frame must draw the scene before the viewer flies";
    EXPECT_EQ(App.PlayerCell.X, 101);
    EXPECT_EQ(App.PlayerCell.Y, 101);
    EXPECT_EQ(App.PlayerCell.Z, 100);
    EXPECT_EQ(FloatBits(App.CellOffset.X), 0x3f773e89u);
    EXPECT_EQ(FloatBits(App.CellOffset.Y), 0x3f67f1a1u);
    EXPECT_EQ(FloatBits(App.CellOffset.Z), 0x00000000u);

    // The step of a tenth of a cell shows in the next frame.
    EXPECT_FALSE(RenderPicture() == buttonUp);
}

// With Pitch 0 the view looks down -z, so a turret three cells below the eye is straight ahead;
// two more turrets in range sit behind the eye and one is out of range.
TEST_F(FrameOrder, AShotIsDrawnAtItsTurretInTheFrameItIsFiredAndIsOneStepOnAfterIt) {
    const CellCoord turret = {100, 100, 97};

    // The picture of a shot standing at the turret's cell centre.
    App.Projectiles[1] = Projectile{1, 1, 2, {100, 100, 97}, {0, 0, 0}, 5000, 1};
    const Picture shotAtTurret = RenderPicture();
    ASSERT_GT(ScenePixels(shotAtTurret), 100) << "the shot should be in view";

    Prepare();
    PlaceTurret(1, turret.X, turret.Y, turret.Z);
    PlaceTurret(2, 100, 101, 103);
    PlaceTurret(3, 98, 100, 104);
    PlaceTurret(4, 130, 100, 100);
    App.TurretFireEnabled = 1;
    SeedForAShot();
    const uint32_t afterThreeDraws = StateAfterDraws(3);
    const Picture fired = RenderPicture();

    EXPECT_EQ(App.RandomState, afterThreeDraws) << "one draw for each turret in range, and no other";
    const Projectile& shot = App.Projectiles[1];
    ASSERT_EQ(shot.InUse, 1);
    EXPECT_EQ(shot.OwnerTurret, 1);
    EXPECT_EQ(shot.ExpiryFrame, 1001 + 300);
    EXPECT_TRUE(fired == shotAtTurret) << "the shot must be drawn at its turret in the frame that fires it";
    EXPECT_EQ(FloatBits(shot.Position.X), FloatBits(turret.X - shot.Velocity.X));
    EXPECT_EQ(FloatBits(shot.Position.Y), FloatBits(turret.Y - shot.Velocity.Y));
    EXPECT_EQ(FloatBits(shot.Position.Z), FloatBits(turret.Z - shot.Velocity.Z));
    EXPECT_NE(shot.Velocity.Z, 0.0f);
}

}  // namespace
