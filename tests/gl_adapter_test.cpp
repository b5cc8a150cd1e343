// The browser build's GL adapter, compiled natively in front of desktop GL (Mesa): the same
// pictures drawn straight to GL and through the adapter's batches, its pixel transfers against
// GL's own glReadPixels and glDrawPixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/window.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "render/scene_pass.h"
#include "support/gl_sequence.h"
#include "support/gl_window.h"
#include "support/recording_gl.h"
#include "world/generator.h"
#include "world/world.h"

namespace {

const GlTable DIRECT_GL = SystemGlTable();
const GlTable ADAPTED_GL = AdapterGlTable();

constexpr int TEST_TEXTURES = SCENE_TEXTURE_COUNT;
constexpr int TEXELS = 16;

// Textures of 16 x 16 texels, every texel its own colour, so a texel taken for its neighbour
// shows in the picture.
struct TestTextures {
    GLuint Names[TEST_TEXTURES];
    TestTextures() {
        glGenTextures(TEST_TEXTURES, Names);
        std::vector<uint8_t> texels(TEXELS * TEXELS * 3);
        for (int k = 0; k < TEST_TEXTURES; k++) {
            for (int i = 0; i < TEXELS * TEXELS; i++) {
                texels[i * 3] = static_cast<uint8_t>(40 * k + (i % TEXELS) * 13);
                texels[i * 3 + 1] = static_cast<uint8_t>((i / TEXELS) * 15);
                texels[i * 3 + 2] = static_cast<uint8_t>(200 - 30 * k + (i % 3) * 17);
            }
            glBindTexture(GL_TEXTURE_2D, Names[k]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TEXELS, TEXELS, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        }
    }
    ~TestTextures() { glDeleteTextures(TEST_TEXTURES, Names); }
};

// The GL state of a frame, given to GL and to the adapter alike; GL's model-view is the identity
// under the adapter.
void StartFrame() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    AdapterMatrixMode(GL_MODELVIEW);
    AdapterLoadIdentity();
    AdapterEnable(GL_TEXTURE_2D);
    AdapterEnable(GL_DEPTH_TEST);
    AdapterColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    AdapterViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    AdapterClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

typedef std::vector<uint8_t> Picture;  // 320 x 240 RGB, bottom row first

// One frame's picture, drawn with the GL table set to `table`.
template <typename Scene>
Picture Draw(const GlTable& table, Scene scene) {
    StartFrame();
    Gl = table;
    scene();
    Picture picture(FRAME_WIDTH * FRAME_HEIGHT * 3);
    Gl.ReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
    Gl = DIRECT_GL;
    return picture;
}

bool SamePixel(const Picture& a, int i, const Picture& b, int j) { return memcmp(&a[i * 3], &b[j * 3], 3) == 0; }

int CountDiffering(const Picture& a, const Picture& b) {
    int differing = 0;
    for (int i = 0; i < FRAME_WIDTH * FRAME_HEIGHT; i++) differing += SamePixel(a, i, b, i) ? 0 : 1;
    return differing;
}

// A pixel that differs lies on an edge between texels (or faces): its colour is one that the
// other picture shows right beside it.
int CountDifferingOffEdges(const Picture& adapted, const Picture& direct) {
    int offEdges = 0;
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        for (int x = 0; x < FRAME_WIDTH; x++) {
            const int i = y * FRAME_WIDTH + x;
            if (SamePixel(adapted, i, direct, i)) continue;
            bool beside = false;
            for (int dy = -1; dy <= 1 && !beside; dy++) {
                for (int dx = -1; dx <= 1 && !beside; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= FRAME_WIDTH || ny >= FRAME_HEIGHT) continue;
                    beside = SamePixel(adapted, i, direct, ny * FRAME_WIDTH + nx);
                }
            }
            offEdges += beside ? 0 : 1;
        }
    }
    return offEdges;
}

int CountCovered(const Picture& picture) {
    int covered = 0;
    for (int i = 0; i < FRAME_WIDTH * FRAME_HEIGHT; i++) {
        const uint8_t* p = &picture[i * 3];
        covered += (p[0] == CHROMA_KEY_RED && p[1] == CHROMA_KEY_GREEN && p[2] == CHROMA_KEY_BLUE) ? 0 : 1;
    }
    return covered;
}

// Faces turned toward the eye, some in front of others, in textures that alternate so the
// adapter's batches draw them in another order than they were sent.
struct FacingQuad {
    int Texture;
    float X, Y, Distance, Scale, Turn;  // Turn: degrees about the line of sight
};
const FacingQuad FACING_QUADS[] = {
    {0, -1.5f, -1.0f, 8.0f, 1.0f, 0.0f},   {1, 0.5f, 0.75f, 6.0f, 0.5f, 90.0f}, {0, 1.25f, -0.5f, 4.0f, 0.25f, 0.0f},
    {2, 0.0f, 0.0f, 8.0f, 1.0f, 180.0f},   {1, -0.5f, 1.5f, 6.0f, 0.5f, 270.0f}, {3, 2.0f, 1.0f, 8.0f, 1.0f, 0.0f},
    {2, -0.75f, -0.5f, 4.0f, 0.5f, 90.0f}, {4, 0.25f, -1.25f, 6.0f, 0.25f, 0.0f}, {5, -2.5f, 2.0f, 8.0f, 0.5f, 0.0f},
};

// The face toward the eye: (s, t) -> (x, y, z).
const float FACING_CORNERS[4][5] = {{0, 0, -1, -1, 0}, {1, 0, 1, -1, 0}, {1, 1, 1, 1, 0}, {0, 1, -1, 1, 0}};

void DrawFacingQuads(const TestTextures& textures, float pitch, float yaw) {
    Gl.Rotatef(pitch, 1.0f, 0.0f, 0.0f);
    Gl.Rotatef(yaw, 0.0f, 1.0f, 0.0f);
    for (const FacingQuad& quad : FACING_QUADS) {
        Gl.PushMatrix();
        Gl.Translatef(quad.X, quad.Y, -quad.Distance);
        Gl.Scalef(quad.Scale, quad.Scale, quad.Scale);
        Gl.Rotatef(quad.Turn, 0.0f, 0.0f, 1.0f);
        Gl.BindTexture(GL_TEXTURE_2D, textures.Names[quad.Texture]);
        Gl.Begin(GL_QUADS);
        Gl.Normal3f(0.0f, 0.0f, 1.0f);
        for (const auto& corner : FACING_CORNERS) {
            Gl.TexCoord2f(corner[0], corner[1]);
            Gl.Vertex3f(corner[2], corner[3], corner[4]);
        }
        Gl.End();
        Gl.PopMatrix();
    }
}

class GlAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAppForTest();
        ASSERT_TRUE(OpenWindow(1));
    }

    // Every window of the tests has a context of its own.
    static bool OpenWindow(int zoom) {
        const bool opened = EnsureTestWindow(zoom);
        AdapterStartContext();
        return opened;
    }
};

TEST_F(GlAdapter, FacesSeenHeadOnEqualTheDirectPicture) {
    TestTextures textures;
    auto scene = [&] { DrawFacingQuads(textures, 0.0f, 0.0f); };
    const Picture direct = Draw(DIRECT_GL, scene);
    const Picture adapted = Draw(ADAPTED_GL, scene);
    ASSERT_GT(CountCovered(direct), FRAME_WIDTH * FRAME_HEIGHT / 10);
    EXPECT_EQ(CountDiffering(adapted, direct), 0);
}

TEST_F(GlAdapter, AngledFacesDifferOnlyInAFewTexelEdgePixels) {
    TestTextures textures;
    const struct {
        float Pitch, Yaw;
    } views[] = {{30.0f, 20.0f}, {-25.0f, 40.0f}, {10.0f, -35.0f}};
    for (const auto& view : views) {
        auto scene = [&] { DrawFacingQuads(textures, view.Pitch, view.Yaw); };
        const Picture direct = Draw(DIRECT_GL, scene);
        const Picture adapted = Draw(ADAPTED_GL, scene);
        const int covered = CountCovered(direct);
        ASSERT_GT(covered, 2000) << view.Pitch << "/" << view.Yaw;
        EXPECT_LE(CountDiffering(adapted, direct), covered / 100) << view.Pitch << "/" << view.Yaw;
        EXPECT_EQ(CountDifferingOffEdges(adapted, direct), 0) << view.Pitch << "/" << view.Yaw;
    }
}

// Primitives other than quads go to GL unbatched, under the adapter's model-view matrix and with
// the texture coordinate set before glBegin.
TEST_F(GlAdapter, OtherPrimitivesPassThroughUnderTheSameMatrix) {
    TestTextures textures;
    auto scene = [&] {
        Gl.Translatef(0.5f, -0.25f, -4.0f);
        Gl.Scalef(0.5f, 0.5f, 0.5f);
        Gl.BindTexture(GL_TEXTURE_2D, textures.Names[3]);
        Gl.TexCoord2f(0.25f, 0.75f);
        Gl.Begin(GL_TRIANGLES);
        Gl.Vertex3f(-1.0f, -1.0f, 0.0f);
        Gl.TexCoord2f(1.0f, 0.0f);
        Gl.Vertex3f(1.0f, -1.0f, 0.0f);
        Gl.TexCoord2f(0.5f, 1.0f);
        Gl.Vertex3f(0.0f, 1.0f, 0.0f);
        Gl.End();
    };
    const Picture direct = Draw(DIRECT_GL, scene);
    ASSERT_GT(CountCovered(direct), 1000);
    EXPECT_EQ(CountDiffering(Draw(ADAPTED_GL, scene), direct), 0);
}

// The dungeon's own scene stream: the start view looks straight at the start cell's ceiling;
// the other views look across floors, walls and marker cubes.
TEST_F(GlAdapter, DungeonViewsMatchTheDirectPicture) {
    TestTextures textures;
    RegenerateWorld(0);
    memcpy(App.TextureNames, textures.Names, sizeof App.TextureNames);
    auto scene = [] { ScenePass(); };
    App.Yaw = 0.0f;
    App.Pitch = 0.0f;
    EXPECT_EQ(CountDiffering(Draw(ADAPTED_GL, scene), Draw(DIRECT_GL, scene)), 0) << "start view";
    const struct {
        float Yaw, Pitch;
    } views[] = {{420.0f, 156.0f}, {84.0f, 74.0f}, {200.0f, 100.0f}};
    for (const auto& view : views) {
        App.Yaw = view.Yaw;
        App.Pitch = view.Pitch;
        const Picture direct = Draw(DIRECT_GL, scene);
        const Picture adapted = Draw(ADAPTED_GL, scene);
        EXPECT_LE(CountDiffering(adapted, direct), CountCovered(direct) / 100) << view.Yaw << "/" << view.Pitch;
        EXPECT_EQ(CountDifferingOffEdges(adapted, direct), 0) << view.Yaw << "/" << view.Pitch;
    }
}

// Differing pixels that touch another differing pixel: a texel taken for its neighbour shows as
// a lone pixel, a misplaced face as a run of them.
int CountDifferingInClumps(const Picture& a, const Picture& b) {
    auto differs = [&](int x, int y) {
        const int i = y * FRAME_WIDTH + x;
        return x >= 0 && y >= 0 && x < FRAME_WIDTH && y < FRAME_HEIGHT && !SamePixel(a, i, b, i);
    };
    int clumped = 0;
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        for (int x = 0; x < FRAME_WIDTH; x++) {
            if (!differs(x, y)) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) touches = touches || ((dx || dy) && differs(x + dx, y + dy));
            clumped += touches ? 1 : 0;
        }
    }
    return clumped;
}

// The calls of the scene as a frame makes them: cells, flag cubes and shots.
void SceneWithShots() {
    ScenePass();
    for (int32_t k = 1; k < MAX_PROJECTILES; k++) {
        if (App.Projectiles[k].InUse) DrawProjectile(App.Projectiles[k].Position);
    }
}

// The scene as a frame draws it, cells, flag cubes and shots, drawn with the GL table set to
// `table`: straight to GL, or through the layer, which takes over the context's state as the
// direct frames left it.
Picture DrawScene(const GlTable& table) {
    Gl = table;
    if (table.Clear == AdapterClear) AdapterTakeOver();
    Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Gl.LoadIdentity();
    Gl.Viewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    SceneWithShots();
    Gl.LoadIdentity();
    Picture picture(FRAME_WIDTH * FRAME_HEIGHT * 3);
    Gl.ReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
    Gl = DIRECT_GL;
    return picture;
}

// The layer's table with one entry swapped for one that counts the corners and hands them on:
// the layer's own loop of the cells is not its then, and each of the core's calls goes through
// the table.
int32_t CountedCorners = 0;
void APIENTRY CountCorner(GLfloat x, GLfloat y, GLfloat z) {
    CountedCorners++;
    AdapterVertex3f(x, y, z);
}
GlTable AdaptedWithCornersCounted() {
    GlTable table = ADAPTED_GL;
    table.Vertex3f = CountCorner;
    return table;
}

// The corners that the frame gives the table.
int32_t CornersOfScene() {
    GlRecording recording;
    SceneWithShots();
    int32_t corners = 0;
    for (const GlCall& call : recording.Calls) corners += call.Op == GlOp::Vertex3f ? 1 : 0;
    return corners;
}

enum Match {
    SAME,         // pixel for pixel
    TEXEL_EDGES,  // at most 0.05 % of the pixels differ, each alone and at a texel edge
};

// Views of both worlds at three view radii, at the world's edges and looking straight up and
// down, with flag cubes and shots in view.
TEST_F(GlAdapter, FramesThroughTheLayerMatchTheDirectOnes) {
    TestTextures textures;
    struct View {
        const char* What;
        int32_t World, Radius;
        CellCoord Cell;
        float Yaw, Pitch;
        int32_t Spin;  // FrameCounter: the flag cubes' and shots' turn in degrees
        bool Shots;
        Match Expected;
    };
    const View views[] = {
        {"world 0, the start view", 0, 12, {100, 100, 100}, 0, 0, 0, false, SAME},
        {"world 0, R=1, straight down", 0, 1, {100, 100, 100}, 90, 0, 0, false, SAME},
        {"world 0, R=30, straight down", 0, 30, {100, 100, 100}, 0, 0, 0, false, SAME},
        {"world 0, R=12, straight up", 0, 12, {100, 100, 100}, 0, 180, 0, false, TEXEL_EDGES},
        {"world 1, R=30, straight up", 1, 30, {100, 100, 100}, 270, 180, 0, false, SAME},
        {"world 0, R=12, across floors and walls", 0, 12, {100, 100, 100}, 420, 156, 41, true, SAME},
        {"world 0, R=30, level", 0, 30, {100, 100, 100}, 84, 90, 41, true, SAME},
        {"world 1, R=12, the start cell", 1, 12, {100, 100, 100}, 200, 100, 41, true, SAME},
        {"world 1, R=30, looking down a slope", 1, 30, {100, 100, 100}, 33, 60, 17, true, SAME},
        {"world 0, R=12, at the corner cell (1, 1, 1)", 0, 12, {1, 1, 1}, 225, 125, 41, true, SAME},
        {"world 1, R=30, at the far corner (198, 198, 198)", 1, 30, {198, 198, 198}, 45, 55, 41, true, SAME},
        {"world 0, R=12, on the y = 0 side, straight down", 0, 12, {100, 1, 100}, 0, 0, 0, false, TEXEL_EDGES},
        {"world 0, R=12, at the corner cell (1, 1, 1), straight up", 0, 12, {1, 1, 1}, 0, 180, 0, false, SAME},
    };
    int32_t world = -1;
    for (const View& view : views) {
        SCOPED_TRACE(view.What);
        if (view.World != world) {
            RegenerateWorld(view.World);
            world = view.World;
        }
        memcpy(App.TextureNames, textures.Names, sizeof App.TextureNames);
        ResetProjectiles();
        App.ViewRadius = view.Radius;
        App.PlayerCell = view.Cell;
        App.Yaw = view.Yaw;
        App.Pitch = view.Pitch;
        App.FrameCounter = view.Spin;
        if (view.Shots) {
            // Around the eye, inside its own cell, so that some are in front of it whichever way it looks.
            const float offsets[][3] = {{0.3f, 0.1f, 0.35f}, {-0.3f, 0.25f, -0.35f}, {0.1f, -0.35f, 0.3f}, {-0.2f, 0.35f, 0.3f}};
            int32_t slot = 1;
            for (const auto& o : offsets) {
                const Vec3 at = {view.Cell.X + o[0], view.Cell.Y + o[1], view.Cell.Z + o[2]};
                App.Projectiles[slot] = Projectile{1, slot, 2, at, {0, 0, 0}, 1000, 1};
                slot++;
            }
        }
        const Picture direct = DrawScene(DIRECT_GL);
        const Picture layered = DrawScene(ADAPTED_GL);
        // Quads rejected before their corners are transformed are only ones that the layer's
        // own test of their corners leaves out: the frame is the same byte for byte.
        AdapterRejectEarly(false);
        const Picture everyCornerTransformed = DrawScene(ADAPTED_GL);
        AdapterRejectEarly(true);
        EXPECT_TRUE(layered == everyCornerTransformed) << "early rejection changed the frame";
        // The layer's loop of the cells with its entry points called directly makes the calls
        // that the core makes through the table.
        CountedCorners = 0;
        const Picture callByCall = DrawScene(AdaptedWithCornersCounted());
        EXPECT_TRUE(layered == callByCall) << "the layer's own loop of the cells changed the frame";
        EXPECT_EQ(CountedCorners, CornersOfScene()) << "a swapped entry of the layer's table missed corners";
        const int differing = CountDiffering(layered, direct);
        ASSERT_GT(CountCovered(direct), FRAME_WIDTH * FRAME_HEIGHT / 10);
        if (view.Expected == SAME) {
            EXPECT_EQ(differing, 0);
        } else {
            EXPECT_LE(differing, FRAME_WIDTH * FRAME_HEIGHT / 2000);  // 0.05 %
            EXPECT_EQ(CountDifferingOffEdges(layered, direct), 0);
            EXPECT_EQ(CountDifferingInClumps(layered, direct), 0);
        }
    }
    ResetProjectiles();
}

// The Linux program built to draw straight to GL opens its windows with the system's table: the
// layer then must not start on the new context (reading its state and loading its model-view
// matrix, calls that the window's set-up does not make). The layer's own model-view stack shows
// whether it started.
TEST_F(GlAdapter, AWindowOfTheDirectProgramLeavesTheLayerAlone) {
    AdapterPushMatrix();
    Gl = DIRECT_GL;
    CloseRenderWindow();
    ASSERT_TRUE(OpenZoomedWindow(1));
    GLint depth = 0;
    AdapterGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
    Gl = ADAPTED_GL;
    CloseRenderWindow();
    ASSERT_TRUE(OpenZoomedWindow(1));  // through the layer, which starts on the new context
    AdapterGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    Gl = DIRECT_GL;
}

// A picture in which no two neighbouring pixels are alike, filling the 960 x 720 window.
std::vector<uint8_t> NoisePicture(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    uint32_t state = 24;
    for (size_t i = 0; i < rgba.size(); i++) {
        state = state * 1664525u + 1013904223u;
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(state >> 24);
    }
    return rgba;
}

// GL_RGB reads repacked from RGBA: every byte as GL itself packs it, the row padding of the
// pack alignment left alone, reads wider than one strip included.
TEST_F(GlAdapter, ReadBackRepacksEveryByteAsGlDoes) {
    ASSERT_TRUE(OpenWindow(3));
    AdapterTransfersAsInTheBrowser(true);
    const std::vector<uint8_t> noise = NoisePicture(960, 720);
    StartFrame();
    AdapterDisable(GL_TEXTURE_2D);
    AdapterDisable(GL_DEPTH_TEST);
    glDrawPixels(960, 720, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    const struct {
        int X, Y, Width, Height, Alignment;
    } reads[] = {
        {0, 0, 320, 240, 4}, {3, 5, 317, 101, 4}, {3, 5, 317, 101, 1}, {1, 0, 319, 240, 8},
        {7, 9, 301, 77, 2},  {0, 0, 960, 720, 4}, {1, 1, 959, 719, 8},
    };
    for (const auto& read : reads) {
        const size_t stride = (static_cast<size_t>(read.Width) * 3 + read.Alignment - 1) / read.Alignment * read.Alignment;
        std::vector<uint8_t> direct(stride * read.Height + 16, 0xA5);
        std::vector<uint8_t> adapted(direct);
        AdapterPixelStorei(GL_PACK_ALIGNMENT, read.Alignment);
        glReadPixels(read.X, read.Y, read.Width, read.Height, GL_RGB, GL_UNSIGNED_BYTE, direct.data());
        AdapterReadPixels(read.X, read.Y, read.Width, read.Height, GL_RGB, GL_UNSIGNED_BYTE, adapted.data());
        AdapterPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(adapted, direct) << read.Width << "x" << read.Height << " at alignment " << read.Alignment;
    }
    AdapterTransfersAsInTheBrowser(false);
    AdapterEnable(GL_TEXTURE_2D);
    AdapterEnable(GL_DEPTH_TEST);
}

// glDrawPixels at the pixel zoom, as the frame's presentation uses it: the picture from a
// texture on one quad equals GL's own pixel rectangle, block for block.
TEST_F(GlAdapter, DrawPixelsAtEachZoomEqualsGlsOwn) {
    const std::vector<uint8_t> frame = NoisePicture(FRAME_WIDTH, FRAME_HEIGHT);
    AdapterTransfersAsInTheBrowser(true);
    for (int zoom = 1; zoom <= 4; zoom++) {
        ASSERT_TRUE(OpenWindow(zoom));
        const int width = FRAME_WIDTH * zoom, height = FRAME_HEIGHT * zoom;
        std::vector<uint8_t> direct(static_cast<size_t>(width) * height * 3);
        std::vector<uint8_t> adapted(direct.size());
        StartFrame();
        for (int path = 0; path < 2; path++) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            AdapterDisable(GL_TEXTURE_2D);
            AdapterEnable(GL_BLEND);
            if (path == 0) {
                glPixelZoom(static_cast<float>(zoom), static_cast<float>(zoom));
                glDrawPixels(FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            } else {
                AdapterPixelZoom(static_cast<float>(zoom), static_cast<float>(zoom));
                AdapterDrawPixels(FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            }
            AdapterDisable(GL_BLEND);
            AdapterEnable(GL_TEXTURE_2D);
            glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, path == 0 ? direct.data() : adapted.data());
        }
        glPixelZoom(1.0f, 1.0f);
        AdapterPixelZoom(1.0f, 1.0f);
        EXPECT_EQ(adapted, direct) << "zoom " << zoom;
    }
    AdapterTransfersAsInTheBrowser(false);
    ASSERT_TRUE(OpenWindow(1));
}

}  // namespace

// ---- The smallest sequences that the layer's fuzzer found, one for each kind of fault: each run
// straight to GL and through the layer on fresh contexts, and compared on every glGetError,
// answer and read-back, and the window's colour and depth.
namespace {

std::vector<SequenceCall> Frame(std::vector<SequenceCall> calls) {
    std::vector<SequenceCall> s = {Call(GlOp::Viewport, {0, 0, FRAME_WIDTH, FRAME_HEIGHT}),
                                   Call(GlOp::MatrixMode, {GL_PROJECTION}),
                                   Call(GlOp::Perspective, {45, 4.0 / 3.0, 0.1, 100}),
                                   Call(GlOp::MatrixMode, {GL_MODELVIEW})};
    s.insert(s.end(), calls.begin(), calls.end());
    return s;
}

// One quad facing the eye at distance z, texture coordinates (0, 0) … (1, 1).
std::vector<SequenceCall> Quad(double x, double y, double z, double size) {
    return {Call(GlOp::Begin, {GL_QUADS}),
            Call(GlOp::TexCoord2f, {0, 0}), Call(GlOp::Vertex3f, {x - size, y - size, z}),
            Call(GlOp::TexCoord2f, {1, 0}), Call(GlOp::Vertex3f, {x + size, y - size, z}),
            Call(GlOp::TexCoord2f, {1, 1}), Call(GlOp::Vertex3f, {x + size, y + size, z}),
            Call(GlOp::TexCoord2f, {0, 1}), Call(GlOp::Vertex3f, {x - size, y + size, z}),
            Call(GlOp::End)};
}

std::vector<SequenceCall> Join(std::initializer_list<std::vector<SequenceCall>> parts) {
    std::vector<SequenceCall> s;
    for (const auto& part : parts) s.insert(s.end(), part.begin(), part.end());
    return s;
}

// Two textures of 4 x 4 texels, names 1 and 2, of other colours: the same noise read as RGB and
// as RGBA.
std::vector<SequenceCall> TwoTextures() {
    std::vector<SequenceCall> s = {Call(GlOp::GenTextures, {2})};
    for (double name : {1.0, 2.0}) {
        const double format = name == 1.0 ? GL_RGB : GL_RGBA;
        s.push_back(Call(GlOp::BindTexture, {GL_TEXTURE_2D, name}));
        s.push_back(Call(GlOp::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}));
        s.push_back(Call(GlOp::TexImage2D, {GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, format, GL_UNSIGNED_BYTE}));
    }
    return s;
}

}  // namespace

TEST_F(GlAdapter, SmallestFaultsOfTheFuzzerGiveWhatGlGives) {
    const struct {
        const char* What;
        std::vector<SequenceCall> Calls;
    } cases[] = {
        {"1. a read-back under a pack row length (past the strip's end)",
         Frame({Call(GlOp::PixelStorei, {GL_PACK_ROW_LENGTH, 330}),
                Call(GlOp::ReadPixels, {0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE})})},
        {"1. a read-back after skipped rows, and after an alignment that GL refuses",
         Frame({Call(GlOp::ClearColor, {0.25, 0.5, 0.75, 1}), Call(GlOp::Clear, {GL_COLOR_BUFFER_BIT}),
                Call(GlOp::PixelStorei, {GL_PACK_SKIP_ROWS, 2}),
                Call(GlOp::ReadPixels, {0, 0, 17, 9, GL_RGB, GL_UNSIGNED_BYTE}),
                Call(GlOp::PixelStorei, {GL_PACK_SKIP_ROWS, 0}), Call(GlOp::PixelStorei, {GL_PACK_ALIGNMENT, 3}),
                Call(GlOp::ReadPixels, {0, 0, 17, 9, GL_RGB, GL_UNSIGNED_BYTE})})},
        {"2. GL_POINTS, and the read-back after it",
         Frame({Call(GlOp::Begin, {GL_POINTS}), Call(GlOp::Vertex3f, {0, 0, -2}), Call(GlOp::End),
                Call(GlOp::ReadPixels, {150, 110, 20, 20, GL_RGB, GL_UNSIGNED_BYTE})})},
        {"3. a colour for each corner of a quad, and a textured quad before it",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D})}, Quad(-1, -1, -4, 0.5),
                     {Call(GlOp::Begin, {GL_QUADS}), Call(GlOp::Color4f, {1, 0, 0, 1}),
                      Call(GlOp::TexCoord2f, {0, 0}), Call(GlOp::Vertex3f, {-1, -1, -3}),
                      Call(GlOp::Color4f, {0, 1, 0, 1}), Call(GlOp::TexCoord2f, {1, 0}), Call(GlOp::Vertex3f, {1, -1, -3}),
                      Call(GlOp::Color4f, {0, 0, 1, 1}), Call(GlOp::TexCoord2f, {1, 1}), Call(GlOp::Vertex3f, {1, 1, -3}),
                      Call(GlOp::Color4f, {1, 1, 1, 1}), Call(GlOp::TexCoord2f, {0, 1}), Call(GlOp::Vertex3f, {-1, 1, -3}),
                      Call(GlOp::End)}}))},
        {"4. gluPerspective in the model-view mode",
         Join({{Call(GlOp::Perspective, {45, 4.0 / 3.0, 0.1, 100})}, Quad(0, 0, -3, 1)})},
        {"4. fog", Frame(Join({{Call(GlOp::Enable, {GL_FOG}), Call(GlOp::Color4f, {1, 0, 0, 1})}, Quad(0, 0, -3, 1)}))},
        {"4. texture generation",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D}), Call(GlOp::Enable, {GL_TEXTURE_GEN_S})},
                     Quad(0, 0, -3, 1)}))},
        {"4. the texture matrix under glDrawPixels",
         {Call(GlOp::MatrixMode, {GL_TEXTURE}), Call(GlOp::Translatef, {0.5, 0, 0}),
          Call(GlOp::DrawPixels, {64, 32, GL_RGB, GL_UNSIGNED_BYTE})}},
        {"5. glDrawPixels writes depth, draws GL_LUMINANCE, at a fractional zoom",
         {Call(GlOp::Enable, {GL_DEPTH_TEST}), Call(GlOp::DrawPixels, {16, 16, GL_RGBA, GL_UNSIGNED_BYTE}),
          Call(GlOp::PixelZoom, {1.5, -1}), Call(GlOp::DrawPixels, {16, 16, GL_LUMINANCE, GL_UNSIGNED_BYTE})}},
        {"5. glDrawPixels, then a texture name (the browser's way takes a name: see the header)",
         {Call(GlOp::DrawPixels, {16, 16, GL_RGBA, GL_UNSIGNED_BYTE}), Call(GlOp::GenTextures, {1})}},
        {"6. queries of the model-view stack and the texture coordinate",
         {Call(GlOp::PushMatrix), Call(GlOp::Translatef, {1, 2, 3}), Call(GlOp::GetIntegerv, {GL_MODELVIEW_STACK_DEPTH}),
          Call(GlOp::GetIntegerv, {GL_MODELVIEW_MATRIX}), Call(GlOp::TexCoord2f, {3, 4}),
          Call(GlOp::GetIntegerv, {GL_CURRENT_TEXTURE_COORDS}), Call(GlOp::Hint, {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}),
          Call(GlOp::GetIntegerv, {GL_PERSPECTIVE_CORRECTION_HINT})}},
        {"7. stack underflow, and a call refused inside glBegin",
         {Call(GlOp::PopMatrix), Call(GlOp::Begin, {GL_QUADS}), Call(GlOp::Translatef, {1, 0, 0}), Call(GlOp::End)}},
        {"7. an unknown matrix mode",
         Frame(Join({{Call(GlOp::MatrixMode, {0x1234}), Call(GlOp::Translatef, {0.5, 0, 0})}, Quad(0, 0, -3, 1)}))},
        {"8. textures A, B, A with the depth test off",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D}), Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})},
                     Quad(0, 0, -3, 1), {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 2})}, Quad(0.5, 0, -3, 1),
                     {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})}, Quad(1, 0, -3, 1)}))},
        {"8. textures A, B, A blended over each other in one plane",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D}), Call(GlOp::Enable, {GL_DEPTH_TEST}),
                                     Call(GlOp::DepthFunc, {GL_LEQUAL}), Call(GlOp::Enable, {GL_BLEND}),
                                     Call(GlOp::BlendFunc, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
                                     Call(GlOp::Color4f, {1, 1, 1, 0.25}), Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})},
                     Quad(0, 0, -3, 1), {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 2})}, Quad(0, 0, -3, 1),
                     {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})}, Quad(0, 0, -3, 1)}))},
        {"8. textures A, B, A, the last two at one depth, under GL_LEQUAL (the last one wins)",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D}), Call(GlOp::Enable, {GL_DEPTH_TEST}),
                                     Call(GlOp::DepthFunc, {GL_LEQUAL}), Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})},
                     Quad(-1.5, 0, -3, 0.5), {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 2})}, Quad(0.5, 0, -3, 1),
                     {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})}, Quad(0.5, 0.5, -3, 1)}))},
        {"8. textures A, B, A, the last two at one depth, under GL_LESS (the first one wins)",
         Frame(Join({TwoTextures(), {Call(GlOp::Enable, {GL_TEXTURE_2D}), Call(GlOp::Enable, {GL_DEPTH_TEST}),
                                     Call(GlOp::DepthFunc, {GL_LESS}), Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})},
                     Quad(-1.5, 0, -3, 0.5), {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 2})}, Quad(0.5, 0, -3, 1),
                     {Call(GlOp::BindTexture, {GL_TEXTURE_2D, 1})}, Quad(0.5, 0.5, -3, 1)}))},
    };
    // Also with the pixel transfers made as the browser program makes them.
    for (bool inTheBrowser : {false, true}) {
        AdapterTransfersAsInTheBrowser(inTheBrowser);
        for (const auto& c : cases) {
            if (inTheBrowser && strstr(c.What, "the browser's way takes a name")) continue;
            SCOPED_TRACE(std::string(c.What) + (inTheBrowser ? ", pixel transfers as in the browser" : ""));
            const Outcome direct = RunSequence(c.Calls, false);
            const Outcome layered = RunSequence(c.Calls, true);
            ASSERT_FALSE(direct.Colour.empty());
            EXPECT_EQ(CompareOutcomes(direct, layered), "") << SequenceText(c.Calls);
        }
    }
    AdapterTransfersAsInTheBrowser(false);
}
