// The voxel scene pass on real GL: solid-colour pictures in slots 0 to 5, whole frames rendered
// and the read-back picture inspected pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "render/scene_pass.h"
#include "support/gl_window.h"
#include "world/world.h"

namespace {

struct Colour {
    uint8_t R, G, B;
    bool operator==(const Colour& o) const { return R == o.R && G == o.G && B == o.B; }
};

// Slot k shows SLOT_COLOURS[k] everywhere.
const Colour SLOT_COLOURS[SCENE_TEXTURE_COUNT] = {
    {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {200, 40, 200}, {40, 200, 200},
};
const Colour CHROMA = {CHROMA_KEY_RED, CHROMA_KEY_GREEN, CHROMA_KEY_BLUE};

// The eye at the centre of the start cell (100, 100, 100), looking straight at one of its faces.
// From the centre each face fills the whole 45-degree view.
struct Look {
    const char* Face;
    float Yaw, Pitch;
    int DX, DY, DZ;  // toward the face
};
const Look LOOKS[6] = {
    {"+z floor", 0, 180, 0, 0, 1}, {"-z ceiling", 0, 0, 0, 0, -1}, {"+y", 0, 90, 0, 1, 0},
    {"-y", 180, 90, 0, -1, 0},     {"+x", 270, 90, 1, 0, 0},       {"-x", 90, 90, -1, 0, 0},
};
const CellCoord EYE_CELL = {100, 100, 100};

uint8_t& Dungeon(int x, int y, int z) { return App.DungeonMap[CellIndex(x, y, z)]; }
uint8_t& Flag(int x, int y, int z) { return App.FlagMap[CellIndex(x, y, z)]; }

int CountPixels(Colour c) {
    int count = 0;
    for (int i = 0; i < FRAME_PIXELS; i++) {
        const uint8_t* p = App.ReadbackBuffer + i * 3;
        if (p[0] == c.R && p[1] == c.G && p[2] == c.B) count++;
    }
    return count;
}

Colour PixelAt(int x, int y) {
    const uint8_t* p = App.ReadbackBuffer + (y * FRAME_WIDTH + x) * 3;
    return Colour{p[0], p[1], p[2]};
}

class ScenePass : public ::testing::Test {
protected:
    TextureSlot Saved[SCENE_TEXTURE_COUNT];

    void SetUp() override {
        ResetAppForTest();
        ResetProjectiles();
        ASSERT_TRUE(EnsureTestWindow(1)) << "no GL window (is DISPLAY set?)";
        memcpy(Saved, App.TextureTable, sizeof Saved);
        for (int k = 0; k < SCENE_TEXTURE_COUNT; k++) {
            TextureSlot& slot = App.TextureTable[k];
            slot = TextureSlot{static_cast<uint8_t*>(malloc(4 * 4 * 3)), 4, 4, 3};
            for (int i = 0; i < 16; i++) memcpy(slot.Pixels + i * 3, &SLOT_COLOURS[k], 3);
        }
        UploadTextures();
        Fill(CELL_ROCK, FLAG_NONE);
    }

    // The pictures the other suites expect come back, in the window that is open now.
    void TearDown() override {
        if (!App.TextureTable) return;
        for (int k = 0; k < SCENE_TEXTURE_COUNT; k++) free(App.TextureTable[k].Pixels);
        memcpy(App.TextureTable, Saved, sizeof Saved);
        if (App.WindowOpen) UploadTextures();
    }

    void Fill(uint8_t dungeon, uint8_t flag) {
        memset(App.DungeonMap, dungeon, WORLD_CELLS);
        memset(App.FlagMap, flag, WORLD_CELLS);
    }

    void Render(float yaw, float pitch) {
        App.Yaw = yaw;
        App.Pitch = pitch;
        RenderFrame();
    }

    // Renders each look; every pixel must show the expected face colour, or nothing (CHROMA).
    void ExpectSixLooks(const Colour expected[6], const std::string& what) {
        for (int f = 0; f < 6; f++) {
            Render(LOOKS[f].Yaw, LOOKS[f].Pitch);
            EXPECT_EQ(CountPixels(expected[f]), FRAME_PIXELS)
                << what << ", looking at " << LOOKS[f].Face << ": centre shows " << int(PixelAt(160, 120).R) << ","
                << int(PixelAt(160, 120).G) << "," << int(PixelAt(160, 120).B);
        }
    }

    // Floor in texture 2, ceiling and walls in the selected texture.
    void ExpectEnclosedCell(const std::string& what) {
        const Colour walls = SLOT_COLOURS[App.SelectedTexture];
        const Colour expected[6] = {SLOT_COLOURS[2], walls, walls, walls, walls, walls};
        ExpectSixLooks(expected, what);
    }
};

TEST_F(ScenePass, FacesAppearOnlyFromAnOpenCellTowardRock) {
    struct Case {
        uint8_t Cell, Neighbours;  // the eye's cell, and every other cell of the grid
        bool Faces;
    };
    const Case cases[] = {
        {0, 1, true},  {0, 0, false}, {1, 1, false}, {0, 2, false},
        {0, 255, false}, {2, 1, false}, {255, 1, false},
    };
    for (const Case& c : cases) {
        Fill(c.Neighbours, FLAG_NONE);
        Dungeon(EYE_CELL.X, EYE_CELL.Y, EYE_CELL.Z) = c.Cell;
        const std::string what = "cell " + std::to_string(c.Cell) + " among " + std::to_string(c.Neighbours);
        if (c.Faces) {
            ExpectEnclosedCell(what);
        } else {
            const Colour nothing[6] = {CHROMA, CHROMA, CHROMA, CHROMA, CHROMA, CHROMA};
            ExpectSixLooks(nothing, what);
        }
    }
}

// A neighbour byte other than 0 or 1 is neither drawn as a wall nor open space that draws its own:
// looking through that hole shows nothing, while the five other faces stay.
TEST_F(ScenePass, ANeighbourThatIsNotExactlyOneLeavesAHole) {
    for (int hole = 0; hole < 6; hole++) {
        for (uint8_t value : {uint8_t(2), uint8_t(10), uint8_t(255)}) {
            Fill(CELL_ROCK, FLAG_NONE);
            Dungeon(EYE_CELL.X, EYE_CELL.Y, EYE_CELL.Z) = CELL_OPEN;
            const Look& h = LOOKS[hole];
            Dungeon(EYE_CELL.X + h.DX, EYE_CELL.Y + h.DY, EYE_CELL.Z + h.DZ) = value;
            const Colour walls = SLOT_COLOURS[App.SelectedTexture];
            Colour expected[6] = {SLOT_COLOURS[2], walls, walls, walls, walls, walls};
            expected[hole] = CHROMA;
            ExpectSixLooks(expected, std::string(h.Face) + " neighbour " + std::to_string(value));
        }
    }
}

TEST_F(ScenePass, FlaggedCellsShowASmallSpinningCube) {
    struct Case {
        uint8_t Flag, Dungeon;
        int Texture;  // -1: no cube
    };
    const Case cases[] = {
        {FLAG_MARKER, CELL_OPEN, TEXTURE_MARKER}, {FLAG_TURRET, CELL_OPEN, TEXTURE_TURRET},
        {FLAG_MARKER, CELL_ROCK, TEXTURE_MARKER}, {FLAG_TURRET, CELL_ROCK, TEXTURE_TURRET},
        {2, CELL_OPEN, -1}, {11, CELL_OPEN, -1}, {FLAG_NONE, CELL_OPEN, -1},
    };
    for (const Case& c : cases) {
        // The eye's cell and the whole grid alike, so no face is drawn: only the cube two cells ahead.
        Fill(c.Dungeon, FLAG_NONE);
        Flag(EYE_CELL.X, EYE_CELL.Y + 2, EYE_CELL.Z) = c.Flag;
        App.FrameCounter = -1;  // drawn at 0 degrees, one face toward the eye
        Render(0, 90);
        const std::string what = "flag " + std::to_string(c.Flag) + " in dungeon byte " + std::to_string(c.Dungeon);
        if (c.Texture < 0) {
            EXPECT_EQ(CountPixels(CHROMA), FRAME_PIXELS) << what;
            continue;
        }
        // Edge 0.2 seen from 1.9 cells: a square of about 30 pixels a side.
        const int cube = CountPixels(SLOT_COLOURS[c.Texture]);
        EXPECT_EQ(PixelAt(160, 120), SLOT_COLOURS[c.Texture]) << what;
        EXPECT_GT(cube, 26 * 26) << what;
        EXPECT_LT(cube, 34 * 34) << what;
        EXPECT_EQ(cube + CountPixels(CHROMA), FRAME_PIXELS) << what;
    }
}

TEST_F(ScenePass, CubesTurnOneDegreePerFrameAboutTheDiagonal) {
    Fill(CELL_OPEN, FLAG_NONE);
    Flag(EYE_CELL.X, EYE_CELL.Y + 2, EYE_CELL.Z) = FLAG_MARKER;
    auto pictureAt = [&](int32_t frame) {
        App.FrameCounter = frame - 1;
        Render(0, 90);
        return std::vector<uint8_t>(App.ReadbackBuffer, App.ReadbackBuffer + FRAME_PIXELS * 3);
    };
    const std::vector<uint8_t> start = pictureAt(0);
    auto differingPixels = [&](const std::vector<uint8_t>& picture) {
        int count = 0;
        for (int i = 0; i < FRAME_PIXELS * 3; i += 3) count += memcmp(&picture[i], &start[i], 3) != 0;
        return count;
    };
    EXPECT_GT(differingPixels(pictureAt(45)), 100);
    EXPECT_GT(differingPixels(pictureAt(90)), 100);
    // A third of a turn about (1, 1, 1) carries the cube onto itself: in one colour it looks the
    // same but for rounding at its outline.
    EXPECT_LT(differingPixels(pictureAt(120)), 10);
    EXPECT_LT(differingPixels(pictureAt(240)), 10);
    EXPECT_EQ(pictureAt(360), start);
    EXPECT_EQ(pictureAt(720), start);
}

// With ViewRadius R each axis covers PlayerCell - R .. PlayerCell + R - 1: a lone rock is seen
// only while the open cell that draws the face toward it lies in that range.
TEST_F(ScenePass, TheViewCubeReachesRBelowAndRMinusOneAbove) {
    struct Case {
        int Look;      // index into LOOKS
        int Distance;  // rock cell this far from the eye's cell along the look
        bool Seen;
    };
    const Case cases[] = {
        {0, 2, true}, {0, 3, false}, {1, 3, true}, {1, 4, false}, {2, 2, true}, {2, 3, false},
        {3, 3, true}, {3, 4, false}, {4, 2, true}, {4, 3, false}, {5, 3, true}, {5, 4, false},
    };
    for (const Case& c : cases) {
        Fill(CELL_OPEN, FLAG_NONE);
        const Look& look = LOOKS[c.Look];
        Dungeon(EYE_CELL.X + look.DX * c.Distance, EYE_CELL.Y + look.DY * c.Distance,
                EYE_CELL.Z + look.DZ * c.Distance) = CELL_ROCK;
        App.ViewRadius = 2;
        Render(look.Yaw, look.Pitch);
        const std::string what = std::string("rock ") + std::to_string(c.Distance) + " cells toward " + look.Face;
        if (c.Seen)
            EXPECT_LT(CountPixels(CHROMA), FRAME_PIXELS) << what;
        else
            EXPECT_EQ(CountPixels(CHROMA), FRAME_PIXELS) << what;
    }
}

// Only rock inside and open cells in the outermost layer: nothing may be drawn, wherever the view
// cube lies, and no cell outside the grids is read (AddressSanitizer watches the test build).
TEST_F(ScenePass, TheGridsEdgeDrawsNothingAndReadsNothingOutside) {
    Fill(CELL_ROCK, FLAG_NONE);
    for (int a = 0; a < WORLD_SIZE; a++)
        for (int b = 0; b < WORLD_SIZE; b++)
            for (int edge : {0, WORLD_SIZE - 1}) {
                Dungeon(edge, a, b) = CELL_OPEN;
                Dungeon(a, edge, b) = CELL_OPEN;
                Dungeon(a, b, edge) = CELL_OPEN;
                Flag(edge, a, b) = FLAG_MARKER;
                Flag(a, edge, b) = FLAG_TURRET;
                Flag(a, b, edge) = FLAG_MARKER;
            }
    const struct {
        CellCoord Cell;
        int Radius, Look;
    } cases[] = {
        {{0, 100, 100}, 60, 4},   {{199, 199, 199}, 60, 5}, {{0, 0, 0}, 12, 0},
        {{1, 1, 1}, 1, 1},        {{-40, 100, 230}, 60, 4}, {{250, -5, 100}, 12, 5},
        {{100, 100, 0}, 30, 1},   {{100, 199, 100}, 30, 2},
    };
    for (const auto& c : cases) {
        App.PlayerCell = c.Cell;
        App.ViewRadius = c.Radius;
        Render(LOOKS[c.Look].Yaw, LOOKS[c.Look].Pitch);
        EXPECT_EQ(CountPixels(CHROMA), FRAME_PIXELS)
            << "from " << c.Cell.X << "," << c.Cell.Y << "," << c.Cell.Z << " toward " << LOOKS[c.Look].Face;
    }
}

TEST_F(ScenePass, F5ToF9ChangeWallsAndCeilingsButNeverFloors) {
    Dungeon(EYE_CELL.X, EYE_CELL.Y, EYE_CELL.Z) = CELL_OPEN;
    for (int k = 0; k <= VKEY_F9 - VKEY_F5; k++) {
        App.KeyState[VKEY_F5 + k] = 1;
        ASSERT_TRUE(RunCommands());
        App.KeyState[VKEY_F5 + k] = 0;
        ASSERT_EQ(App.SelectedTexture, k);
        ExpectEnclosedCell("after F" + std::to_string(5 + k));
    }
}

TEST_F(ScenePass, AfterAZoomChangeTheNewContextShowsTheSamePictures) {
    Dungeon(EYE_CELL.X, EYE_CELL.Y, EYE_CELL.Z) = CELL_OPEN;
    for (int zoom : {2, 4, 1}) {
        ASSERT_TRUE(EnsureTestWindow(zoom));
        ExpectEnclosedCell("at zoom " + std::to_string(zoom));
    }
}

}  // namespace
