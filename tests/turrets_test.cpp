// Turret fire and projectile flight: range, draws, the pool's limits, aim, expiry and replay.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "render/scene_pass.h"
#include "support/float_bits.h"
#include "support/gl_window.h"
#include "support/turret_fixtures.h"
#include "world/generator.h"
#include "world/random.h"
#include "world/turrets.h"

namespace {

// Adds up the InUse flags, so the sum is a count only while each flag is 0 or 1. Slot 0 is
// included, so a shot wrongly put there would show up too.
int32_t ShotsInFlight() {
    int32_t count = 0;
    for (int32_t j = 0; j < MAX_PROJECTILES; j++) count += App.Projectiles[j].InUse;
    return count;
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// Adds in unsigned arithmetic, because stepping INT32_MAX as a signed number is undefined.
// INT32_MAX is followed by INT32_MIN.
int32_t NextFrame(int32_t frame) { return static_cast<int32_t>(static_cast<uint32_t>(frame) + 1u); }

// App is shared by all tests, so SetUp resets it before each one. Tests that loop over cases call
// ClearWorld again, so that every case starts from the same seed, frame 1000 and an empty pool.
// NeedGL is for the tests that call ProjectilePass directly.
class TurretTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppForTest();
        ClearWorld();
    }

    static void ClearWorld() {
        RemoveTurretsAndShots();
        App.PlayerCell = {100, 100, 100};
        App.CellOffset = {0.0f, 0.0f, 0.0f};
        App.FrameCounter = 1000;
        App.TurretFireEnabled = 1;
        RandomSeed(7);
    }

    // ProjectilePass draws, so it needs a context and a model-view matrix.
    static void NeedGL() {
        ASSERT_TRUE(EnsureTestWindow(1));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// Distance is the sum of the absolute cell differences, not the straight line: (-9, 10, -10) sums
// to 29 and is in range, while (10, -10, 10) sums to 30 and is out, though it is only about 17
// cells away.
TEST_F(TurretTest, OnlyTurretsCloserThanThirtyCellsDrawAndFire) {
    struct Case {
        int32_t DX, DY, DZ;
        bool InRange;
    };
    const Case cases[] = {
        {0, 0, 0, true},     {29, 0, 0, true},   {-29, 0, 0, true},   {0, -10, 19, true},
        {-9, 10, -10, true}, {30, 0, 0, false},  {-30, 0, 0, false},  {10, -10, 10, false},
        {0, 0, -99, false},
    };
    const int32_t passes = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.DX << ", " << c.DY << ", " << c.DZ);
        ClearWorld();
        PlaceTurret(1, 100 + c.DX, 100 + c.DY, 100 + c.DZ);
        int32_t expectedShots = 0;
        if (c.InRange)
            for (int32_t draw : UpcomingDraws(passes)) expectedShots += DrawFires(draw);
        // Taken before the passes, while the generator still stands at the seed. A turret in range
        // costs one draw per pass whether or not it fires; one out of range must leave the state
        // untouched.
        const uint32_t expectedState = StateAfterDraws(c.InRange ? passes : 0);
        // Without at least one predicted shot, an in-range case would pass even if turrets never
        // fired.
        ASSERT_TRUE(!c.InRange || expectedShots > 0);

        for (int32_t i = 0; i < passes; i++) TurretFirePass();

        // The frame number stands still and ProjectilePass is not called, so nothing is retired
        // and the shots in flight are all that were fired.
        EXPECT_EQ(ShotsInFlight(), expectedShots);
        EXPECT_EQ(App.RandomState, expectedState);
    }
}

TEST_F(TurretTest, NoDrawWhileFireIsOff) {
    for (int32_t t = 1; t <= 50; t++) PlaceTurret(t, 100 + t % 7, 100, 100);
    App.TurretFireEnabled = 0;
    const uint32_t state = App.RandomState;
    for (int32_t i = 0; i < 100; i++) TurretFirePass();
    EXPECT_EQ(App.RandomState, state);

    // The same through whole frames, which also fly and retire what is already in flight.
    ASSERT_TRUE(EnsureTestWindow(1));
    // The expiry is frame 1005. A shot still flies in its expiry frame and is retired in the next
    // one, so ten frames are enough to see it go.
    App.Projectiles[1] = Projectile{1, 1, 2, {101, 100, 100}, {0.1f, 0, 0}, App.FrameCounter + 5, 1};
    for (int32_t i = 0; i < 10; i++) RenderFrame();
    EXPECT_EQ(App.RandomState, state);
    EXPECT_EQ(ShotsInFlight(), 0);
    // Frames 1001 to 1006 move it; the last of them retires it.
    EXPECT_NEAR(App.Projectiles[1].Position.X, 101.0 - 6 * 0.1, 1e-4);
}

TEST_F(TurretTest, AFullPoolMakesNoDrawsAndSlotZeroIsNeverFired) {
    for (int32_t t = 1; t <= 20; t++) PlaceTurret(t, 95 + t % 10, 100, 100);
    // Slot 0 stays free on purpose: a search that began there would find room, make draws and fire
    // into it.
    for (int32_t j = 1; j < MAX_PROJECTILES; j++) App.Projectiles[j].InUse = 1;
    const uint32_t state = App.RandomState;
    for (int32_t i = 0; i < 100; i++) TurretFirePass();
    EXPECT_EQ(App.RandomState, state);
    EXPECT_EQ(App.Projectiles[0].InUse, 0);

    // One free slot, the last: turrets draw in slot order until one fires into it; then the pool
    // is full again and the draws stop.
    const int32_t last = MAX_PROJECTILES - 1;
    App.Projectiles[last].InUse = 0;
    // The prediction must be made before the passes consume the draws. The 100 passes below allow
    // up to 2000 draws from 20 turrets, so a hit among these 1000 is reached.
    const std::vector<int32_t> draws = UpcomingDraws(1000);
    int32_t drawsUntilShot = 0;
    while (!DrawFires(draws[drawsUntilShot])) drawsUntilShot++;
    // drawsUntilShot counts the misses; the extra one is the draw that fires.
    const uint32_t expectedState = StateAfterDraws(drawsUntilShot + 1);
    for (int32_t i = 0; i < 100; i++) TurretFirePass();
    EXPECT_EQ(App.RandomState, expectedState);
    EXPECT_EQ(App.Projectiles[last].InUse, 1);
    // Each pass draws once per turret, in slots 1 to 20. With 23 misses, the shot comes in the
    // second pass from turret 23 % 20 + 1 = 4.
    EXPECT_EQ(App.Projectiles[last].OwnerTurret, drawsUntilShot % 20 + 1);
    EXPECT_EQ(App.Projectiles[0].InUse, 0);
    EXPECT_EQ(App.Projectiles[0].State, 0);
}

TEST_F(TurretTest, AShotLivesThreeHundredAndTwoFramesAcrossTheLargestFrameNumber) {
    NeedGL();
    // The starts put the expiry just below, exactly on and beyond INT32_MAX, and also across zero.
    // A plain "counter greater than expiry" fails here: with an expiry of INT32_MAX it is never
    // true, and with a wrapped, negative expiry it is true at once.
    const int32_t firstFrames[] = {1000, INT32_MAX - 301, INT32_MAX - 300, INT32_MAX - 150, INT32_MAX - 1,
                                   INT32_MAX, INT32_MIN, -5};
    for (int32_t first : firstFrames) {
        SCOPED_TRACE(testing::Message() << "fired in frame " << first);
        ClearWorld();
        PlaceTurret(1, 110, 100, 100);
        App.FrameCounter = first;
        SeedForAShot();
        TurretFirePass();
        Projectile& shot = App.Projectiles[1];
        ASSERT_EQ(shot.InUse, 1);
        // Compared as unsigned, since adding 300 to a signed frame near INT32_MAX would overflow.
        EXPECT_EQ(static_cast<uint32_t>(shot.ExpiryFrame), static_cast<uint32_t>(first) + 300u);

        App.TurretFireEnabled = 0;
        int32_t frames = 0;
        // A shot fired in frame 1000 survives the passes of frames 1000 to 1300 and is retired in
        // 1301, which makes 302 passes. The limit of 400 turns a shot that never expires into a
        // failure instead of an endless loop.
        for (; frames < 400 && shot.InUse; frames++) {
            ProjectilePass(DrawProjectile);
            if (App.FrameCounter == shot.ExpiryFrame) {
                EXPECT_EQ(shot.InUse, 1);
            }
            App.FrameCounter = NextFrame(App.FrameCounter);
        }
        EXPECT_EQ(frames, 302);
    }
}

TEST_F(TurretTest, TwoTurretsInOneCellAreTwoShooters) {
    PlaceTurret(1, 105, 98, 100);
    PlaceTurret(2, 105, 98, 100);
    const int32_t passes = 300;
    // The draws alternate between the turrets: number 2 * i + turret - 1 belongs to that turret in
    // pass i. Draw 7, for instance, is turret 2 in pass 3, frame 1003.
    const std::vector<int32_t> draws = UpcomingDraws(2 * passes);
    struct Shot {
        int32_t Turret, Frame;
    };
    std::vector<Shot> expected;
    for (int32_t i = 0; i < passes; i++)
        for (int32_t turret = 1; turret <= 2; turret++)
            if (DrawFires(draws[2 * i + turret - 1])) expected.push_back({turret, 1000 + i});

    for (int32_t i = 0; i < passes; i++) {
        // The frame differs in each pass so that a shot's expiry shows which pass fired it.
        App.FrameCounter = 1000 + i;
        TurretFirePass();
    }

    EXPECT_EQ(App.RandomState, StateAfterDraws(0));
    ASSERT_EQ(ShotsInFlight(), static_cast<int32_t>(expected.size()));
    int32_t shotsByTurret[3] = {};
    for (size_t k = 0; k < expected.size(); k++) {
        // Nothing is retired here, so shots fill the pool in firing order from slot 1, and
        // expected shot k lies in slot k + 1.
        const Projectile& shot = App.Projectiles[k + 1];
        EXPECT_EQ(shot.OwnerTurret, expected[k].Turret) << "shot " << k;
        EXPECT_EQ(shot.ExpiryFrame, expected[k].Frame + 300) << "shot " << k;
        shotsByTurret[shot.OwnerTurret]++;
    }
    EXPECT_GT(shotsByTurret[1], 0);
    EXPECT_GT(shotsByTurret[2], 0);
}

// The eye is at PlayerCell minus CellOffset, here (99.75, 99.5, 99.25), and the numerators are the
// turret's position minus the eye. Each normaliser term is instead the absolute value of cell
// difference minus offset minus 0.5: for X, 10 - 0.25 - 0.5 = 9.25. Velocity points from the eye
// to the turret, and ProjectilePass subtracts it.
TEST_F(TurretTest, TheFirstStepHeadsForWhereTheEyeWas) {
    NeedGL();
    PlaceTurret(1, 110, 100, 100);
    App.CellOffset = {0.25f, 0.5f, 0.75f};
    SeedForAShot();
    TurretFirePass();
    const Projectile& shot = App.Projectiles[1];
    ASSERT_EQ(shot.InUse, 1);
    EXPECT_EQ(shot.State, 2);
    EXPECT_EQ(shot.OwnerTurret, 1);
    EXPECT_EQ(shot.Position.X, 110.0f);
    EXPECT_EQ(shot.Position.Y, 100.0f);
    EXPECT_EQ(shot.Position.Z, 100.0f);
    // Numerators (10.25, 0.5, 0.75); normaliser 9.25 + 1.0 + 1.25 = 11.5.
    EXPECT_NEAR(shot.Velocity.X, 0.1 * 10.25 / 11.5, 1e-7);
    EXPECT_NEAR(shot.Velocity.Y, 0.1 * 0.5 / 11.5, 1e-7);
    EXPECT_NEAR(shot.Velocity.Z, 0.1 * 0.75 / 11.5, 1e-7);

    // The viewer moves on; the shot still flies at the place where the eye was.
    const double eye[3] = {100 - 0.25, 100 - 0.5, 100 - 0.75};
    // Moving the player after firing shows that the aim is fixed when the shot is made: a pass
    // that aimed anew would bend the path.
    App.PlayerCell = {90, 120, 80};
    ProjectilePass(DrawProjectile);
    const double moved[3] = {shot.Position.X - 110.0, shot.Position.Y - 100.0, shot.Position.Z - 100.0};
    const double toward[3] = {eye[0] - 110.0, eye[1] - 100.0, eye[2] - 100.0};
    const double scale = moved[0] / toward[0];
    EXPECT_GT(scale, 0.0);
    EXPECT_NEAR(moved[1], toward[1] * scale, 1e-5);
    EXPECT_NEAR(moved[2], toward[2] * scale, 1e-5);
    // The numerators also happen to sum to 11.5 here, so the step's absolute parts add up to 0.1.
    // With other offsets the two sums can differ, and so does the step length.
    EXPECT_NEAR(std::fabs(moved[0]) + std::fabs(moved[1]) + std::fabs(moved[2]), 0.1 * 11.5 / 11.5, 1e-5);
}

// The velocity's bits: the step 0.1 and the numerators are float32; the normaliser's terms are
// float32 until the 0.5 is taken off in double precision, and the quotient is rounded to float32
// once. Near the grid's corner the three terms are not all multiples of one small power of two,
// so a normaliser summed in float32 rounds differently.
TEST_F(TurretTest, TheVelocityIsExactToTheBit) {
    struct Case {
        CellCoord Turret, Eye;
        Vec3 Offset;
        uint32_t X, Y, Z;  // Velocity bits
    };
    // The first offsets are exact in binary; the second are not, so rounding shows there. Its
    // numerators are 10.3, -0.4 and -0.8 and its normaliser is 9.2 + 2.1 + 1.7 = 13, which gives
    // an X velocity of about 0.0792.
    const Case cases[] = {
        {{110, 100, 100}, {100, 100, 100}, {0.25f, 0.5f, 0.75f}, 0x3db68a04, 0x3b8e7836, 0x3bd5b451},
        {{14, 5, 2}, {4, 6, 3}, {0.3f, 0.6f, 0.2f}, 0x3da243bf, 0xbb49a638, 0xbbc9a634},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turret " << c.Turret.X << "," << c.Turret.Y << "," << c.Turret.Z);
        ClearWorld();
        PlaceTurret(1, c.Turret.X, c.Turret.Y, c.Turret.Z);
        App.PlayerCell = c.Eye;
        App.CellOffset = c.Offset;
        SeedForAShot();
        TurretFirePass();
        const Projectile& shot = App.Projectiles[1];
        ASSERT_EQ(shot.InUse, 1);
        EXPECT_EQ(FloatBits(shot.Velocity.X), c.X);
        EXPECT_EQ(FloatBits(shot.Velocity.Y), c.Y);
        EXPECT_EQ(FloatBits(shot.Velocity.Z), c.Z);
    }
}

// One cell off on each axis with an offset of 0.5, every term is 1 - 0.5 - 0.5 = 0. Dividing by
// that sum would give infinity and spoil the position in the first pass. The shot must still take
// its draw and its slot, but stay put.
TEST_F(TurretTest, AZeroNormaliserLeavesTheShotAtItsTurret) {
    NeedGL();
    App.CellOffset = {0.5f, 0.5f, 0.5f};
    PlaceTurret(1, 101, 101, 101);
    SeedForAShot();
    const uint32_t afterOneDraw = StateAfterDraws(1);
    TurretFirePass();
    const Projectile& shot = App.Projectiles[1];
    ASSERT_EQ(shot.InUse, 1);
    EXPECT_EQ(App.RandomState, afterOneDraw);
    for (int32_t i = 0; i < 10; i++) ProjectilePass(DrawProjectile);
    EXPECT_TRUE(IsFinite(shot.Velocity));
    EXPECT_EQ(shot.Position.X, 101.0f);
    EXPECT_EQ(shot.Position.Y, 101.0f);
    EXPECT_EQ(shot.Position.Z, 101.0f);
}

TEST_F(TurretTest, ProjectilesAreDrawnWhereTheyStand) {
    NeedGL();
    // Straight ahead of the unrotated camera, two cells off, and one far outside the view.
    const float ahead[3] = {App.PlayerCell.X + 0.0f, App.PlayerCell.Y + 0.0f, App.PlayerCell.Z - 2.0f};
    struct Case {
        float X, Y, Z;
        bool Seen;
    };
    const Case cases[] = {{ahead[0], ahead[1], ahead[2], true}, {ahead[0] + 40.0f, ahead[1], ahead[2], false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Seen ? "ahead" : "aside");
        ClearWorld();
        // Zero velocity keeps the pass from shifting the shot before it is drawn, and the later
        // expiry keeps it in use.
        App.Projectiles[5] = Projectile{1, 5, 2, {c.X, c.Y, c.Z}, {0.0f, 0.0f, 0.0f}, App.FrameCounter + 10, 1};
        glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        ProjectilePass(DrawProjectile);
        unsigned char centre[3];
        glReadPixels(FRAME_WIDTH / 2, FRAME_HEIGHT / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
        // This is the colour the centre pixel holds after the clear when nothing covers it, so any
        // other colour means the projectile was drawn there.
        const bool key = centre[0] == 255 && centre[1] == 0 && centre[2] == 229;
        EXPECT_EQ(!key, c.Seen);
    }
}

TEST_F(TurretTest, TheSameFramesFromStartUpGiveTheSameProjectiles) {
    ASSERT_TRUE(EnsureTestWindow(1));
    struct Snapshot {
        std::vector<Projectile> Shots;
        uint32_t RandomState;
    };
    // Returns copies, because the second run overwrites the shared pool. Everything that feeds the
    // frames, from the reset to the world and Backdrop, is rebuilt inside, so nothing carries over
    // between runs.
    auto run = []() {
        ResetAppForTest();
        RemoveTurretsAndShots();
        RegenerateWorld(0);
        BuildBackdrop();
        App.TurretFireEnabled = 1;
        // 120 frames are fewer than the 302 a shot lives, so no shot has expired when the pool is
        // copied.
        for (int32_t i = 0; i < 120; i++) RenderFrame();
        return Snapshot{std::vector<Projectile>(App.Projectiles, App.Projectiles + MAX_PROJECTILES),
                        App.RandomState};
    };
    const Snapshot first = run();
    const Snapshot second = run();

    int32_t fired = 0;
    for (int32_t j = 0; j < MAX_PROJECTILES; j++) {
        const Projectile& a = first.Shots[j];
        const Projectile& b = second.Shots[j];
        fired += a.State == 2;
        // Floats are compared exactly, since the same steps from the same state must give the same
        // values; a tolerance would hide a small drift.
        ASSERT_TRUE(a.InUse == b.InUse && a.State == b.State && a.OwnerTurret == b.OwnerTurret &&
                    a.ExpiryFrame == b.ExpiryFrame && a.Position.X == b.Position.X &&
                    a.Position.Y == b.Position.Y && a.Position.Z == b.Position.Z &&
                    a.Velocity.X == b.Velocity.X && a.Velocity.Y == b.Velocity.Y && a.Velocity.Z == b.Velocity.Z)
            << "slot " << j;
    }
    EXPECT_GT(fired, 0);
    // Also catches a difference in the number of draws that did not lead to a shot, which the pool
    // alone would not show.
    EXPECT_EQ(first.RandomState, second.RandomState);
}

}  // namespace
