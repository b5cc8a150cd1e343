// The exact GL call stream of whole frames over a view cube of eight cells, recorded in place of
// GL: what pixels cannot show, such as empty begin/end pairs and the order of the binds.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "support/recording_gl.h"
#include "support/scripted_input.h"
#include "support/turret_fixtures.h"

namespace {

// The faces as the scene pass sends them: the normal, then four times (s, t) and (x, y, z).
struct NamedFace {
    // The single token that stands for the face's nine calls, in recorded and expected streams
    // alike.
    const char* Name;
    // 3 floats of normal and 4 times 2 + 3 for the corners make 23.
    float Calls[23];
};
// The order of the corners counts, since a face is compared as one run of floats. The corners lie
// at -1 and 1, and the scale call sent before them sets the real size. No two entries are equal,
// so a face can have only one name.
const NamedFace FACES[] = {
    {"cell+z", {0, 0, 1,   0, 1, -1, -1, 1,   1, 1, 1, -1, 1,   1, 0, 1, 1, 1,   0, 0, -1, 1, 1}},
    {"cell-z", {0, 0, -1,  1, 1, -1, -1, -1,  1, 0, -1, 1, -1,  0, 0, 1, 1, -1,  0, 1, 1, -1, -1}},
    {"cell+y", {0, 1, 0,   0, 1, -1, 1, -1,   0, 0, -1, 1, 1,   1, 0, 1, 1, 1,   1, 1, 1, 1, -1}},
    {"cell-y", {0, -1, 0,  1, 1, -1, -1, -1,  0, 1, 1, -1, -1,  0, 0, 1, -1, 1,  1, 0, -1, -1, 1}},
    {"cell+x", {1, 0, 0,   0, 1, 1, -1, -1,   1, 1, 1, 1, -1,   1, 0, 1, 1, 1,   0, 0, 1, -1, 1}},
    {"cell-x", {-1, 0, 0,  0, 1, -1, -1, -1,  0, 0, -1, -1, 1,  1, 0, -1, 1, 1,  1, 1, -1, 1, -1}},
    // The spinning cube shares the cell's ±y faces and maps its ±z and ±x faces differently.
    {"cube+z", {0, 0, 1,   0, 0, -1, -1, 1,   1, 0, 1, -1, 1,   1, 1, 1, 1, 1,   0, 1, -1, 1, 1}},
    {"cube-z", {0, 0, -1,  1, 0, -1, -1, -1,  1, 1, -1, 1, -1,  0, 1, 1, 1, -1,  0, 0, 1, -1, -1}},
    {"cube+x", {1, 0, 0,   1, 0, 1, -1, -1,   1, 1, 1, 1, -1,   0, 1, 1, 1, 1,   0, 0, 1, -1, 1}},
    {"cube-x", {-1, 0, 0,  0, 0, -1, -1, -1,  1, 0, -1, -1, 1,  1, 1, -1, 1, 1,  0, 1, -1, 1, -1}},
};

// The shortest text that reads back as the same float: 0.2f shows as 0.2, while 0.2 rounded
// from double precision to a neighbouring float would not.
std::string Number(float v) {
    char text[32];
    // to_chars writes no terminating zero, so the string is built up to the end pointer that it
    // returns.
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// Joined by commas without spaces, because Split cuts the expected text at spaces.
std::string Numbers(const float* v, int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (i ? "," : "") + Number(v[i]);
    return text;
}

// Values without a name come out as decimal numbers, so an unexpected one still shows in the
// failure text. The clear mask is matched as a whole: clearing only one of the two buffers gives a
// number and not COLOUR|DEPTH.
std::string EnumName(uint32_t e) {
    switch (e) {
    case GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT: return "COLOUR|DEPTH";
    case GL_TEXTURE_2D: return "TEXTURE_2D";
    case GL_BLEND: return "BLEND";
    case GL_RGB: return "RGB";
    case GL_RGBA: return "RGBA";
    case GL_UNSIGNED_BYTE: return "UBYTE";
    default: return std::to_string(e);
    }
}

// Addresses change from run to run, so a pointer is named by the App buffer whose start it equals;
// a pointer into the middle of one counts as elsewhere.
std::string BufferName(const void* pixels) {
    if (pixels == App.ReadbackBuffer) return "ReadbackBuffer";
    if (pixels == App.FrameBuffer) return "FrameBuffer";
    return "elsewhere";
}

// One token per call; GL_TEXTURE_2D binds and GL_QUADS begins, the only ones the frame should
// make, are written short, any other target or mode in full.
std::string Token(const GlCall& c) {
    // Built up front for the viewport and the read, which use all four integers; the draw takes
    // only the first two.
    const std::string ints = std::to_string(c.I[0]) + "," + std::to_string(c.I[1]) + "," +
                             std::to_string(c.I[2]) + "," + std::to_string(c.I[3]);
    switch (c.Op) {
    case GL_OP_CLEAR: return "Clear(" + EnumName(c.E[0]) + ")";
    case GL_OP_VIEWPORT: return "Viewport(" + ints + ")";
    case GL_OP_LOAD_IDENTITY: return "Identity";
    case GL_OP_PUSH_MATRIX: return "Push";
    case GL_OP_POP_MATRIX: return "Pop";
    case GL_OP_TRANSLATE: return "T(" + Numbers(c.F, 3) + ")";
    case GL_OP_SCALE: return "S(" + Numbers(c.F, 3) + ")";
    case GL_OP_ROTATE: return "R(" + Numbers(c.F, 4) + ")";
    case GL_OP_BIND_TEXTURE:
        return c.E[0] == GL_TEXTURE_2D ? "Bind(" + std::to_string(c.E[1]) + ")"
                                       : "Bind(" + EnumName(c.E[0]) + "," + std::to_string(c.E[1]) + ")";
    case GL_OP_BEGIN: return c.E[0] == GL_QUADS ? "Begin" : "Begin(" + EnumName(c.E[0]) + ")";
    case GL_OP_END: return "End";
    case GL_OP_NORMAL: return "N(" + Numbers(c.F, 3) + ")";
    case GL_OP_TEX_COORD: return "TC(" + Numbers(c.F, 2) + ")";
    case GL_OP_VERTEX: return "V(" + Numbers(c.F, 3) + ")";
    case GL_OP_READ_PIXELS:
        return "Read(" + ints + "," + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + "," + BufferName(c.Pixels) + ")";
    case GL_OP_ENABLE: return "Enable(" + EnumName(c.E[0]) + ")";
    case GL_OP_DISABLE: return "Disable(" + EnumName(c.E[0]) + ")";
    case GL_OP_PIXEL_ZOOM: return "Zoom(" + Numbers(c.F, 2) + ")";
    case GL_OP_DRAW_PIXELS:
        return "Draw(" + std::to_string(c.I[0]) + "," + std::to_string(c.I[1]) + "," + EnumName(c.E[0]) + "," +
               EnumName(c.E[1]) + "," + BufferName(c.Pixels) + ")";
    }
    // An operation without a case above gives a token that no expected stream contains, so it
    // fails the comparison.
    return "?";
}

// The face whose nine calls start at calls[i], or null when they are not exactly one of FACES.
const char* FaceAt(const std::vector<GlCall>& calls, size_t i) {
    // A face is one normal and four pairs of texture coordinate and vertex, nine calls in all. The
    // size check comes first, so that the reads below stay inside the vector: with 10 calls and i
    // = 2 only eight are left.
    if (i + 9 > calls.size() || calls[i].Op != GL_OP_NORMAL) return nullptr;
    float sent[23];
    memcpy(sent, calls[i].F, 3 * sizeof(float));
    for (int v = 0; v < 4; v++) {
        // Corner v has its two calls at i + 1 + 2v and i + 2 + 2v, and its five floats from sent[3
        // + 5v]. For v = 3 these are calls i + 7 and i + 8, and floats 18 to 22, the last of the
        // 23.
        const GlCall& tc = calls[i + 1 + 2 * v];
        const GlCall& vertex = calls[i + 2 + 2 * v];
        if (tc.Op != GL_OP_TEX_COORD || vertex.Op != GL_OP_VERTEX) return nullptr;
        memcpy(sent + 3 + 5 * v, tc.F, 2 * sizeof(float));
        memcpy(sent + 5 + 5 * v, vertex.F, 3 * sizeof(float));
    }
    // memcmp compares bits and allows no tolerance. Even -0 in place of 0 is no match, and the
    // nine calls then appear one by one as N, TC and V tokens.
    for (const NamedFace& face : FACES)
        if (memcmp(sent, face.Calls, sizeof sent) == 0) return face.Name;
    return nullptr;
}

// A recognised face takes up nine calls and gives one token, anything else one call and one token.
// Positions in the failure text therefore count tokens, not GL calls.
std::vector<std::string> Tokens(const std::vector<GlCall>& calls) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < calls.size();) {
        if (const char* face = FaceAt(calls, i)) {
            tokens.push_back(face);
            i += 9;
        } else {
            tokens.push_back(Token(calls[i]));
            i++;
        }
    }
    return tokens;
}

// Runs of spaces count as one, so the pieces of an expected stream can be empty: "Begin  End"
// still gives two words.
std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Shows where the two streams part, with a few calls of context.
void ExpectStream(const std::vector<GlCall>& calls, const std::string& expectedText) {
    const std::vector<std::string> actual = Tokens(calls);
    const std::vector<std::string> expected = Split(expectedText);
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) at++;
    // The streams are equal only when both end here. If one is merely the start of the other, they
    // part where the shorter one ends.
    if (at == actual.size() && at == expected.size()) return;
    auto around = [at](const std::vector<std::string>& words) {
        std::string text;
        // Starts up to six tokens earlier; the test on at keeps the unsigned subtraction from
        // wrapping round near the start. A stream that has already ended at this point shows no >>
        // mark.
        for (size_t i = at > 6 ? at - 6 : 0; i < words.size() && i < at + 6; i++)
            text += (i == at ? " >>" : " ") + words[i];
        return text;
    };
    // A failure that does not stop the test, so the remaining cases still run.
    ADD_FAILURE() << "the streams part at call " << at << " of " << expected.size() << "\n  expected:" << around(expected)
                  << "\n  recorded:" << around(actual);
}

// The pieces of the expected streams.
const uint32_t NAMES[SCENE_TEXTURE_COUNT] = {11, 12, 13, 14, 15, 16};  // TextureNames in these tests
const int32_t SELECTED = 4;                                            // walls and ceilings: name 15

// Ceiling and walls share one bind but not one begin/end pair. The scale of 0.5 shrinks corners at
// -1 and 1 to a cell of edge 1. An empty argument leaves its pair in place, as a cell without such
// faces sends it.
std::string CellFaces(const std::string& floor, const std::string& ceiling, const std::string& walls) {
    return "S(0.5,0.5,0.5) Bind(13) Begin " + floor + " End Bind(15) Begin " + ceiling + " End Begin " + walls + " End";
}
// Even a cell that draws nothing sends its scale, its binds and three empty pairs.
const std::string SOLID = CellFaces("", "", "");
// An open cell with rock on all six sides.
const std::string ENCLOSED = CellFaces("cell+z", "cell-z", "cell+y cell-y cell+x cell-x");

std::string Cube(int name) {
    return "Bind(" + std::to_string(name) + ") S(0.2,0.2,0.2) R(42,1,1,1) Begin cube+z cube-z cell+y cell-y cube+x cube-x End";
}

// The eight cells from PlayerCell - 1 to PlayerCell, x fastest, then y, then z, each translated by
// its difference from the PlayerCell plus the CellOffset (0.25, 0.5, 0.75).
const char* CELL_TRANSLATIONS[8] = {
    "T(-0.75,-0.5,-0.25)", "T(0.25,-0.5,-0.25)", "T(-0.75,0.5,-0.25)", "T(0.25,0.5,-0.25)",
    "T(-0.75,-0.5,0.75)",  "T(0.25,-0.5,0.75)",  "T(-0.75,0.5,0.75)",  "T(0.25,0.5,0.75)",
};
// An index is x + 2y + 4z, counting 0 for the lower cell of an axis and 1 for the PlayerCell's: 1
// + 2 + 4 = 7. The neighbour at x - 1 is therefore 6, and the cell lower on all three axes 0.
const int EYE = 7;  // the index of the PlayerCell itself among them

// The vector must hold eight entries. An empty entry still expects the push, the translation and
// the pop, and an empty zoom leaves the two texture switches next to each other.
std::string Frame(const std::string& camera, const std::vector<std::string>& cells, const std::string& projectiles,
                  const std::string& zoom) {
    std::string text = "Clear(COLOUR|DEPTH) Identity Viewport(0,0,320,240) " + camera;
    for (int i = 0; i < 8; i++) text += " Push " + std::string(CELL_TRANSLATIONS[i]) + " " + cells[i] + " Pop";
    return text + " " + projectiles + " Identity Read(0,0,320,240,RGB,UBYTE,ReadbackBuffer) Disable(TEXTURE_2D) " + zoom +
           " Enable(TEXTURE_2D)";
}

// Returns a reference, so that a setup can assign to a cell and chain assignments.
uint8_t& Dungeon(int x, int y, int z) { return App.DungeonMap[CellIndex(x, y, z)]; }
uint8_t& Flag(int x, int y, int z) { return App.FlagMap[CellIndex(x, y, z)]; }

class FrameCalls : public ::testing::Test {
  protected:
    // The names in use before the test. Prepare replaces them with made-up numbers that no later
    // drawing should bind, so TearDown puts them back.
    uint32_t SavedNames[SCENE_TEXTURE_COUNT];
    int32_t SavedZoom;

    void SetUp() override {
        // Has to come before Prepare, which overwrites both values.
        memcpy(SavedNames, App.TextureNames, sizeof SavedNames);
        SavedZoom = App.ZoomFactor;
        Prepare();
    }

    // Rock everywhere, nothing flagged or in flight, the eye in cell (100, 100, 100).
    static void Prepare() {
        ResetAppForTest();
        memcpy(App.TextureNames, NAMES, sizeof NAMES);
        memset(App.DungeonMap, CELL_ROCK, WORLD_CELLS);
        memset(App.FlagMap, FLAG_NONE, WORLD_CELLS);
        RemoveTurretsAndShots();
        App.ViewRadius = 1;
        App.PlayerCell = {100, 100, 100};
        // Three different values, so that swapped axes show up, and all exact in binary, so that
        // sums such as 0.25 - 1 print as short text.
        App.CellOffset = {0.25f, 0.5f, 0.75f};
        App.Yaw = 30;
        App.Pitch = 80;
        App.FrameCounter = 41;
        App.SelectedTexture = SELECTED;
        App.ZoomFactor = 3;
    }

    void TearDown() override {
        memcpy(App.TextureNames, SavedNames, sizeof SavedNames);
        App.ZoomFactor = SavedZoom;
    }
};

TEST_F(FrameCalls, EachFrameSendsExactlyTheseCalls) {
    // Pitch 80 appears unchanged as the turn about x, Yaw 30 as 180 - 30 = 150 about z.
    const std::string camera = "R(80,1,0,0) R(150,0,0,1)";
    const std::vector<std::string> allRock(8, SOLID);
    // Takes the vector by value, so allRock stays as it is and calls can be nested to change
    // several cells.
    auto withCell = [](std::vector<std::string> cells, int i, const std::string& calls) {
        cells[i] = calls;
        return cells;
    };
    const std::string shot = Cube(14);  // a shot is a marker cube
    struct Case {
        const char* What;
        // Runs after Prepare, so it only has to state how its case differs from solid rock.
        std::function<void()> Setup;
        std::string Expected;
    };
    const Case cases[] = {
        {"every cell rock: empty begin/end pairs, floor texture bound first", [] {},
         Frame(camera, allRock, "", "Zoom(3,3)")},
        {"the eye's cell open among rock: floor, ceiling, then +y, -y, +x, -x",
         [] { Dungeon(100, 100, 100) = CELL_OPEN; },
         Frame(camera, withCell(allRock, EYE, ENCLOSED), "", "Zoom(3,3)")},
        {"two open cells side by side: no face between them",
         [] { Dungeon(100, 100, 100) = Dungeon(99, 100, 100) = CELL_OPEN; },
         Frame(camera,
               withCell(withCell(allRock, EYE, CellFaces("cell+z", "cell-z", "cell+y cell-y cell+x")), 6,
                        CellFaces("cell+z", "cell-z", "cell+y cell-y cell-x")),
               "", "Zoom(3,3)")},
        {"bytes other than 0 and 1: a neighbour of 2 gives no face, a cell of 2 draws none",
         [] {
             Dungeon(100, 100, 100) = CELL_OPEN;
             Dungeon(100, 100, 101) = 2;
             // This neighbour is itself one of the eight cells, index 3, and is expected to send
             // the same calls as rock. The one at z 101 lies outside them and matters only as a
             // neighbour.
             Dungeon(100, 100, 99) = 2;
         },
         Frame(camera, withCell(allRock, EYE, CellFaces("", "", "cell+y cell-y cell+x cell-x")), "", "Zoom(3,3)")},
        {"flag cubes inside the cell's matrix, on rock and open cells alike",
         [] {
             Dungeon(100, 100, 100) = CELL_OPEN;
             Flag(100, 100, 100) = FLAG_TURRET;
             Flag(99, 99, 99) = FLAG_MARKER;
             // Index 1 among the cells. It is expected to stay SOLID, so a flag that is neither
             // turret nor marker draws no cube.
             Flag(100, 99, 99) = 2;
         },
         Frame(camera, withCell(withCell(allRock, EYE, ENCLOSED + " " + Cube(16)), 0, SOLID + " " + Cube(14)), "",
               "Zoom(3,3)")},
        {"at the grid's corner only the interior cell is looked at",
         [] { App.PlayerCell = {1, 1, 1}; },
         Frame(camera, withCell(std::vector<std::string>(8, ""), EYE, SOLID), "", "Zoom(3,3)")},
        {"projectiles after the scene, in slot order, where they stood before their step",
         [] {
             // Drawn at its position less the PlayerCell plus the CellOffset: 101.5 - 100 + 0.25 =
             // 1.75, 99 - 100 + 0.5 = -0.5 and 100.25 - 100 + 0.75 = 1. It is set before slot 4
             // but expected after it, which shows that the slot decides the order.
             App.Projectiles[9] = Projectile{1, 9, 2, {101.5f, 99, 100.25f}, {0.5f, 0.5f, 0.5f}, 500, 1};
             App.Projectiles[4] = Projectile{1, 4, 2, {98, 100, 100}, {-1, 0, 0}, 41, 1};  // retired after
         },
         Frame(camera, allRock, "Push T(-1.75,0.5,0.75) " + shot + " Pop Push T(1.75,-0.5,1) " + shot + " Pop",
               "Zoom(3,3)")},
        {"a shot fired in this frame is drawn at its turret's cell",
         [] {
             App.TurretFireEnabled = 1;
             // Gives the translation 101 - 100 + 0.25 = 1.25, then 0.5, then 99 - 100 + 0.75 =
             // -0.25. The cells drawn reach only to x 100, so the turret's own cell is not among
             // them and the shot is the only cube.
             PlaceTurret(1, 101, 100, 99);
             SeedForAShot();
         },
         Frame(camera, allRock, "Push T(1.25,0.5,-0.25) " + shot + " Pop", "Zoom(3,3)")},
        {"left button held: the cursor's angles, and the cells placed before the flight",
         [] {
             // The turns are no longer the 80 and 150 that Prepare's angles give, so the cursor
             // counts in this same frame. The cell translations still use the CellOffset that
             // Prepare set.
             Scripted.KeyDown[VKEY_LBUTTON] = true;
             App.MouseX = 480;
             App.MouseY = 360;
         },
         Frame("R(90,1,0,0) R(-160,0,0,1)", allRock, "", "Zoom(3,3)")},
        {"a ZoomFactor outside 1 to 4 makes no zoom call", [] { App.ZoomFactor = 0; },
         Frame(camera, allRock, "", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from the same state, so no cell, projectile or key of the one before
        // remains.
        Prepare();
        c.Setup();
        // Created after the setup and anew for each case, so Calls holds this one frame.
        GlRecording recording;
        EXPECT_EQ(RenderFrame(), 1);
        ExpectStream(recording.Calls, c.Expected);
    }
}

// The switches are undone before the end: texturing is on again and blending off. The scene's
// stream relies on this, as it has no enable call before its first faces.
TEST_F(FrameCalls, PresentingDrawsTheFrameBufferUntexturedAndBlended) {
    GlRecording recording;
    PresentFrame();
    ExpectStream(recording.Calls,
                 "Disable(TEXTURE_2D) Enable(BLEND) Draw(320,240,RGBA,UBYTE,FrameBuffer) Disable(BLEND) "
                 "Enable(TEXTURE_2D)");
}

}  // namespace
