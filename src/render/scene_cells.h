// The scene's cells around the viewer, written once over the GL calls they make: G holds the GL
// table's entry points as static functions. The core makes them through the table (GlTableCalls,
// scene_pass.cpp); the batching layer makes them with its own entry points called directly
// (GlTable::SceneCells), so that the compiler can fold the layer's usual ways into the loop. Both
// make the same calls in the same order. The faces are tables, laid out to compare with a
// picture of a cube.
#pragma once

#include <cstdint>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "render/scene_pass.h"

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
inline constexpr CellFace CELL_FACES[6] = {
    //               normal       vertex 1               vertex 2              vertex 3              vertex 4
    {+PLANE_SIZE, { 0,  0,  1, {{0, 1, -1, -1,  1}, {1, 1,  1, -1,  1}, {1, 0,  1,  1,  1}, {0, 0, -1,  1,  1}}}},  // +z floor
    {-PLANE_SIZE, { 0,  0, -1, {{1, 1, -1, -1, -1}, {1, 0, -1,  1, -1}, {0, 0,  1,  1, -1}, {0, 1,  1, -1, -1}}}},  // -z ceiling
    {+WORLD_SIZE, { 0,  1,  0, {{0, 1, -1,  1, -1}, {0, 0, -1,  1,  1}, {1, 0,  1,  1,  1}, {1, 1,  1,  1, -1}}}},  // +y
    {-WORLD_SIZE, { 0, -1,  0, {{1, 1, -1, -1, -1}, {0, 1,  1, -1, -1}, {0, 0,  1, -1,  1}, {1, 0, -1, -1,  1}}}},  // -y
    {+1,          { 1,  0,  0, {{0, 1,  1, -1, -1}, {1, 1,  1,  1, -1}, {1, 0,  1,  1,  1}, {0, 0,  1, -1,  1}}}},  // +x
    {-1,          {-1,  0,  0, {{0, 1, -1, -1, -1}, {0, 0, -1, -1,  1}, {1, 0, -1,  1,  1}, {1, 1, -1,  1, -1}}}},  // -x
};
inline constexpr int32_t FLOOR_FACE = 0;
inline constexpr int32_t CEILING_FACE = 1;
inline constexpr int32_t FIRST_WALL_FACE = 2;

// The spinning cube: the same ±y faces as a cell, its ±z and ±x faces map the texture differently.
inline constexpr QuadFace CUBE_FACES[6] = {
    //  normal       vertex 1               vertex 2              vertex 3              vertex 4
    { 0,  0,  1, {{0, 0, -1, -1,  1}, {1, 0,  1, -1,  1}, {1, 1,  1,  1,  1}, {0, 1, -1,  1,  1}}},  // +z
    { 0,  0, -1, {{1, 0, -1, -1, -1}, {1, 1, -1,  1, -1}, {0, 1,  1,  1, -1}, {0, 0,  1, -1, -1}}},  // -z
    { 0,  1,  0, {{0, 1, -1,  1, -1}, {0, 0, -1,  1,  1}, {1, 0,  1,  1,  1}, {1, 1,  1,  1, -1}}},  // +y
    { 0, -1,  0, {{1, 1, -1, -1, -1}, {0, 1,  1, -1, -1}, {0, 0,  1, -1,  1}, {1, 0, -1, -1,  1}}},  // -y
    { 1,  0,  0, {{1, 0,  1, -1, -1}, {1, 1,  1,  1, -1}, {0, 1,  1,  1,  1}, {0, 0,  1, -1,  1}}},  // +x
    {-1,  0,  0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1,  1}, {1, 1, -1,  1,  1}, {0, 1, -1,  1, -1}}},  // -x
};

template <class G>
void DrawQuadWith(const QuadFace& face) {
    G::Normal3f(face.NX, face.NY, face.NZ);
    for (const FaceVertex& v : face.Vertex) {
        G::TexCoord2f(v.S, v.T);
        G::Vertex3f(v.X, v.Y, v.Z);
    }
}

// One begin/end pair with the faces first .. end - 1 of an open cell that border rock; the pair
// is sent even when none of them is drawn.
template <class G>
void DrawCellFaceGroupWith(const uint8_t* cell, int32_t first, int32_t end) {
    G::Begin(GL_QUADS);
    if (cell[0] == CELL_OPEN)
        for (int32_t f = first; f < end; f++)
            if (cell[CELL_FACES[f].NeighbourStep] == CELL_ROCK) DrawQuadWith<G>(CELL_FACES[f].Quad);
    G::End();
}

// A face is drawn only from an open cell (byte exactly 0) toward a solid one (byte exactly 1).
// Solid cells get the same scale, binds and begin/end pairs, with nothing between them.
template <class G>
void DrawCellFacesWith(int32_t x, int32_t y, int32_t z) {
    const uint8_t* cell = App.DungeonMap + CellIndex(x, y, z);
    G::Scalef(0.5f, 0.5f, 0.5f);
    G::BindTexture(GL_TEXTURE_2D, App.TextureNames[TEXTURE_FLOOR]);
    DrawCellFaceGroupWith<G>(cell, FLOOR_FACE, FLOOR_FACE + 1);
    G::BindTexture(GL_TEXTURE_2D, App.TextureNames[App.SelectedTexture]);
    DrawCellFaceGroupWith<G>(cell, CEILING_FACE, CEILING_FACE + 1);
    DrawCellFaceGroupWith<G>(cell, FIRST_WALL_FACE, 6);
}

template <class G>
void DrawSpinningCubeWith(int32_t k) {
    G::BindTexture(GL_TEXTURE_2D, App.TextureNames[k]);
    G::Scalef(0.2f, 0.2f, 0.2f);
    G::Rotatef(static_cast<float>(App.FrameCounter), 1.0f, 1.0f, 1.0f);
    G::Begin(GL_QUADS);
    for (const QuadFace& face : CUBE_FACES) DrawQuadWith<G>(face);
    G::End();
}

// Every cell of the view cube gets its own pushed matrix, translated to the cell; only interior
// cells are looked at, so their six neighbours always lie inside the grids. Each axis covers 2R
// cells, R below the PlayerCell and R - 1 above it.
template <class G>
void DrawSceneCellsWith() {
    const int32_t r = App.ViewRadius;
    const CellCoord eye = App.PlayerCell;
    const Vec3 offset = App.CellOffset;
    for (int32_t z = eye.Z - r; z <= eye.Z + r - 1; z++) {
        const float tz = static_cast<float>(z - eye.Z) + offset.Z;
        for (int32_t y = eye.Y - r; y <= eye.Y + r - 1; y++) {
            const float ty = static_cast<float>(y - eye.Y) + offset.Y;
            for (int32_t x = eye.X - r; x <= eye.X + r - 1; x++) {
                G::PushMatrix();
                G::Translatef(static_cast<float>(x - eye.X) + offset.X, ty, tz);
                if (IsInteriorCell(x, y, z)) {
                    DrawCellFacesWith<G>(x, y, z);
                    // The cube inherits the cell's scale of 0.5; a solid cell gets its cube too.
                    const uint8_t flag = App.FlagMap[CellIndex(x, y, z)];
                    if (flag == FLAG_MARKER) DrawSpinningCubeWith<G>(TEXTURE_MARKER);
                    else if (flag == FLAG_TURRET) DrawSpinningCubeWith<G>(TEXTURE_TURRET);
                }
                G::PopMatrix();
            }
        }
    }
}
