// The scene pass as one stream of GL calls, written once over a "sink" that receives the calls:
// render/scene_pass.cpp sends them straight to GL; the benchmarks record them into a flat list to
// replay the very same calls without the traversal. Sinks are plain structs whose members are
// named after the GL calls they stand for.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "platform/gl_api.h"
#include "render/scene_pass.h"
#include "world/world.h"

struct FaceVertex {
    float S, T;     // texture coordinate
    float X, Y, Z;  // vertex, on the cube of half-edge 1
};

struct QuadFace {
    float NX, NY, NZ;  // normal, sent once before the four vertices
    FaceVertex Vertex[4];
};

struct CellFace {
    int32_t NeighbourStep;  // DungeonMap index of the neighbour across this face, from the cell's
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
constexpr int32_t FLOOR_FACE = 0;
constexpr int32_t CEILING_FACE = 1;
constexpr int32_t FIRST_WALL_FACE = 2;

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

template <typename Gl>
inline void EmitQuad(Gl& gl, const QuadFace& face) {
    gl.Normal3f(face.NX, face.NY, face.NZ);
    for (const FaceVertex& v : face.Vertex) {
        gl.TexCoord2f(v.S, v.T);
        gl.Vertex3f(v.X, v.Y, v.Z);
    }
}

// A face is drawn only from an open cell (byte exactly 0) toward a solid one (byte exactly 1).
// Solid cells get the same scale, binds and begin/end pairs, with nothing between them.
template <typename Gl>
inline void EmitCellFaces(Gl& gl, int32_t x, int32_t y, int32_t z) {
    const uint8_t* cell = App.DungeonMap + CellIndex(x, y, z);
    const bool open = cell[0] == CELL_OPEN;
    auto faces = [&](Gl& out, int32_t first, int32_t end) {
        out.Begin(GL_QUADS);
        if (open)
            for (int32_t f = first; f < end; f++)
                if (cell[CELL_FACES[f].NeighbourStep] == CELL_ROCK) EmitQuad(out, CELL_FACES[f].Quad);
        out.End();
    };
    gl.Scalef(0.5f, 0.5f, 0.5f);
    gl.BindTexture(App.TextureNames[TEXTURE_FLOOR]);
    faces(gl, FLOOR_FACE, FLOOR_FACE + 1);
    gl.BindTexture(App.TextureNames[App.SelectedTexture]);
    faces(gl, CEILING_FACE, CEILING_FACE + 1);
    faces(gl, FIRST_WALL_FACE, 6);
}

template <typename Gl>
inline void EmitSpinningCube(Gl& gl, int32_t k) {
    gl.BindTexture(App.TextureNames[k]);
    gl.Scalef(0.2f, 0.2f, 0.2f);
    gl.Rotatef(static_cast<float>(App.FrameCounter), 1.0f, 1.0f, 1.0f);
    gl.Begin(GL_QUADS);
    for (const QuadFace& face : CUBE_FACES) EmitQuad(gl, face);
    gl.End();
}

// Every cell of the view cube gets its own pushed matrix, translated to the cell; only interior
// cells are looked at, so their six neighbours always lie inside the grids. Each axis covers 2R
// cells, R below the PlayerCell and R - 1 above it.
template <typename Gl>
inline void EmitScene(Gl& gl) {
    gl.Rotatef(App.Pitch, 1.0f, 0.0f, 0.0f);
    gl.Rotatef(180.0f - App.Yaw, 0.0f, 0.0f, 1.0f);
    const int32_t r = App.ViewRadius;
    const CellCoord eye = App.PlayerCell;
    const Vec3 offset = App.CellOffset;
    for (int32_t z = eye.Z - r; z <= eye.Z + r - 1; z++) {
        const float tz = static_cast<float>(z - eye.Z) + offset.Z;
        for (int32_t y = eye.Y - r; y <= eye.Y + r - 1; y++) {
            const float ty = static_cast<float>(y - eye.Y) + offset.Y;
            for (int32_t x = eye.X - r; x <= eye.X + r - 1; x++) {
                gl.PushMatrix();
                gl.Translatef(static_cast<float>(x - eye.X) + offset.X, ty, tz);
                if (IsInteriorCell(x, y, z)) {
                    EmitCellFaces(gl, x, y, z);
                    const uint8_t flag = App.FlagMap[CellIndex(x, y, z)];
                    if (flag == FLAG_MARKER) EmitSpinningCube(gl, TEXTURE_MARKER);
                    else if (flag == FLAG_TURRET) EmitSpinningCube(gl, TEXTURE_TURRET);
                }
                gl.PopMatrix();
            }
        }
    }
}
