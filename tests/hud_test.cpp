// The HUD lines in the FrameBuffer: each frame is compared whole with the expected strings drawn
// one by one in the large font over the same background.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"
#include "text/fonts.h"
#include "text/hud.h"
#include "text/text.h"
#include "world/generator.h"

// Checks the HUD by pixels instead of by text. A helper builds the expected list of lines, draws
// them over the Backdrop, copies the result, then restores the Backdrop and lets DrawHud draw into
// the same FrameBuffer for a byte comparison. The tests vary the player cell, the rock byte and
// the commands that feed the two changing lines, and the last one follows a frame through GL to
// the window. They share the global App, so each test that draws resets it first, and a world must
// exist before a block value is expected.
struct Line {
    std::string text;
    int x, y;
};

static const char* const LABEL = "OpenGL 320x240 viewport scaning.";
// Follows the block and view values directly, so the whole line reads "block=0 view=12 1-2, T, []
// and click" at start-up.
static const char* const BLOCK_HINT = " 1-2, T, [] and click";

// Everything but the position and block lines, in drawing order.
static std::vector<Line> FixedLines() {
    return {{LABEL, 9, 30},
            {HUD_NOTICE, 9, 18},
            {"TORVAKR011 (ESC CLOSE) (MOVE WITH M)", 6, 239},
            {"F1 320x240", 6, 218},
            {"F2 640x480", 6, 206},
            {"F3 960x720", 6, 194},
            {"F4 1280x960", 6, 182},
            {"F5 CASTLE", 6, 158},
            {"F6 BRICKOLD2", 6, 146},
            {"F7 PAVENT", 6, 134},
            {"F8 4_VG", 6, 122},
            {"F9 BRICKOLD3", 6, 110}};
}

// Draws the HUD over the Backdrop and the expected lines over another copy; they must match.
static void ExpectHud(const std::string& position, const char* block, const std::string& name) {
    std::vector<Line> lines = {{position, 9, 42}};
    if (block) lines.push_back({std::string(block) + BLOCK_HINT, 9, 54});
    for (const Line& line : FixedLines()) lines.push_back(line);

    // Both passes must start from the same Backdrop, or leftovers of the first drawing would hide
    // a line that DrawHud leaves out.
    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    for (const Line& line : lines) {
        // Passing the text as an argument keeps a percent sign in it from being read as a
        // conversion.
        FormatText("%s", line.text.c_str());
        DrawLargeText(line.x, line.y, 255, 255, 255);
    }
    std::vector<uint8_t> expected(App.FrameBuffer, App.FrameBuffer + FRAME_PIXELS * 4);

    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    DrawHud();
    int differing = 0;
    for (int i = 0; i < FRAME_PIXELS * 4; i++) differing += expected[i] != App.FrameBuffer[i];
    EXPECT_EQ(differing, 0) << name;
    // The F9 line closes FixedLines, so its text must be what the buffer holds at the end.
    EXPECT_STREQ(App.TextBuffer, "F9 BRICKOLD3") << name;
}

TEST(Hud, ShowsTheStartUpValues) {
    ResetAppForTest();
    RegenerateWorld(0);
    // The expected strings spell out 7277 and block 0, so a different world stops the test here
    // and not in an unexplained pixel count.
    ASSERT_EQ(App.TurretEnd, 7277);
    ASSERT_EQ(App.DungeonMap[CellIndex(100, 100, 100)], 0);
    ExpectHud("SX=100,SY=100,SZ=100 turret=7277", "block=0 view=12", "start-up");
}

// The cases sit on both sides of the edge: x or z of 1 and 198 shows the block line, while 0 and
// 199 does not. The lowest int is written as a subtraction because 2147483648 does not fit an int
// before the minus applies.
TEST(Hud, BlockLineOnlyInsideTheInterior) {
    const struct {
        int x, y, z;
        const char* position;
        const char* block;  // nullptr: not drawn
    } cases[] = {
        {0, 100, 100, "SX=0,SY=100,SZ=100 turret=7277", nullptr},
        {1, 100, 100, "SX=1,SY=100,SZ=100 turret=7277", "block=1 view=12"},
        {198, 100, 100, "SX=198,SY=100,SZ=100 turret=7277", "block=1 view=12"},
        {199, 100, 100, "SX=199,SY=100,SZ=100 turret=7277", nullptr},
        {100, 0, 100, "SX=100,SY=0,SZ=100 turret=7277", nullptr},
        {100, 199, 100, "SX=100,SY=199,SZ=100 turret=7277", nullptr},
        {100, 100, 0, "SX=100,SY=100,SZ=0 turret=7277", nullptr},
        {100, 100, 1, "SX=100,SY=100,SZ=1 turret=7277", "block=1 view=12"},
        {100, 100, 198, "SX=100,SY=100,SZ=198 turret=7277", "block=1 view=12"},
        {100, 100, 199, "SX=100,SY=100,SZ=199 turret=7277", nullptr},
        {-5, 100, 100, "SX=-5,SY=100,SZ=100 turret=7277", nullptr},
        {100, -2147483647 - 1, 300, "SX=100,SY=-2147483648,SZ=300 turret=7277", nullptr},
    };
    ResetAppForTest();
    RegenerateWorld(0);
    uint8_t* const map = App.DungeonMap;
    for (const auto& c : cases) {
        App.PlayerCell = {c.x, c.y, c.z};
        // Writing 1 makes the expected "block=1" independent of what the generator put in that
        // cell.
        if (c.block) map[CellIndex(c.x, c.y, c.z)] = 1;
        // Outside the interior no byte of the map may be read: there is no map to read.
        App.DungeonMap = c.block ? map : nullptr;
        ExpectHud(c.position, c.block, c.position);
        // The next case writes through this pointer, so it must be back before the loop goes on.
        App.DungeonMap = map;
    }
}

TEST(Hud, BlockShowsTheRockByteUnsigned) {
    ResetAppForTest();
    RegenerateWorld(0);
    // Read as a signed byte, 200 would show as -56.
    App.DungeonMap[CellIndex(100, 100, 100)] = 200;
    ExpectHud("SX=100,SY=100,SZ=100 turret=7277", "block=200 view=12", "byte 200");
    App.DungeonMap[CellIndex(100, 100, 100)] = 1;
    ExpectHud("SX=100,SY=100,SZ=100 turret=7277", "block=1 view=12", "rock");
}

TEST(Hud, FollowsTheCommands) {
    ResetAppForTest();
    RegenerateWorld(0);
    Scripted.KeyDown[VKEY_OEM_6] = true;
    RunCommands();
    ExpectHud("SX=100,SY=100,SZ=100 turret=7277", "block=0 view=13", "after ]");

    ResetAppForTest();
    Scripted.KeyDown['2'] = true;
    RunCommands();
    ASSERT_EQ(App.TurretEnd, 6498);
    // The byte is read from the map after the command, so only the turret number is fixed for this
    // world.
    const std::string block = "block=" + std::to_string(App.DungeonMap[CellIndex(100, 100, 100)]) + " view=12";
    ExpectHud("SX=100,SY=100,SZ=100 turret=6498", block.c_str(), "after 2");
    RegenerateWorld(0);
}

TEST(Hud, NoticeFitsAndHasAGlyphForEveryCharacter) {
    const size_t length = strlen(HUD_NOTICE);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, 38u);
    EXPECT_EQ(strchr(HUD_NOTICE, '%'), nullptr);
    for (size_t i = 0; i < length; i++) {
        // Without the cast, a byte above 127 could become a negative index where char is signed;
        // the range test then comes before the table lookup.
        const unsigned char code = static_cast<unsigned char>(HUD_NOTICE[i]);
        EXPECT_TRUE(code < FONT_CODES && LargeFont[code] != NoGlyph) << i;
    }
}

// One real frame through GL: the lines lie over the keyed scene and reach the window opaque.
TEST(Hud, IsOnThePresentedPicture) {
    ResetAppForTest();
    RegenerateWorld(0);
    ASSERT_TRUE(EnsureTestWindow(1));
    RenderFrame();
    std::vector<uint8_t> frame(App.FrameBuffer, App.FrameBuffer + FRAME_PIXELS * 4);
    memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4);
    DrawHud();
    int white = 0;
    for (int i = 0; i < FRAME_PIXELS; i++) {
        // The HUD is drawn here without the scene, so its white pixels tell where to look in the
        // saved frame.
        if (App.FrameBuffer[i * 4 + 1] != 255 || App.FrameBuffer[i * 4] != 255) continue;  // not a HUD pixel
        white++;
        ASSERT_EQ(memcmp(&frame[i * 4], "\xff\xff\xff\xff", 4), 0) << "pixel " << i;
    }
    // Without a minimum, a HUD that drew nothing would pass the loop above unchecked.
    EXPECT_GT(white, 1000);
    // DrawHud has overwritten the buffer, so the rendered frame goes back before it is presented.
    memcpy(App.FrameBuffer, frame.data(), frame.size());
    PresentFrame();
    std::vector<uint8_t> shown(FRAME_PIXELS * 3);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
    int mismatched = 0;
    // Compares three colour bytes with the first three of four, leaving out alpha.
    for (int i = 0; i < FRAME_PIXELS; i++) mismatched += memcmp(&shown[i * 3], &frame[i * 4], 3) != 0;
    EXPECT_EQ(mismatched, 0);
}
