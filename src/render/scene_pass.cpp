// The voxel scene pass: every face is sent vertex by vertex, every frame, with no meshes, display
// lists or vertex arrays. The faces are tables, laid out to compare with a picture of a cube.
#include "render/scene_pass.h"

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "render/gl_sink.h"

namespace {

struct FaceVertex {
    float S, T;     // texture coordinate
    float X, Y, Z;  // vertex, on the cube of half-edge 1
};

struct QuadFace {
    float NX, NY, NZ;  // normal, sent once before the four vertices
    FaceVertex Vertex[4];
};

struct CellFace {
    int32_t NeighbourStep;  // added to the cell's DungeonMap index, gives the neighbour across this face
    QuadFace Quad;
};

// The faces of an open cell, in drawing order: floor, ceiling, then the four walls.
// Each vertex reads (s, t) -> (x, y, z).
constexpr CellFace CELL_FACES[6] = {
    //               normal       vertex 1               vertex 2              vertex 3              vertex 4
    {+PLANE_SIZE, { 0,  0,  1, {{0, 1, -1, -1,  1}, {1, 1,  1, -1,  1}, {1, 0,  1,  1,  1}, {0, 0, -1,  1,  1}}}},  // +z floor
    {-PLANE_SIZE, { 0,  0, -1, {{1, 1, -1, -1, -1}, {1, 0, -1,  1, -1}, {0, 0,  1,  1, -1}, {0, 1,  1, -1, -1}}}},  // -z ceiling
    {+WORLD_SIZE, { 0,  1,  0, {{0, 1, -1,  1, -1}, {0, 0, -1,  1,  1}, {1, 0,  1,  1,  1}, {1, 1,  1,  1, -1}}}},  // +y
    {-WORLD_SIZE, { 0, -1,  0, {{1, 1, -1, -1, -1}, {0, 1,  1, -1, -1}, {0, 0,  1, -1,  1}, {1, 0, -1, -1,  1}}}},  // -y
    {+1,          { 1,  0,  0, {{0, 1,  1, -1, -1}, {1, 1,  1,  1, -1}, {1, 0,  1,  1,  1}, {0, 0,  1, -1,  1}}}},  // +x
    {-1,          {-1,  0,  0, {{0, 1, -1, -1, -1}, {0, 0, -1, -1,  1}, {1, 0, -1,  1,  1}, {1, 1, -1,  1, -1}}}},  // -x
};
constexpr int32_t FLOOR_FACE = 0;
constexpr int32_t CEILING_FACE = 1;
constexpr int32_t FIRST_WALL_FACE = 2;

// The spinning cube: the same ±y faces as a cell, its ±z and ±x faces map the texture differently.
constexpr QuadFace CUBE_FACES[6] = {
    //  normal       vertex 1               vertex 2              vertex 3              vertex 4
    { 0,  0,  1, {{0, 0, -1, -1,  1}, {1, 0,  1, -1,  1}, {1, 1,  1,  1,  1}, {0, 1, -1,  1,  1}}},  // +z
    { 0,  0, -1, {{1, 0, -1, -1, -1}, {1, 1, -1,  1, -1}, {0, 1,  1,  1, -1}, {0, 0,  1, -1, -1}}},  // -z
    { 0,  1,  0, {{0, 1, -1,  1, -1}, {0, 0, -1,  1,  1}, {1, 0,  1,  1,  1}, {1, 1,  1,  1, -1}}},  // +y
    { 0, -1,  0, {{1, 1, -1, -1, -1}, {0, 1,  1, -1, -1}, {0, 0,  1, -1,  1}, {1, 0, -1, -1,  1}}},  // -y
    { 1,  0,  0, {{1, 0,  1, -1, -1}, {1, 1,  1,  1, -1}, {0, 1,  1,  1,  1}, {0, 0,  1, -1,  1}}},  // +x
    {-1,  0,  0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1,  1}, {1, 1, -1,  1,  1}, {0, 1, -1,  1, -1}}},  // -x
};

void DrawQuad(const QuadFace& face) {
    Gl.Normal3f(face.NX, face.NY, face.NZ);
    for (const FaceVertex& v : face.Vertex) {
        Gl.TexCoord2f(v.S, v.T);
        Gl.Vertex3f(v.X, v.Y, v.Z);
    }
}

// One begin/end pair with the faces first .. end - 1 of an open cell that border rock; the pair
// is sent even when none of them is drawn.
void DrawCellFaceGroup(const uint8_t* cell, int32_t first, int32_t end) {
    Gl.Begin(GL_QUADS);
    if (cell[0] == CELL_OPEN)
        for (int32_t f = first; f < end; f++)
            if (cell[CELL_FACES[f].NeighbourStep] == CELL_ROCK) DrawQuad(CELL_FACES[f].Quad);
    Gl.End();
}

}  // namespace

// Every cell of the view cube gets its own pushed matrix, translated to the cell; only interior
// cells are looked at, so their six neighbours always lie inside the grids. Each axis covers 2R
// cells, R below the PlayerCell and R - 1 above it.
void ScenePass() {
    Gl.Rotatef(App.Pitch, 1.0f, 0.0f, 0.0f);
    Gl.Rotatef(180.0f - App.Yaw, 0.0f, 0.0f, 1.0f);
    const int32_t r = App.ViewRadius;
    const CellCoord eye = App.PlayerCell;
    const Vec3 offset = App.CellOffset;
    for (int32_t z = eye.Z - r; z <= eye.Z + r - 1; z++) {
        const float tz = static_cast<float>(z - eye.Z) + offset.Z;
        for (int32_t y = eye.Y - r; y <= eye.Y + r - 1; y++) {
            const float ty = static_cast<float>(y - eye.Y) + offset.Y;
            for (int32_t x = eye.X - r; x <= eye.X + r - 1; x++) {
                Gl.PushMatrix();
                Gl.Translatef(static_cast<float>(x - eye.X) + offset.X, ty, tz);
                if (IsInteriorCell(x, y, z)) {
                    DrawCellFaces(x, y, z);
                    // The cube inherits the cell's scale of 0.5; a solid cell gets its cube too.
                    const uint8_t flag = App.FlagMap[CellIndex(x, y, z)];
                    if (flag == FLAG_MARKER) DrawSpinningCube(TEXTURE_MARKER);
                    else if (flag == FLAG_TURRET) DrawSpinningCube(TEXTURE_TURRET);
                }
                Gl.PopMatrix();
            }
        }
    }
}

// A face is drawn only from an open cell (byte exactly 0) toward a solid one (byte exactly 1).
// Solid cells get the same scale, binds and begin/end pairs, with nothing between them.
void DrawCellFaces(int32_t x, int32_t y, int32_t z) {
    const uint8_t* cell = App.DungeonMap + CellIndex(x, y, z);
    Gl.Scalef(0.5f, 0.5f, 0.5f);
    Gl.BindTexture(GL_TEXTURE_2D, App.TextureNames[TEXTURE_FLOOR]);
    DrawCellFaceGroup(cell, FLOOR_FACE, FLOOR_FACE + 1);
    Gl.BindTexture(GL_TEXTURE_2D, App.TextureNames[App.SelectedTexture]);
    DrawCellFaceGroup(cell, CEILING_FACE, CEILING_FACE + 1);
    DrawCellFaceGroup(cell, FIRST_WALL_FACE, 6);
}

void DrawSpinningCube(int32_t k) {
    Gl.BindTexture(GL_TEXTURE_2D, App.TextureNames[k]);
    Gl.Scalef(0.2f, 0.2f, 0.2f);
    Gl.Rotatef(static_cast<float>(App.FrameCounter), 1.0f, 1.0f, 1.0f);
    Gl.Begin(GL_QUADS);
    for (const QuadFace& face : CUBE_FACES) DrawQuad(face);
    Gl.End();
}

// The same placement as the cells', without their scale: a shot has half-edge 0.2.
void DrawProjectile(const Vec3& position) {
    const CellCoord eye = App.PlayerCell;
    const Vec3 offset = App.CellOffset;
    Gl.PushMatrix();
    Gl.Translatef(position.X - eye.X + offset.X, position.Y - eye.Y + offset.Y, position.Z - eye.Z + offset.Z);
    DrawSpinningCube(TEXTURE_PROJECTILE);
    Gl.PopMatrix();
}
