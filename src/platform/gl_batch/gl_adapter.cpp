// The batching GL layer: quads batched with a model-view stack of its own, and the pixel
// transfers rebuilt from textures and RGBA reads, in front of the desktop's or the browser's GL.
#include "platform/gl_batch/gl_adapter.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "render/scene_cells.h"

namespace {

// The emulation numbers the corners of its quads with 16-bit indices, so one draw holds at most
// 65536 corners; each texture gets a batch of that many.
constexpr int32_t MAX_BATCH_QUADS = 16384;
constexpr int32_t MAX_BATCHES = 8;
constexpr int32_t MODELVIEW_STACK_DEPTH = 32;  // the smallest depth GL promises
constexpr int32_t MAX_TRACKED_TEXTURES = 64;
constexpr int32_t READ_STRIP_BYTES = 320 * 240 * 4;  // a whole frame in one strip
constexpr uint32_t ALL_CLIP_SIDES = 0x3f;
constexpr int32_t MAX_OTHER_CAPS = 32;
// Where quads of batches after the first may give fragments, looked up by tiles of the viewport.
constexpr int32_t TILE_COLUMNS = 32, TILE_ROWS = 32;
constexpr int32_t MAX_SHAPES = 16384;
constexpr int32_t MAX_TILE_ENTRIES = 65536;
constexpr float MAX_SCANNED_ROWS = 256.0f;  // taller meeting parts of two quads are taken as ties

// Column-major, as GL keeps its matrices: element (row r, column c) is M[c * 4 + r].
struct Matrix {
    float M[16];
};

constexpr Matrix IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// One corner as the GL underneath reads it: texture coordinate, then clip-space position.
struct BatchVertex {
    float S, T;
    float X, Y, Z, W;
};

struct QuadBatch {
    GLuint Texture;
    int32_t QuadCount;
    int32_t UnboundedCount;  // quads with a corner at or behind the eye, whose place is not known
    BatchVertex Vertices[MAX_BATCH_QUADS * 4];
};

// Where on the window a quad may give fragments, and at what depths: the bounding box of its
// corners in window coordinates and their depths, for a quick look.
struct QuadBox {
    float MinX, MinY, MaxX, MaxY;
    float MinZ, MaxZ;
};

// The closer look, made when the boxes of two quads meet: the corners counter-clockwise (or the
// bounding box, where they do not make a convex quad), and the plane of the depths, each within
// the margins that the driver's rounding may add.
struct QuadShape {
    float X[4], Y[4], Z[4];  // the window corners as they came, until Refined
    bool Refined;
    // depth = Z0 + GradX (x - X[0]) + GradY (y - Y[0]), within PlaneMargin and what a corner
    // moved by the driver's snap changes it by (Slope, per pixel)
    bool HasPlane;
    float Z0, GradX, GradY, PlaneMargin, Slope;
};

// A waiting quad in one of the tiles its box touches, with the box for the quick look.
struct TileEntry {
    QuadBox Box;
    int32_t Shape;
    int32_t Next;  // the next entry of the batch in the tile plus one, 0 at the last
};

// One row of the projection as its entries other than zero, in the order of their columns.
struct ProjectionRow {
    int32_t Count;
    int32_t Column[4];
    float Entry[4];
};

// The six sides of the clip volume as planes in the space of one model-view matrix B: a point p
// lies beyond side k when Side[k] . (p, 1) > 0, and Bound[k] . (|p|, 1) bounds the magnitude of
// every term that GL's own transform of p sums for that side (the projection and B taken as
// their entries' absolute values).
struct SidePlanes {
    int32_t Level;  // B is this level of the model-view stack
    float Side[6][4];
    float Bound[6][4];
    // For a cube of these half-edges about any centre, for each side: the plane's value at its
    // nearest corner less that at the centre's place in B's space (Side[k][3] less how far that
    // corner lies behind), and the bound's at the centre's place with the cube's extent.
    float Half[3];
    float NearestOffset[6], BoundOffset[6];
};

struct AdapterState {
    GLenum MatrixMode = GL_MODELVIEW;
    Matrix ModelView[MODELVIEW_STACK_DEPTH] = {IDENTITY};
    int32_t ModelViewTop = 0;
    // Most of the core's cells push a matrix, translate and scale it, and pop it without a quad:
    // the top of the stack is made only when something reads it. Until then it is the level
    // below (TopShared, after a push) or ModelView[top], times the translation, then the scale.
    bool Pending = false;  // any of the three below
    bool TopShared = false, Translated = false, Scaled = false;
    float Translation[3], Scale[3];

    bool InBegin = false;  // between glBegin and glEnd
    // The open glBegin goes to the GL underneath as it comes (any primitive but quads, quads under
    // state the layer does not model, and quads whose corners are given colours of their own).
    bool Straight = false;
    bool Batching = false;  // between glBegin and glEnd, and not straight: corners go into a batch
    // In the model-view mode and outside a glBegin: the one test of the matrix calls' usual way,
    // which the core takes some ten times a cell.
    bool QuickModelView = true;
    // The batch of the open glBegin's quads, looked up at its first corner: most of the core's
    // begin/end pairs are empty. The quad being built lies in the batch past its QuadCount.
    QuadBatch* Batch = nullptr;
    int32_t CornerCount = 0;
    uint32_t QuadOutside = ALL_CLIP_SIDES;  // the sides of the clip volume that every corner so far lies beyond
    float S = 0.0f, T = 0.0f;  // current texture coordinate
    float Normal[3] = {0.0f, 0.0f, 1.0f};  // current normal, given to the GL underneath when it needs it
    // The open quad's corners so far as they came, (x, y, z, s, t); their clip-space coordinates
    // are in the batch from the first corner on that is not rejected early.
    float Corners[4][5];
    // The first corners of the open quad that lie in the cube [-1, 1]^3 of a model-view matrix
    // under which that whole cube lies beyond a side of the clip volume: they are left
    // untransformed, and the quad, if its other corners do so too, is never transformed at all.
    int32_t UntransformedCorners = 0;
    bool EarlyRejection = true;
    bool CubeSidesKnown = false;
    uint32_t CubeSides = 0;  // a side that the cube lies beyond under the current model-view, or none
    int LastRejectingSide = 0;
    bool PlanesKnown = false;  // and B is still what that level of the stack holds
    SidePlanes Planes;

    // GL's projection matrix, read from GL when a quad needs it after the projection changed,
    // and the projection times the model-view, made when a quad needs it after either changed.
    Matrix Projection = IDENTITY;
    bool ProjectionKnown = false;
    ProjectionRow ProjectionRows[4];
    Matrix Clip = IDENTITY;
    bool ClipKnown = false;

    GLuint BoundTexture = 0;  // as the core bound it
    GLuint LowerTexture = 0;  // as the GL underneath has it bound
    bool TextureEnabled = false;
    bool DepthTestEnabled = false;
    bool BlendEnabled = false;
    GLenum DepthFunc = GL_LESS;
    GLenum PerspectiveHint = GL_DONT_CARE;  // held here, since WebGL refuses the hint
    // Capabilities enabled besides the three above, as the core enabled them.
    GLenum OtherCaps[MAX_OTHER_CAPS];
    int32_t OtherCapCount = 0;
    bool TextureMatrixUsed = false;  // the texture matrix may be other than the identity
    float Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ZoomX = 1.0f, ZoomY = 1.0f;
    GLint PackAlignment = 4;
    GLint PackRowLength = 0, PackSkipRows = 0, PackSkipPixels = 0;

    // The pixel transfers rebuilt from what WebGL has (glDrawPixels as a textured quad, GL_RGB
    // reads as RGBA), where the GL underneath lacks them: the browser's.
#ifdef __EMSCRIPTEN__
    bool BrowserTransfers = true;
#else
    bool BrowserTransfers = false;
#endif
    GLuint FrameTexture = 0;  // glDrawPixels' picture, 0 until the first one
    GLsizei FrameWidth = 0, FrameHeight = 0;
    GLenum FrameFormat = 0;

    GLuint Textures[MAX_TRACKED_TEXTURES];  // the names handed out, deleted with the context
    int32_t TextureCount = 0;

    // What the quads' places on the window are measured against, taken from GL with the context.
    GLint Viewport[4] = {0, 0, 0, 0};
    float TileOrigin[2] = {0.0f, 0.0f}, TileScale[2] = {0.0f, 0.0f};  // window pixels to tiles
    float DepthNear = 0.0f, DepthFar = 1.0f;
    float Snap = 1.0f;  // the driver's grid of corner positions, in pixels
    float DepthMargin = 1.0f;  // a depth difference the driver's rounding may take away
    bool Multisampled = false;
    bool DepthBuffer = false;

    QuadBatch Batches[MAX_BATCHES];
    uint8_t Strip[READ_STRIP_BYTES];
};

AdapterState Adapter;

// The waiting quads of every batch but the first, by the tiles their bounding boxes touch: a quad
// of an earlier batch is drawn before them, and must not tie with any of them in depth. All zero
// at the start, so that it takes no room in the program's file.
struct TieIndex {
    QuadShape Shapes[MAX_SHAPES];
    int32_t ShapeCount;
    int32_t TileHead[MAX_BATCHES][TILE_ROWS * TILE_COLUMNS];  // each batch's first entry in each tile plus one
    TileEntry TileEntries[MAX_TILE_ENTRIES];
    int32_t TileEntryCount;
};

TieIndex Ties;

void TranslateMatrix(float* m, float x, float y, float z) {
    for (int r = 0; r < 4; r++) m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

void ScaleMatrix(float* m, float x, float y, float z) {
    for (int r = 0; r < 4; r++) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

// The matrix at the top of the model-view stack is about to be written: side planes made of it
// are no longer its.
void TopChanges() {
    if (Adapter.Planes.Level == Adapter.ModelViewTop) Adapter.PlanesKnown = false;
}

// Called whenever the top of the model-view stack may have changed.
void DropPending() {
    Adapter.Pending = Adapter.TopShared = Adapter.Translated = Adapter.Scaled = false;
    Adapter.ClipKnown = Adapter.CubeSidesKnown = false;
}

// The same arithmetic, in the same order, as if each call had been applied when it came. Kept
// out of line, as the other calls' rarer ways are, so that the core's usual calls stay a few
// instructions each.
[[gnu::noinline]] void MakeTop() {
    TopChanges();
    Matrix& top = Adapter.ModelView[Adapter.ModelViewTop];
    if (Adapter.TopShared) top = Adapter.ModelView[Adapter.ModelViewTop - 1];
    const float* t = Adapter.Translation;
    const float* s = Adapter.Scale;
    if (Adapter.Translated) TranslateMatrix(top.M, t[0], t[1], t[2]);
    if (Adapter.Scaled) ScaleMatrix(top.M, s[0], s[1], s[2]);
    const bool sidesKnown = Adapter.CubeSidesKnown;  // the matrix is the same, only made
    DropPending();
    Adapter.CubeSidesKnown = sidesKnown;
}

Matrix& CurrentModelView() {
    if (Adapter.Pending) MakeTop();
    return Adapter.ModelView[Adapter.ModelViewTop];
}

// a := a * b, summed in the order GL implementations use, in single precision.
void MultiplyMatrix(Matrix& a, const Matrix& b) {
    Matrix product;
    for (int r = 0; r < 4; r++) {
        const float a0 = a.M[r], a1 = a.M[4 + r], a2 = a.M[8 + r], a3 = a.M[12 + r];
        for (int c = 0; c < 4; c++) {
            product.M[c * 4 + r] = a0 * b.M[c * 4] + a1 * b.M[c * 4 + 1] + a2 * b.M[c * 4 + 2] + a3 * b.M[c * 4 + 3];
        }
    }
    a = product;
}

// Which coordinate axis (0 x, 1 y, 2 z) the vector lies along, or -1 for any other direction.
int CoordinateAxis(const float v[3]) {
    for (int axis = 0; axis < 3; axis++) {
        if (v[axis] != 0.0f && v[(axis + 1) % 3] == 0.0f && v[(axis + 2) % 3] == 0.0f) return axis;
    }
    return -1;
}

// The rotation of glRotatef; turns about a coordinate axis are built without the general
// formula, so their zero entries stay exactly zero.
Matrix RotationMatrix(float angle, float x, float y, float z) {
    const float s = sinf(static_cast<float>(angle * M_PI / 180.0));
    const float c = cosf(static_cast<float>(angle * M_PI / 180.0));
    Matrix m = IDENTITY;
    auto at = [&m](int r, int col) -> float& { return m.M[col * 4 + r]; };
    const float direction[3] = {x, y, z};
    const int axis = CoordinateAxis(direction);
    if (axis >= 0) {
        // A turn about one axis turns the next axis toward the one after it (x: y to z, y: z to x,
        // z: x to y); a negative direction turns the other way.
        const int from = (axis + 1) % 3;
        const int to = (axis + 2) % 3;
        const float turn = direction[axis] < 0.0f ? -s : s;
        at(from, from) = c;
        at(to, to) = c;
        at(from, to) = -turn;
        at(to, from) = turn;
        return m;
    }
    const float length = sqrtf(x * x + y * y + z * z);
    if (length <= 1.0e-4f) return m;  // no axis: GL leaves the matrix alone
    x /= length;
    y /= length;
    z /= length;
    // The products are rounded in the order GL drivers round them: each pair of axes first.
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
    const float xs = x * s, ys = y * s, zs = z * s;
    const float oneMinusC = 1.0f - c;
    at(0, 0) = oneMinusC * xx + c;
    at(0, 1) = oneMinusC * xy - zs;
    at(0, 2) = oneMinusC * zx + ys;
    at(1, 0) = oneMinusC * xy + zs;
    at(1, 1) = oneMinusC * yy + c;
    at(1, 2) = oneMinusC * yz - xs;
    at(2, 0) = oneMinusC * zx - ys;
    at(2, 1) = oneMinusC * yz + xs;
    at(2, 2) = oneMinusC * zz + c;
    return m;
}

void KnowProjection() {
    if (Adapter.ProjectionKnown) return;
    glGetFloatv(GL_PROJECTION_MATRIX, Adapter.Projection.M);
    Adapter.PlanesKnown = false;
    for (int r = 0; r < 4; r++) {
        ProjectionRow& row = Adapter.ProjectionRows[r];
        row.Count = 0;
        for (int c = 0; c < 4; c++) {
            const float entry = Adapter.Projection.M[c * 4 + r];
            if (entry == 0.0f) continue;
            row.Column[row.Count] = c;
            row.Entry[row.Count++] = entry;
        }
    }
    Adapter.ProjectionKnown = true;
}

// The projection times the model-view, as MultiplyMatrix gives it: the terms of the projection's
// zero entries are left out, which changes at most the sign of a zero (a perspective has 5 entries
// other than zero of 16).
void MakeClipMatrix() {
    KnowProjection();
    const float* b = Adapter.ModelView[Adapter.ModelViewTop].M;
    for (int r = 0; r < 4; r++) {
        const ProjectionRow& row = Adapter.ProjectionRows[r];
        for (int c = 0; c < 4; c++) {
            float sum = row.Count > 0 ? row.Entry[0] * b[c * 4 + row.Column[0]] : 0.0f;
            for (int k = 1; k < row.Count; k++) sum += row.Entry[k] * b[c * 4 + row.Column[k]];
            Adapter.Clip.M[c * 4 + r] = sum;
        }
    }
    Adapter.ClipKnown = true;
}

// The corner in clip space, through the projection times the model-view as GL drivers multiply
// them, so that the picture's edge ties fall as they do in the driver's own transform.
BatchVertex ClipVertex(float x, float y, float z, float s, float t) {
    if (Adapter.Pending) MakeTop();
    if (!Adapter.ClipKnown) MakeClipMatrix();
    const float* m = Adapter.Clip.M;
    return BatchVertex{s,
                       t,
                       m[0] * x + m[4] * y + m[8] * z + m[12],
                       m[1] * x + m[5] * y + m[9] * z + m[13],
                       m[2] * x + m[6] * y + m[10] * z + m[14],
                       m[3] * x + m[7] * y + m[11] * z + m[15]};
}

// The sides of the clip volume (bits for x > w, x < -w, y > w, y < -w, z > w, z < -w) that the
// corner lies strictly beyond. The GL underneath clips these very coordinates, so a quad whose
// corners all lie beyond one side could not have given a fragment: the comparisons are exact.
uint32_t ClipSidesBeyond(const BatchVertex& v) {
    const float w = v.W;
    return (v.X > w ? 1u : 0u) | (v.X < -w ? 2u : 0u) | (v.Y > w ? 4u : 0u) | (v.Y < -w ? 8u : 0u) |
           (v.Z > w ? 16u : 0u) | (v.Z < -w ? 32u : 0u);
}

// Rounding in GL's transform and in the planes' sums is far below this share of the terms'
// magnitude, so a corner whose plane value exceeds it lies beyond that side in GL's own
// coordinates too, and the batches' exact test would have left its quad out as well.
constexpr float REJECTION_MARGIN = 1.0e-4f;
// Beyond these magnitudes rounding to zero or to infinity would make the margin unsound.
constexpr float SMALLEST_REJECTED_MAGNITUDE = 1.0e-30f, LARGEST_REJECTED_MAGNITUDE = 1.0e30f;

// The clip volume's sides as planes of B's space, for the projection as the layer knows it.
void MakeSidePlanes(int32_t level) {
    const Matrix& b = Adapter.ModelView[level];
    Adapter.Planes.Level = level;
    const float* p = Adapter.Projection.M;
    float product[4][4], bound[4][4];  // P * B and |P| * |B|, by row and column
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f, magnitude = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += p[k * 4 + r] * b.M[c * 4 + k];
                magnitude += fabsf(p[k * 4 + r]) * fabsf(b.M[c * 4 + k]);
            }
            product[r][c] = sum;
            bound[r][c] = magnitude;
        }
    }
    // Side 2a + 0 is x_a > w, side 2a + 1 is x_a < -w, as ClipSidesBeyond numbers them.
    for (int a = 0; a < 3; a++) {
        for (int c = 0; c < 4; c++) {
            Adapter.Planes.Side[2 * a][c] = product[a][c] - product[3][c];
            Adapter.Planes.Side[2 * a + 1][c] = -product[a][c] - product[3][c];
            Adapter.Planes.Bound[2 * a][c] = Adapter.Planes.Bound[2 * a + 1][c] = bound[a][c] + bound[3][c];
        }
    }
    Adapter.PlanesKnown = true;
}

void KnowCubeExtents(const float* half) {
    SidePlanes& planes = Adapter.Planes;
    for (int i = 0; i < 3; i++) planes.Half[i] = half[i];
    for (int k = 0; k < 6; k++) {
        const float* side = planes.Side[k];
        const float* bound = planes.Bound[k];
        planes.NearestOffset[k] = side[3] - (fabsf(side[0]) * half[0] + fabsf(side[1]) * half[1] + fabsf(side[2]) * half[2]);
        planes.BoundOffset[k] = bound[3] + bound[0] * half[0] + bound[1] * half[1] + bound[2] * half[2];
    }
}

// Whether the whole cube about centre, of the half-edges of the extents, lies beyond side k,
// with the margin above to spare.
bool CubeBeyondSide(int k, const float* centre) {
    const SidePlanes& planes = Adapter.Planes;
    const float* side = planes.Side[k];
    const float* bound = planes.Bound[k];
    const float nearest = side[0] * centre[0] + side[1] * centre[1] + side[2] * centre[2] + planes.NearestOffset[k];
    const float magnitude =
        bound[0] * fabsf(centre[0]) + bound[1] * fabsf(centre[1]) + bound[2] * fabsf(centre[2]) + planes.BoundOffset[k];
    return magnitude > SMALLEST_REJECTED_MAGNITUDE && magnitude < LARGEST_REJECTED_MAGNITUDE &&
           nearest > REJECTION_MARGIN * magnitude;
}

// A side of the clip volume that the cube [-1, 1]^3 lies beyond under the current model-view
// matrix, B times the waiting translation and scale, or none. One side is enough to reject a
// quad; the side found last is tried first, since neighbouring cells mostly share it.
[[gnu::noinline]] void KnowCubeSides() {
    Adapter.CubeSidesKnown = true;
    Adapter.CubeSides = 0;
    if (!Adapter.EarlyRejection) return;
    KnowProjection();
    const int32_t level = Adapter.Pending && Adapter.TopShared ? Adapter.ModelViewTop - 1 : Adapter.ModelViewTop;
    // The cube's centre and half-edges in B's space.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float* centre = Adapter.Translated ? Adapter.Translation : origin;
    float half[3] = {1.0f, 1.0f, 1.0f};
    if (Adapter.Scaled) {
        for (int i = 0; i < 3; i++) half[i] = fabsf(Adapter.Scale[i]);
    }
    SidePlanes& planes = Adapter.Planes;
    if (!Adapter.PlanesKnown || planes.Level != level) {
        MakeSidePlanes(level);
        KnowCubeExtents(half);
    } else if (half[0] != planes.Half[0] || half[1] != planes.Half[1] || half[2] != planes.Half[2]) {
        KnowCubeExtents(half);
    }
    int k = Adapter.LastRejectingSide;
    for (int n = 0; n < 6; n++, k = k == 5 ? 0 : k + 1) {
        if (CubeBeyondSide(k, centre)) {
            Adapter.LastRejectingSide = k;
            Adapter.CubeSides = 1u << k;
            return;
        }
    }
}

bool InUnitCube(float x, float y, float z) { return fabsf(x) <= 1.0f && fabsf(y) <= 1.0f && fabsf(z) <= 1.0f; }

// The corners of the open quad that were left untransformed get their clip-space coordinates,
// and the quad its exact sides, as if each had been transformed when it came.
void TransformUntransformedCorners() {
    BatchVertex* slot = &Adapter.Batch->Vertices[Adapter.Batch->QuadCount * 4];
    Adapter.QuadOutside = ALL_CLIP_SIDES;
    for (int32_t k = 0; k < Adapter.UntransformedCorners; k++) {
        const float* c = Adapter.Corners[k];
        slot[k] = ClipVertex(c[0], c[1], c[2], c[3], c[4]);
        Adapter.QuadOutside &= ClipSidesBeyond(slot[k]);
    }
    Adapter.UntransformedCorners = 0;
}

void AddQuad();

// The open quad's newest corner is transformed into its batch (with those before it that were
// left untransformed); at its fourth corner the quad is kept unless it lies wholly beyond a side.
[[gnu::noinline]] void TransformCorner() {
    if (Adapter.UntransformedCorners > 0) TransformUntransformedCorners();
    const float* c = Adapter.Corners[Adapter.CornerCount];
    BatchVertex& corner = Adapter.Batch->Vertices[Adapter.Batch->QuadCount * 4 + Adapter.CornerCount];
    corner = ClipVertex(c[0], c[1], c[2], c[3], c[4]);
    Adapter.QuadOutside &= ClipSidesBeyond(corner);
    if (++Adapter.CornerCount == 4) {
        // A quad wholly beyond one side of the clip volume is overwritten by the next one.
        if (Adapter.QuadOutside == 0) AddQuad();
        Adapter.QuadOutside = ALL_CLIP_SIDES;
        Adapter.CornerCount = 0;
    }
}

// Quads from client memory in one draw, in clip space: the GL underneath holds an identity
// model-view matrix, and the caller loads an identity projection for them.
void DrawQuads(const BatchVertex* vertices, int32_t quadCount) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &vertices[0].S);
    glVertexPointer(4, GL_FLOAT, sizeof(BatchVertex), &vertices[0].X);
    glDrawArrays(GL_QUADS, 0, quadCount * 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void BindLowerTexture(GLuint texture) {
    if (Adapter.LowerTexture == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    Adapter.LowerTexture = texture;
}

void DrawBatch(QuadBatch& batch) {
    BindLowerTexture(batch.Texture);
    DrawQuads(batch.Vertices, batch.QuadCount);
    batch.QuadCount = 0;
    batch.UnboundedCount = 0;
}

void ForgetShapes() {
    if (Ties.TileEntryCount > 0) {
        for (auto& heads : Ties.TileHead) {
            for (int32_t& head : heads) head = 0;
        }
    }
    Ties.ShapeCount = 0;
    Ties.TileEntryCount = 0;
}

// The waiting quads, batch after batch, under an identity projection; GL's projection is put back
// afterwards.
void DrawBatches() {
    bool any = false;
    for (QuadBatch& batch : Adapter.Batches) any = any || batch.QuadCount > 0;
    if (!any) return;
    KnowProjection();
    if (Adapter.MatrixMode != GL_PROJECTION) glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount > 0) DrawBatch(batch);
    }
    ForgetShapes();
    glLoadMatrixf(Adapter.Projection.M);
    if (Adapter.MatrixMode != GL_PROJECTION) glMatrixMode(Adapter.MatrixMode);
}

// Whether quads of different textures may be drawn by texture instead of in the order they came:
// only when the depth test alone decides between them, and decides by distance, so that only
// fragments of the same depth (ties, which AddQuad keeps apart) depend on the order. Fragments
// made by covered area (smooth polygons) or moved in depth (polygon offset) are not placed by
// QuadShape, so they keep the order.
bool OrderFree() {
    if (!Adapter.DepthTestEnabled || !Adapter.DepthBuffer || Adapter.BlendEnabled) return false;
    const GLenum f = Adapter.DepthFunc;
    if (f != GL_LESS && f != GL_LEQUAL && f != GL_GREATER && f != GL_GEQUAL) return false;
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) {
        const GLenum cap = Adapter.OtherCaps[k];
        if (cap == GL_STENCIL_TEST || cap == GL_COLOR_LOGIC_OP || cap == GL_INDEX_LOGIC_OP ||
            cap == GL_POLYGON_SMOOTH || cap == GL_POLYGON_OFFSET_FILL) {
            return false;
        }
    }
    return true;
}

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// The quad's place on the window from its clip-space corners, through the viewport and the depth
// range as the driver maps them. False for a corner at or behind the eye, whose image is unbounded.
bool MakeShape(const BatchVertex* v, QuadBox& box, QuadShape& shape) {
    const float halfWidth = 0.5f * static_cast<float>(Adapter.Viewport[2]);
    const float halfHeight = 0.5f * static_cast<float>(Adapter.Viewport[3]);
    const float centreX = static_cast<float>(Adapter.Viewport[0]) + halfWidth;
    const float centreY = static_cast<float>(Adapter.Viewport[1]) + halfHeight;
    const float halfDepth = 0.5f * (Adapter.DepthFar - Adapter.DepthNear);
    const float centreZ = Adapter.DepthNear + halfDepth;
    float* x = shape.X;
    float* y = shape.Y;
    float* z = shape.Z;
    for (int k = 0; k < 4; k++) {
        if (!(v[k].W > 0.0f)) return false;
        const float inverse = 1.0f / v[k].W;
        x[k] = centreX + v[k].X * inverse * halfWidth;
        y[k] = centreY + v[k].Y * inverse * halfHeight;
        z[k] = centreZ + v[k].Z * inverse * halfDepth;
    }
    box.MinX = fminf(fminf(x[0], x[1]), fminf(x[2], x[3]));
    box.MaxX = fmaxf(fmaxf(x[0], x[1]), fmaxf(x[2], x[3]));
    box.MinY = fminf(fminf(y[0], y[1]), fminf(y[2], y[3]));
    box.MaxY = fmaxf(fmaxf(y[0], y[1]), fmaxf(y[2], y[3]));
    box.MinZ = fminf(fminf(z[0], z[1]), fminf(z[2], z[3]));
    box.MaxZ = fmaxf(fmaxf(z[0], z[1]), fmaxf(z[2], z[3]));
    shape.Refined = false;
    // Infinities and NaNs fail here too.
    return box.MaxX - box.MinX < INFINITY && box.MaxY - box.MinY < INFINITY && box.MaxZ - box.MinZ < INFINITY;
}

void Refine(QuadShape& shape, const QuadBox& box) {
    if (shape.Refined) return;
    shape.Refined = true;
    float x[4], y[4], z[4];
    for (int k = 0; k < 4; k++) {
        x[k] = shape.X[k];
        y[k] = shape.Y[k];
        z[k] = shape.Z[k];
    }
    // Convex when every turn goes the same way; otherwise the bounding box stands for the quad,
    // since the driver may cut it into triangles along either diagonal.
    int turns = 0;
    for (int k = 0; k < 4; k++) {
        const int a = (k + 1) % 4, b = (k + 2) % 4;
        const float turn = Cross(x[a] - x[k], y[a] - y[k], x[b] - x[a], y[b] - y[a]);
        turns += turn > 0.0f ? 1 : (turn < 0.0f ? -1 : 0);
    }
    shape.HasPlane = false;
    if (turns == 4 || turns == -4) {
        for (int k = 0; k < 4; k++) {
            const int from = turns > 0 ? k : 3 - k;  // counter-clockwise
            shape.X[k] = x[from];
            shape.Y[k] = y[from];
        }
        // The plane of the first three corners; the fourth's distance from it widens the margin.
        const float ax = x[1] - x[0], ay = y[1] - y[0], az = z[1] - z[0];
        const float bx = x[2] - x[0], by = y[2] - y[0], bz = z[2] - z[0];
        const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const float gradX = -nx / nz, gradY = -ny / nz;
        const float fourth = z[0] + gradX * (x[3] - x[0]) + gradY * (y[3] - y[0]);
        const float margin = fabsf(z[3] - fourth) + Adapter.DepthMargin, slope = fabsf(gradX) + fabsf(gradY);
        if (std::isfinite(margin + slope) && margin + slope * 2.0f * Adapter.Snap < box.MaxZ - box.MinZ) {
            shape.HasPlane = true;
            shape.Z0 = z[0] + gradX * (shape.X[0] - x[0]) + gradY * (shape.Y[0] - y[0]);
            shape.GradX = gradX;
            shape.GradY = gradY;
            shape.PlaneMargin = margin;
            shape.Slope = slope;
        }
    } else {
        const float boxX[4] = {box.MinX, box.MaxX, box.MaxX, box.MinX};
        const float boxY[4] = {box.MinY, box.MinY, box.MaxY, box.MaxY};
        for (int k = 0; k < 4; k++) {
            shape.X[k] = boxX[k];
            shape.Y[k] = boxY[k];
        }
    }
}

// The lowest and highest depth the quad may give at a pixel centre within reach of (x, y).
void DepthBounds(const QuadShape& shape, const QuadBox& box, float x, float y, float reach, float& low, float& high) {
    if (shape.HasPlane) {
        const float z = shape.Z0 + shape.GradX * (x - shape.X[0]) + shape.GradY * (y - shape.Y[0]);
        const float margin = shape.PlaneMargin + shape.Slope * reach;
        low = z - margin;
        high = z + margin;
    } else {
        low = box.MinZ - Adapter.DepthMargin;
        high = box.MaxZ + Adapter.DepthMargin;
    }
}


// Whether one quad lies nearer than the other at every pixel centre within a snap of the polygon
// (px, py): row by row, at the first and the last centre of the polygon's span in the row.
bool ApartAtPixelCentres(const QuadShape& a, const QuadBox& aBox, const QuadShape& b, const QuadBox& bBox,
                         const float* px, const float* py, int count, float minY, float maxY) {
    const float snap = Adapter.Snap;
    const float firstRow = ceilf(minY - snap - 0.5f), lastRow = floorf(maxY + snap - 0.5f);
    if (lastRow - firstRow > MAX_SCANNED_ROWS) return false;
    // Each side from its lower end, with its run in x for each pixel up.
    float x0[12], y0[12], height[12], run[12];
    for (int k = 0; k < count; k++) {
        const int next = (k + 1) % count;
        const int lower = py[k] <= py[next] ? k : next, upper = lower == k ? next : k;
        x0[k] = px[lower];
        y0[k] = py[lower];
        height[k] = py[upper] - py[lower];
        run[k] = height[k] > 0.0f ? (px[upper] - px[lower]) / height[k] : 0.0f;
    }
    bool aNearer = true, bNearer = true;
    for (float row = firstRow; row <= lastRow; row++) {
        const float centreY = row + 0.5f, low = centreY - snap, high = centreY + snap;
        float left = INFINITY, right = -INFINITY;
        for (int k = 0; k < count; k++) {
            const float from = low - y0[k], to = high - y0[k];
            if (from > height[k] || to < 0.0f) continue;
            const float xa = x0[k] + fmaxf(0.0f, from) * run[k], xb = x0[k] + fminf(height[k], to) * run[k];
            left = fminf(left, fminf(xa, xb));
            right = fmaxf(right, fmaxf(xa, xb));
        }
        const float firstColumn = ceilf(left - snap - 0.5f), lastColumn = floorf(right + snap - 0.5f);
        if (!(firstColumn <= lastColumn)) continue;
        for (float column : {firstColumn, lastColumn}) {
            float aLow, aHigh, bLow, bHigh;
            // The driver's plane is made from corners moved by up to half a snap.
            DepthBounds(a, aBox, column + 0.5f, centreY, 0.5f * snap, aLow, aHigh);
            DepthBounds(b, bBox, column + 0.5f, centreY, 0.5f * snap, bLow, bHigh);
            aNearer = aNearer && aHigh < bLow;
            bNearer = bNearer && bHigh < aLow;
        }
        if (!aNearer && !bNearer) return false;
    }
    return true;
}

// Whether the two quads may give one pixel the same depth. The driver moves corners by up to half
// its grid: every fragment of a lies within a snap of a's polygon, so any pixel that both cover
// lies within a snap of the part of a's polygon that lies within two snaps of b's.
// The box grown by two snaps and twice the depth margin: a box that does not meet it lies apart.
QuadBox Reach(const QuadBox& box) {
    const float reach = 2.0f * Adapter.Snap, depth = 2.0f * Adapter.DepthMargin;
    return QuadBox{box.MinX - reach, box.MinY - reach, box.MaxX + reach, box.MaxY + reach, box.MinZ - depth, box.MaxZ + depth};
}

bool BoxesMeet(const QuadBox& reach, const QuadBox& b) {
    return reach.MinX <= b.MaxX && b.MinX <= reach.MaxX && reach.MinY <= b.MaxY && b.MinY <= reach.MaxY &&
           reach.MinZ <= b.MaxZ && b.MinZ <= reach.MaxZ;
}

// Whether some pixel centre (i + 0.5) lies in [low, high].
bool CentreWithin(float low, float high) { return floorf(high - 0.5f) >= ceilf(low - 0.5f); }

bool MayTie(QuadShape& a, const QuadBox& aBox, QuadShape& b, const QuadBox& bBox) {
    const float snap = Adapter.Snap, reach = 2.0f * snap;
    // No pixel centre where the boxes overlap (faces that meet at an edge along a row or a column).
    const float around = 3.0f * snap;
    if (!Adapter.Multisampled &&
        (!CentreWithin(fmaxf(aBox.MinX, bBox.MinX) - around, fminf(aBox.MaxX, bBox.MaxX) + around) ||
         !CentreWithin(fmaxf(aBox.MinY, bBox.MinY) - around, fminf(aBox.MaxY, bBox.MaxY) + around))) {
        return false;
    }
    Refine(a, aBox);
    Refine(b, bBox);
    // a's polygon clipped by each side of b's, moved out by two snaps.
    float px[12], py[12], qx[12], qy[12];
    int count = 4;
    for (int k = 0; k < 4; k++) {
        px[k] = a.X[k];
        py[k] = a.Y[k];
    }
    for (int side = 0; side < 4 && count > 0; side++) {
        const float sx = b.X[side], sy = b.Y[side];
        const float dx = b.X[(side + 1) % 4] - sx, dy = b.Y[(side + 1) % 4] - sy;
        const float slack = reach * sqrtf(dx * dx + dy * dy);
        int kept = 0;
        for (int k = 0; k < count; k++) {
            const int next = (k + 1) % count;
            const float here = Cross(dx, dy, px[k] - sx, py[k] - sy) + slack;
            const float there = Cross(dx, dy, px[next] - sx, py[next] - sy) + slack;
            if (here >= 0.0f) {
                qx[kept] = px[k];
                qy[kept++] = py[k];
            }
            if ((here >= 0.0f) != (there >= 0.0f)) {
                const float t = here / (here - there);
                qx[kept] = px[k] + t * (px[next] - px[k]);
                qy[kept++] = py[k] + t * (py[next] - py[k]);
            }
        }
        count = kept;
        for (int k = 0; k < count; k++) {
            px[k] = qx[k];
            py[k] = qy[k];
        }
    }
    if (count == 0) return false;
    float minX = px[0], maxX = px[0], minY = py[0], maxY = py[0];
    for (int k = 1; k < count; k++) {
        minX = fminf(minX, px[k]);
        maxX = fmaxf(maxX, px[k]);
        minY = fminf(minY, py[k]);
        maxY = fmaxf(maxY, py[k]);
    }
    // Without multisampling a pixel is covered only where its centre is: quads that meet at an
    // edge, one behind the other, are apart at every pixel centre but the rare one on the edge. A
    // part of a few rows is looked at centre by centre at once.
    const bool centres = !Adapter.Multisampled;
    if (centres && maxY - minY < 4.0f) return !ApartAtPixelCentres(a, aBox, b, bBox, px, py, count, minY, maxY);
    // Over that part, one quad lying wholly nearer than the other: the difference of two planes is
    // least at a corner of the part.
    bool aNearer = true, bNearer = true;
    for (int k = 0; k < count; k++) {
        float aLow, aHigh, bLow, bHigh;
        DepthBounds(a, aBox, px[k], py[k], 1.5f * snap, aLow, aHigh);
        DepthBounds(b, bBox, px[k], py[k], 1.5f * snap, bLow, bHigh);
        aNearer = aNearer && aHigh < bLow;
        bNearer = bNearer && bHigh < aLow;
    }
    if (aNearer || bNearer) return false;
    return !centres || !ApartAtPixelCentres(a, aBox, b, bBox, px, py, count, minY, maxY);
}

int32_t Tile(float at, float origin, float scale, int32_t tiles) {
    const float t = (at - origin) * scale;
    return t <= 0.0f ? 0 : (t >= tiles - 1 ? tiles - 1 : static_cast<int32_t>(t));
}

int32_t TileColumn(float x) { return Tile(x, Adapter.TileOrigin[0], Adapter.TileScale[0], TILE_COLUMNS); }
int32_t TileRow(float y) { return Tile(y, Adapter.TileOrigin[1], Adapter.TileScale[1], TILE_ROWS); }

// Whether a quad of the batch may give a pixel the depth that a waiting quad of a batch drawn after
// it gives. A pair of boxes that meet is looked at in one of the tiles both touch: the one of the
// corner where their overlap starts.
bool MayTieWithLater(const QuadBox& box, QuadShape& shape, int32_t batch) {
    for (int32_t later = batch + 1; later < MAX_BATCHES; later++) {
        if (Adapter.Batches[later].UnboundedCount > 0) return true;
    }
    const QuadBox reach = Reach(box);
    const int32_t column0 = TileColumn(reach.MinX), column1 = TileColumn(reach.MaxX);
    const int32_t row0 = TileRow(reach.MinY), row1 = TileRow(reach.MaxY);
    const float snaps = 2.0f * Adapter.Snap;
    for (int32_t later = batch + 1; later < MAX_BATCHES && Adapter.Batches[later].QuadCount > 0; later++) {
        for (int32_t row = row0; row <= row1; row++) {
            for (int32_t column = column0; column <= column1; column++) {
                for (int32_t entry = Ties.TileHead[later][row * TILE_COLUMNS + column]; entry != 0;) {
                    const TileEntry& e = Ties.TileEntries[entry - 1];
                    entry = e.Next;
                    if (!BoxesMeet(reach, e.Box)) continue;
                    if (TileColumn(fmaxf(box.MinX, e.Box.MinX) - snaps) != column ||
                        TileRow(fmaxf(box.MinY, e.Box.MinY) - snaps) != row) {
                        continue;
                    }
                    if (MayTie(shape, box, Ties.Shapes[e.Shape], e.Box)) return true;
                }
            }
        }
    }
    return false;
}

// Kept for the quads of earlier batches that come later; false when there is no room.
bool KeepShape(const QuadBox& box, const QuadShape& shape, int32_t batch) {
    const float reach = 2.0f * Adapter.Snap;
    const int32_t column0 = TileColumn(box.MinX - reach), column1 = TileColumn(box.MaxX + reach);
    const int32_t row0 = TileRow(box.MinY - reach), row1 = TileRow(box.MaxY + reach);
    const int32_t entries = (column1 - column0 + 1) * (row1 - row0 + 1);
    if (Ties.ShapeCount == MAX_SHAPES || Ties.TileEntryCount + entries > MAX_TILE_ENTRIES) return false;
    const int32_t index = Ties.ShapeCount++;
    Ties.Shapes[index] = shape;
    for (int32_t row = row0; row <= row1; row++) {
        for (int32_t column = column0; column <= column1; column++) {
            int32_t& head = Ties.TileHead[batch][row * TILE_COLUMNS + column];
            Ties.TileEntries[Ties.TileEntryCount] = TileEntry{box, index, head};
            head = ++Ties.TileEntryCount;
        }
    }
    return true;
}

// The waiting quads are drawn, and the open quad, past the open batch's quads, becomes the first
// of the first batch.
void DrawWaitingBeforeOpenQuad() {
    QuadBatch& open = *Adapter.Batch;
    BatchVertex quad[4];
    for (int k = 0; k < 4; k++) quad[k] = open.Vertices[open.QuadCount * 4 + k];
    const GLuint texture = open.Texture;
    DrawBatches();
    QuadBatch& first = Adapter.Batches[0];
    first.Texture = texture;
    for (int k = 0; k < 4; k++) first.Vertices[k] = quad[k];
    Adapter.Batch = &first;
}

// The open quad goes into a batch of its own after the waiting ones, or when there is none free,
// the waiting quads are drawn first.
void MoveOpenQuadLast() {
    QuadBatch* free = nullptr;
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount == 0 && &batch != Adapter.Batch) {
            free = &batch;
            break;
        }
    }
    if (!free) {
        DrawWaitingBeforeOpenQuad();
        return;
    }
    QuadBatch& open = *Adapter.Batch;
    for (int k = 0; k < 4; k++) free->Vertices[k] = open.Vertices[open.QuadCount * 4 + k];
    free->Texture = open.Texture;
    Adapter.Batch = free;
}

// The open quad, complete and not wholly outside, joins its batch. A batch is drawn before the
// batches after it, whose quads came earlier: the quad may join it only where it cannot give a
// pixel the same depth as any of theirs, since the depth test would then keep the other one of
// the two. Otherwise, or with no room to keep its place, the waiting quads are drawn first.
void AddQuad() {
    const int32_t batch = static_cast<int32_t>(Adapter.Batch - Adapter.Batches);
    bool later = false;
    for (int32_t k = batch + 1; k < MAX_BATCHES && !later; k++) later = Adapter.Batches[k].QuadCount > 0;
    if (batch == 0 && !later) {  // drawn first and last: nothing to keep
        Adapter.Batch->QuadCount++;
        return;
    }
    QuadBox box;
    QuadShape shape;
    const bool bounded = MakeShape(&Adapter.Batch->Vertices[Adapter.Batch->QuadCount * 4], box, shape);
    if (later && (!bounded || MayTieWithLater(box, shape, batch))) MoveOpenQuadLast();
    QuadBatch& open = *Adapter.Batch;
    if (&open != Adapter.Batches) {
        if (!bounded) {
            open.UnboundedCount++;
        } else if (!KeepShape(box, shape, static_cast<int32_t>(&open - Adapter.Batches))) {
            DrawWaitingBeforeOpenQuad();
        }
    }
    Adapter.Batch->QuadCount++;
}

// The last waiting batch of this texture, or a free one after the waiting ones. Quads of different
// textures wait side by side only while the depth test decides between them (OrderFree): otherwise
// only the last batch may take more, and a new texture draws the waiting quads first, as does a
// ninth texture.
QuadBatch* BatchFor(GLuint texture) {
    QuadBatch* last = nullptr;
    QuadBatch* mine = nullptr;
    QuadBatch* free = nullptr;
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount > 0) {
            last = &batch;
            if (batch.Texture == texture) mine = &batch;
        } else if (!free) {
            free = &batch;
        }
    }
    if (mine && mine == last) return mine;
    const bool orderFree = OrderFree();
    if (mine && orderFree) return mine;
    if (last && (!free || !orderFree)) {
        AdapterFlush();
        free = &Adapter.Batches[0];
    }
    free->Texture = texture;
    return free;
}

// Where the next corner of the open glBegin goes.
BatchVertex& NextCorner() {
    if (!Adapter.Batch) Adapter.Batch = BatchFor(Adapter.BoundTexture);
    QuadBatch& batch = *Adapter.Batch;
    if (Adapter.CornerCount == 0 && batch.QuadCount == MAX_BATCH_QUADS) {
        // All are drawn, in their order, and the batch goes on as the first.
        const GLuint texture = batch.Texture;
        DrawBatches();
        Adapter.Batches[0].Texture = texture;
        Adapter.Batch = &Adapter.Batches[0];
    }
    QuadBatch& open = *Adapter.Batch;
    return open.Vertices[open.QuadCount * 4 + Adapter.CornerCount];
}

bool ModelViewMode() { return Adapter.MatrixMode == GL_MODELVIEW; }

void KnowQuickModelView() { Adapter.QuickModelView = Adapter.MatrixMode == GL_MODELVIEW && !Adapter.InBegin; }

bool KnownMatrixMode(GLenum mode) { return mode == GL_MODELVIEW || mode == GL_PROJECTION || mode == GL_TEXTURE; }

// Any matrix call outside the model-view mode may change the projection (gluPerspective multiplies
// whichever matrix is current); in the texture mode it marks the texture matrix as used.
void ForgetProjection() {
    Adapter.ProjectionKnown = Adapter.ClipKnown = Adapter.CubeSidesKnown = false;
    if (Adapter.MatrixMode == GL_TEXTURE) Adapter.TextureMatrixUsed = true;
}

// Primitives that go through unbatched are drawn under the adapter's matrix.
void LoadLowerModelView(const Matrix& m) {
    if (!ModelViewMode()) glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.M);
    if (!ModelViewMode()) glMatrixMode(Adapter.MatrixMode);
}

// GL refuses a call with GL_INVALID_OPERATION: the GL underneath is made to refuse one too, so
// that glGetError answers as GL would. The browser's emulation keeps no such errors.
[[gnu::noinline]] void RaiseInvalidOperation() {
#ifndef __EMSCRIPTEN__
    if (Adapter.Straight) {
        glMatrixMode(GL_MODELVIEW);  // refused between the GL underneath's own glBegin and glEnd
    } else {
        glEnd();  // refused outside a glBegin
    }
#endif
}

// Between glBegin and glEnd GL takes only corners, their attributes and glEnd; every other call is
// refused and changes nothing.
bool RefusedInBegin() {
    if (!Adapter.InBegin) return false;
    RaiseInvalidOperation();
    return true;
}

// The GL underneath raises the stack error of the model-view stack, its own stack left as it was.
[[gnu::noinline]] void RaiseStackError(bool overflow) {
#ifndef __EMSCRIPTEN__
    GLint depth = 1, most = MODELVIEW_STACK_DEPTH;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    if (!overflow) {
        if (depth == 1) glPopMatrix();
        return;
    }
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
    for (GLint k = depth; k <= most; k++) glPushMatrix();
    for (GLint k = depth; k < most; k++) glPopMatrix();
#else
    (void)overflow;
#endif
}

GLenum TextureFormat(GLint internalFormat) {
    if (internalFormat == 3) return GL_RGB;
    if (internalFormat == 4) return GL_RGBA;
    return static_cast<GLenum>(internalFormat);
}

int32_t OtherCapIndex(GLenum cap) {
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) {
        if (Adapter.OtherCaps[k] == cap) return k;
    }
    return -1;
}

void SetCapability(GLenum cap, bool on) {
    if (cap == GL_TEXTURE_2D) {
        Adapter.TextureEnabled = on;
    } else if (cap == GL_DEPTH_TEST) {
        Adapter.DepthTestEnabled = on;
    } else if (cap == GL_BLEND) {
        Adapter.BlendEnabled = on;
    } else {
        const int32_t k = OtherCapIndex(cap);
        // Past the list's end the last entry becomes one that nothing is modelled under.
        if (on && k < 0 && Adapter.OtherCapCount < MAX_OTHER_CAPS) Adapter.OtherCaps[Adapter.OtherCapCount++] = cap;
        if (on && k < 0 && Adapter.OtherCaps[MAX_OTHER_CAPS - 1] != cap && Adapter.OtherCapCount == MAX_OTHER_CAPS) {
            Adapter.OtherCaps[MAX_OTHER_CAPS - 1] = GL_FOG;
        }
        if (!on && k >= 0) Adapter.OtherCaps[k] = Adapter.OtherCaps[--Adapter.OtherCapCount];
    }
}

// Capabilities whose effect on a quad does not depend on the matrices, the normal or the eye-space
// position: with any other one enabled (fog, lighting, texture generation, clip planes, ...), the
// quads go to the GL underneath as they come.
bool ClipSpaceCapability(GLenum cap) {
    switch (cap) {
    case GL_ALPHA_TEST: case GL_CULL_FACE: case GL_DITHER: case GL_SCISSOR_TEST: case GL_STENCIL_TEST:
    case GL_COLOR_LOGIC_OP: case GL_INDEX_LOGIC_OP: case GL_POLYGON_OFFSET_FILL: case GL_POLYGON_OFFSET_LINE:
    case GL_POLYGON_OFFSET_POINT: case GL_POLYGON_SMOOTH: case GL_POLYGON_STIPPLE: case GL_LINE_SMOOTH:
    case GL_LINE_STIPPLE: case GL_POINT_SMOOTH: case GL_TEXTURE_1D:
        return true;
    default:
        return false;
    }
}

// Capabilities under which the pixel rectangle, drawn as a textured quad, gives GL's fragments.
bool PixelRectangleCapability(GLenum cap) {
    return cap == GL_ALPHA_TEST || cap == GL_CULL_FACE || cap == GL_DITHER || cap == GL_SCISSOR_TEST ||
           cap == GL_STENCIL_TEST || cap == GL_COLOR_LOGIC_OP || cap == GL_INDEX_LOGIC_OP;
}

bool QuadsBatchable() {
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) {
        if (!ClipSpaceCapability(Adapter.OtherCaps[k])) return false;
    }
    return true;
}

void LowerCapability(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// The open glBegin goes to the GL underneath from here on, with the current texture coordinate and
// normal, under the adapter's model-view matrix.
void BeginStraight(GLenum mode) {
    AdapterFlush();
    LoadLowerModelView(CurrentModelView());
    glTexCoord2f(Adapter.S, Adapter.T);
    glNormal3f(Adapter.Normal[0], Adapter.Normal[1], Adapter.Normal[2]);
    glBegin(mode);
    Adapter.Straight = true;
    Adapter.Batching = false;
}

// A colour given to some corners of a quad: the waiting quads are drawn, and the open quad's
// corners so far go to the GL underneath again, each with its texture coordinate.
void QuadsStraightFromHere() {
    const int32_t corners = Adapter.CornerCount;
    Adapter.CornerCount = Adapter.UntransformedCorners = 0;
    BeginStraight(GL_QUADS);
    for (int32_t k = 0; k < corners; k++) {
        const float* c = Adapter.Corners[k];
        glTexCoord2f(c[3], c[4]);
        glVertex3f(c[0], c[1], c[2]);
    }
    glTexCoord2f(Adapter.S, Adapter.T);
}

bool IntegralZoom(float zoom) { return zoom >= 1.0f && zoom <= 64.0f && zoom == floorf(zoom); }

// The pixel rectangle that the textured quad draws as GL draws it: colours of unsigned bytes,
// at a whole pixel zoom, with no texture of its own and only the state that does not depend on
// how the fragments were made.
bool PixelRectangleModelled(GLsizei width, GLsizei height, GLenum format, GLenum type) {
    if (width <= 0 || height <= 0 || type != GL_UNSIGNED_BYTE || (format != GL_RGBA && format != GL_RGB)) return false;
    if (Adapter.TextureEnabled || !IntegralZoom(Adapter.ZoomX) || !IntegralZoom(Adapter.ZoomY)) return false;
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) {
        if (!PixelRectangleCapability(Adapter.OtherCaps[k])) return false;
    }
    return true;
}

// glDrawPixels' picture goes into a texture of its size, drawn nearest-filtered on one quad
// covering width x height times the zoom from window (0, 0), where the raster position stays.
void UploadFrame(GLsizei width, GLsizei height, GLenum format, const void* pixels) {
    if (Adapter.FrameTexture == 0) {
        glGenTextures(1, &Adapter.FrameTexture);
        Adapter.FrameWidth = 0;
    }
    BindLowerTexture(Adapter.FrameTexture);
    // WebGL updates a texture in place only with the format it was made with.
    if (Adapter.FrameWidth == width && Adapter.FrameHeight == height && Adapter.FrameFormat == format) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // WebGL samples a texture whose sides are not powers of two only when it is clamped.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The picture's format is kept for the texture, so RGBA keeps its alpha for the blend.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    Adapter.FrameWidth = width;
    Adapter.FrameHeight = height;
    Adapter.FrameFormat = format;
}

// The frame texture's name was taken from GL's names: it is given back before the core asks for
// names, so the core gets the ones that GL alone would have given it.
void ReturnFrameTextureName() {
    if (Adapter.FrameTexture == 0) return;
    if (Adapter.LowerTexture == Adapter.FrameTexture) Adapter.LowerTexture = 0;
    glDeleteTextures(1, &Adapter.FrameTexture);
    Adapter.FrameTexture = 0;
}

// The quad lies at window depth 0, the raster position's, so the depth test and the depth buffer
// see what GL's own pixel rectangle gives them. The projection and texture matrices are loaded
// with the identity and put back from their values, since their stacks may be full.
void DrawFrameQuad(GLsizei width, GLsizei height) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, static_cast<GLsizei>(lroundf(width * Adapter.ZoomX)),
               static_cast<GLsizei>(lroundf(height * Adapter.ZoomY)));
    KnowProjection();
    Matrix texture = IDENTITY;
    if (Adapter.TextureMatrixUsed) {
        glGetFloatv(GL_TEXTURE_MATRIX, texture.M);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);  // the texture's colours unmodulated
    const BatchVertex corners[4] = {{0, 0, -1, -1, -1, 1}, {1, 0, 1, -1, -1, 1}, {1, 1, 1, 1, -1, 1}, {0, 1, -1, 1, -1, 1}};
    DrawQuads(corners, 1);
    glColor4f(Adapter.Colour[0], Adapter.Colour[1], Adapter.Colour[2], Adapter.Colour[3]);
    glDisable(GL_TEXTURE_2D);
    glLoadMatrixf(Adapter.Projection.M);
    if (Adapter.TextureMatrixUsed) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(texture.M);
    }
    glMatrixMode(Adapter.MatrixMode);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    BindLowerTexture(Adapter.BoundTexture);
}

size_t AlignedRow(size_t bytes, GLint alignment) {
    const size_t a = static_cast<size_t>(alignment);
    return (bytes + a - 1) / a * a;
}

// GL_RGB rows as glReadPixels packs them: three bytes a pixel, each row padded to the alignment.
void RepackRgb(const uint8_t* rgba, size_t rgbaStride, GLsizei width, GLsizei rows, uint8_t* rgb, size_t rgbStride) {
    for (GLsizei row = 0; row < rows; row++) {
        const uint8_t* source = rgba + row * rgbaStride;
        uint8_t* target = rgb + row * rgbStride;
        for (GLsizei x = 0; x < width; x++, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
}

// The caller's bytes spread out as RGBA: pixels that lie outside the window, which GL leaves
// alone, keep them.
void SpreadRgb(const uint8_t* rgb, size_t rgbStride, GLsizei width, GLsizei rows, uint8_t* rgba, size_t rgbaStride) {
    for (GLsizei row = 0; row < rows; row++) {
        const uint8_t* source = rgb + row * rgbStride;
        uint8_t* target = rgba + row * rgbaStride;
        for (GLsizei x = 0; x < width; x++, source += 3, target += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
}

// The adapter's state as for a new context; the GL underneath is not asked or told.
void ForgetState() {
    for (QuadBatch& batch : Adapter.Batches) batch.QuadCount = batch.UnboundedCount = 0;
    ForgetShapes();
    Adapter.TextureCount = 0;
    Adapter.FrameTexture = 0;
    Adapter.FrameWidth = Adapter.FrameHeight = 0;
    Adapter.FrameFormat = 0;
    Adapter.LowerTexture = 0;
    Adapter.MatrixMode = GL_MODELVIEW;
    Adapter.ModelView[0] = IDENTITY;
    Adapter.ModelViewTop = 0;
    Adapter.PlanesKnown = false;
    DropPending();
    Adapter.InBegin = Adapter.Straight = Adapter.Batching = false;
    Adapter.QuickModelView = true;
    Adapter.ProjectionKnown = false;
    Adapter.BoundTexture = 0;
    Adapter.TextureEnabled = Adapter.DepthTestEnabled = Adapter.BlendEnabled = false;
    Adapter.DepthFunc = GL_LESS;
    Adapter.PerspectiveHint = GL_DONT_CARE;
    Adapter.OtherCapCount = 0;
    Adapter.TextureMatrixUsed = false;
    Adapter.Colour[0] = Adapter.Colour[1] = Adapter.Colour[2] = Adapter.Colour[3] = 1.0f;
    Adapter.S = Adapter.T = 0.0f;
    Adapter.Normal[0] = Adapter.Normal[1] = 0.0f;
    Adapter.Normal[2] = 1.0f;
    Adapter.ZoomX = Adapter.ZoomY = 1.0f;
    Adapter.PackAlignment = 4;
    Adapter.PackRowLength = Adapter.PackSkipRows = Adapter.PackSkipPixels = 0;
}

// The capabilities that a context taken over may hold enabled and that change how quads are drawn.
const GLenum TAKEN_OVER_CAPS[] = {
    GL_FOG, GL_LIGHTING, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_CLIP_PLANE0,
    GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5, GL_ALPHA_TEST, GL_CULL_FACE,
    GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_TEXTURE_1D,
};

// The viewport as GL took it (within its largest size), and the tiles over it.
void KnowViewport() {
    GLint* v = Adapter.Viewport;
    glGetIntegerv(GL_VIEWPORT, v);
    for (int axis = 0; axis < 2; axis++) {
        Adapter.TileOrigin[axis] = static_cast<float>(v[axis]);
        Adapter.TileScale[axis] = v[2 + axis] > 0 ? static_cast<float>(axis == 0 ? TILE_COLUMNS : TILE_ROWS) / static_cast<float>(v[2 + axis]) : 0.0f;
    }
}

// What places the quads' fragments: the viewport, the depth range and buffer, the grid of corner
// positions and whether pixels are sampled at their centres alone.
void KnowRasterisation() {
    KnowViewport();
    float range[2] = {0.0f, 1.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    Adapter.DepthNear = range[0];
    Adapter.DepthFar = range[1];
    GLint bits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    Adapter.Snap = ldexpf(1.0f, -(bits < 0 ? 0 : (bits > 16 ? 16 : bits)));
    bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    Adapter.DepthBuffer = bits > 0;
    // Four steps of the buffer, and four of single precision near 1, which interpolation may take away.
    Adapter.DepthMargin = ldexpf(4.0f, -(bits < 1 ? 1 : (bits > 32 ? 32 : bits))) + ldexpf(4.0f, -24);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    Adapter.Multisampled = samples > 0;
}

}  // namespace

// Afterwards the GL underneath has the core's texture bound again, for the call that follows.
[[gnu::noinline]] void AdapterFlush() {
    DrawBatches();
    BindLowerTexture(Adapter.BoundTexture);
}

void AdapterShowLastPicture() {
    AdapterFlush();
    if (Adapter.FrameTexture == 0) return;
    BindLowerTexture(Adapter.FrameTexture);
    DrawFrameQuad(Adapter.FrameWidth, Adapter.FrameHeight);
}

bool AdapterInUse() { return Gl.Begin == AdapterBegin; }

void AdapterRejectEarly(bool reject) {
    Adapter.EarlyRejection = reject;
    Adapter.CubeSidesKnown = false;
}

void AdapterTransfersAsInTheBrowser(bool asInTheBrowser) {
    AdapterFlush();
    ReturnFrameTextureName();
    Adapter.BrowserTransfers = asInTheBrowser;
}

void AdapterForgetContext() {
    glDeleteTextures(Adapter.TextureCount, Adapter.Textures);
    if (Adapter.FrameTexture != 0) glDeleteTextures(1, &Adapter.FrameTexture);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) glDisable(Adapter.OtherCaps[k]);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    ForgetState();
}

void AdapterStartContext() {
    ForgetState();
    AdapterTakeOver();
}

void AdapterTakeOver() {
    Adapter.TextureEnabled = glIsEnabled(GL_TEXTURE_2D);
    Adapter.DepthTestEnabled = glIsEnabled(GL_DEPTH_TEST);
    Adapter.BlendEnabled = glIsEnabled(GL_BLEND);
    Adapter.OtherCapCount = 0;
    for (GLenum cap : TAKEN_OVER_CAPS) {
        if (glIsEnabled(cap)) SetCapability(cap, true);
    }
    glGetFloatv(GL_CURRENT_COLOR, Adapter.Colour);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    Adapter.BoundTexture = Adapter.LowerTexture = static_cast<GLuint>(value);
    glGetIntegerv(GL_PACK_ALIGNMENT, &Adapter.PackAlignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &Adapter.PackRowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &Adapter.PackSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &Adapter.PackSkipPixels);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    Adapter.DepthFunc = static_cast<GLenum>(value);
    KnowRasterisation();
    glGetIntegerv(GL_MATRIX_MODE, &value);
    Adapter.MatrixMode = static_cast<GLenum>(value);
    Matrix texture;
    glGetFloatv(GL_TEXTURE_MATRIX, texture.M);
    Adapter.TextureMatrixUsed = false;
    for (int k = 0; k < 16; k++) Adapter.TextureMatrixUsed = Adapter.TextureMatrixUsed || texture.M[k] != IDENTITY.M[k];
    // The model-view matrix becomes the adapter's, and GL's own is left at the identity, under
    // which the batches are drawn.
    Adapter.ModelViewTop = 0;
    DropPending();
    Adapter.ProjectionKnown = false;
    Adapter.InBegin = Adapter.Straight = Adapter.Batching = false;
    KnowQuickModelView();
    glGetFloatv(GL_MODELVIEW_MATRIX, Adapter.ModelView[0].M);
    Adapter.PlanesKnown = false;
    LoadLowerModelView(IDENTITY);
}

// Any glBegin but the core's usual one.
[[gnu::noinline]] void BeginOtherwise(GLenum mode) {
    if (RefusedInBegin()) return;
    if (mode > GL_POLYGON) {
        AdapterFlush();
        glBegin(mode);  // GL refuses the mode
        return;
    }
    Adapter.InBegin = Adapter.Batching = true;
    Adapter.Straight = Adapter.QuickModelView = false;
    Adapter.Batch = nullptr;
    Adapter.CornerCount = Adapter.UntransformedCorners = 0;
    Adapter.QuadOutside = ALL_CLIP_SIDES;
    if (mode != GL_QUADS || !QuadsBatchable()) BeginStraight(mode);
}

void APIENTRY AdapterBegin(GLenum mode) {
    if (mode == GL_QUADS && !Adapter.InBegin && Adapter.OtherCapCount == 0) {  // the core's, batched
        Adapter.InBegin = Adapter.Batching = true;
        Adapter.QuickModelView = false;
        Adapter.Batch = nullptr;
        Adapter.CornerCount = Adapter.UntransformedCorners = 0;
        Adapter.QuadOutside = ALL_CLIP_SIDES;
        return;
    }
    BeginOtherwise(mode);
}

// An unfinished quad is dropped, as GL drops it.
void APIENTRY AdapterEnd() {
    if (Adapter.Batching) {  // the core's way
        Adapter.InBegin = Adapter.Batching = false;
        Adapter.QuickModelView = Adapter.MatrixMode == GL_MODELVIEW;
        return;
    }
    if (!Adapter.InBegin) {
        RaiseInvalidOperation();
        return;
    }
    glEnd();
    LoadLowerModelView(IDENTITY);
    Adapter.InBegin = Adapter.Straight = false;
    KnowQuickModelView();
}

void APIENTRY AdapterVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!Adapter.Batching) {
        // Outside a glBegin a corner means nothing, and GL ignores it.
        if (Adapter.Straight) glVertex3f(x, y, z);
        return;
    }
    const int32_t k = Adapter.CornerCount;
    float* kept = Adapter.Corners[k];
    kept[0] = x;
    kept[1] = y;
    kept[2] = z;
    kept[3] = Adapter.S;
    kept[4] = Adapter.T;
    if (k == 0) NextCorner();  // every quad, rejected or not, takes its batch as it comes
    if (!Adapter.CubeSidesKnown) KnowCubeSides();
    if (Adapter.UntransformedCorners == k && Adapter.CubeSides != 0 && InUnitCube(x, y, z)) {
        Adapter.UntransformedCorners = Adapter.CornerCount = k + 1;
        if (k == 3) Adapter.UntransformedCorners = Adapter.CornerCount = 0;  // the quad is left out
        return;
    }
    TransformCorner();
}

void APIENTRY AdapterTexCoord2f(GLfloat s, GLfloat t) {
    Adapter.S = s;
    Adapter.T = t;

    if (Adapter.Straight) glTexCoord2f(s, t);
}

// The normal is given to the GL underneath only where it counts (a glBegin that goes through, a
// query): the emulation would take a normal sent once per quad as part of every corner and
// misread the quads after it.
void APIENTRY AdapterNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    Adapter.Normal[0] = x;
    Adapter.Normal[1] = y;
    Adapter.Normal[2] = z;
    if (Adapter.Straight) glNormal3f(x, y, z);
}

void APIENTRY AdapterMatrixMode(GLenum mode) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glMatrixMode(mode);  // GL refuses a mode it does not know
    if (KnownMatrixMode(mode)) Adapter.MatrixMode = mode;
    KnowQuickModelView();
}

// The matrix calls outside the model-view mode go to the GL underneath.
void APIENTRY AdapterLoadIdentity() {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        ForgetProjection();
        glLoadIdentity();
        return;
    }
    DropPending();
    TopChanges();
    Adapter.ModelView[Adapter.ModelViewTop] = IDENTITY;
}

void APIENTRY AdapterPushMatrix() {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        glPushMatrix();
        return;
    }
    if (Adapter.ModelViewTop + 1 < MODELVIEW_STACK_DEPTH) {
        if (Adapter.Pending) MakeTop();
        Adapter.ModelViewTop++;
        Adapter.Pending = Adapter.TopShared = true;
        Adapter.CubeSidesKnown = false;
    } else {
        RaiseStackError(true);
    }
}

void APIENTRY AdapterPopMatrix() {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        ForgetProjection();
        glPopMatrix();
        return;
    }
    if (Adapter.ModelViewTop > 0) {
        Adapter.ModelViewTop--;
        DropPending();
    } else {
        RaiseStackError(false);
    }
}

void APIENTRY AdapterTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        ForgetProjection();
        glTranslatef(x, y, z);
        return;
    }
    if (Adapter.Translated || Adapter.Scaled) MakeTop();
    Adapter.Translation[0] = x;
    Adapter.Translation[1] = y;
    Adapter.Translation[2] = z;
    Adapter.Pending = Adapter.Translated = true;
    Adapter.CubeSidesKnown = false;
}

void APIENTRY AdapterScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        ForgetProjection();
        glScalef(x, y, z);
        return;
    }
    if (Adapter.Scaled) MakeTop();
    Adapter.Scale[0] = x;
    Adapter.Scale[1] = y;
    Adapter.Scale[2] = z;
    Adapter.Pending = Adapter.Scaled = true;
    Adapter.CubeSidesKnown = false;
}

void APIENTRY AdapterRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (!Adapter.QuickModelView) {
        if (RefusedInBegin()) return;
        AdapterFlush();
        ForgetProjection();
        glRotatef(angle, x, y, z);
        return;
    }
    Matrix& top = CurrentModelView();
    TopChanges();
    MultiplyMatrix(top, RotationMatrix(angle, x, y, z));
    Adapter.ClipKnown = Adapter.CubeSidesKnown = false;
}

// Binding needs no flush: each texture's quads wait in a batch of their own, and the GL
// underneath is given the binding only when a call that depends on it comes (AdapterFlush).
void APIENTRY AdapterBindTexture(GLenum target, GLuint texture) {
    if (RefusedInBegin()) return;
    if (target != GL_TEXTURE_2D) {
        AdapterFlush();
        glBindTexture(target, texture);
        return;
    }
    Adapter.BoundTexture = texture;
}

// The projection stays with the GL underneath. In the model-view mode GL multiplies the
// model-view matrix: the GL underneath is given the adapter's, multiplies it, and hands it back.
void APIENTRY AdapterPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    if (!ModelViewMode()) {
        ForgetProjection();
        gluPerspective(fovy, aspect, zNear, zFar);
        return;
    }
    Matrix& top = CurrentModelView();
    TopChanges();
    LoadLowerModelView(top);
    gluPerspective(fovy, aspect, zNear, zFar);
    glGetFloatv(GL_MODELVIEW_MATRIX, top.M);
    LoadLowerModelView(IDENTITY);
    Adapter.ClipKnown = Adapter.CubeSidesKnown = false;
}

void APIENTRY AdapterPixelZoom(GLfloat xfactor, GLfloat yfactor) {
    if (RefusedInBegin()) return;
    Adapter.ZoomX = xfactor;
    Adapter.ZoomY = yfactor;
#ifndef __EMSCRIPTEN__
    glPixelZoom(xfactor, yfactor);  // for the pixel rectangles that go to GL as they are
#endif
}

void APIENTRY AdapterDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    if (!Adapter.BrowserTransfers || !PixelRectangleModelled(width, height, format, type)) {
#ifndef __EMSCRIPTEN__
        glDrawPixels(width, height, format, type, pixels);
#endif
        return;  // the browser's emulation has no glDrawPixels of its own
    }
    UploadFrame(width, height, format, pixels);
    DrawFrameQuad(width, height);
}

// WebGL 1 reads only RGBA: in the browser the rows are read as RGBA in strips and packed down to
// RGB. Other formats, reads under a pack layout other than rows one after the other, and every read
// on the desktop go to GL as they are.
void APIENTRY AdapterReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                void* pixels) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    // The RGBA rows come padded to the same pack alignment as the RGB rows they become.
    const size_t rgbaStride = AlignedRow(static_cast<size_t>(width > 0 ? width : 0) * 4, Adapter.PackAlignment);
    const size_t rgbStride = AlignedRow(static_cast<size_t>(width > 0 ? width : 0) * 3, Adapter.PackAlignment);
    if (!Adapter.BrowserTransfers || format != GL_RGB || type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0 || Adapter.PackRowLength != 0 ||
        Adapter.PackSkipRows != 0 || Adapter.PackSkipPixels != 0 || rgbaStride > sizeof Adapter.Strip) {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    const GLsizei stripRows = static_cast<GLsizei>(sizeof Adapter.Strip / rgbaStride);
    uint8_t* target = static_cast<uint8_t*>(pixels);
    for (GLsizei row = 0; row < height; row += stripRows) {
        const GLsizei rows = height - row < stripRows ? height - row : stripRows;
        uint8_t* rgb = target + static_cast<size_t>(row) * rgbStride;
        SpreadRgb(rgb, rgbStride, width, rows, Adapter.Strip, rgbaStride);
        glReadPixels(x, y + row, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, Adapter.Strip);
        RepackRgb(Adapter.Strip, rgbaStride, width, rows, rgb, rgbStride);
    }
}

void APIENTRY AdapterTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                GLint border, GLenum format, GLenum type, const void* pixels) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glTexImage2D(target, level, static_cast<GLint>(TextureFormat(internalFormat)), width, height, border, format,
                 type, pixels);
}

// The pack layout is kept as GL keeps it: a value that GL refuses is not taken.
void APIENTRY AdapterPixelStorei(GLenum pname, GLint param) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glPixelStorei(pname, param);
    if (pname == GL_PACK_ALIGNMENT && (param == 1 || param == 2 || param == 4 || param == 8)) {
        Adapter.PackAlignment = param;
    }
    if (param >= 0 && pname == GL_PACK_ROW_LENGTH) Adapter.PackRowLength = param;
    if (param >= 0 && pname == GL_PACK_SKIP_ROWS) Adapter.PackSkipRows = param;
    if (param >= 0 && pname == GL_PACK_SKIP_PIXELS) Adapter.PackSkipPixels = param;
}

void APIENTRY AdapterGenTextures(GLsizei n, GLuint* textures) {
    if (RefusedInBegin()) return;
    ReturnFrameTextureName();
    glGenTextures(n, textures);
    for (GLsizei i = 0; i < n && Adapter.TextureCount < MAX_TRACKED_TEXTURES; i++) {
        Adapter.Textures[Adapter.TextureCount++] = textures[i];
    }
}

void APIENTRY AdapterTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glTexParameteri(target, pname, param);
}

// What the adapter keeps itself it answers, or gives to the GL underneath before GL answers.
void APIENTRY AdapterGetIntegerv(GLenum pname, GLint* params) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    switch (pname) {
    case GL_MODELVIEW_STACK_DEPTH:
        params[0] = Adapter.ModelViewTop + 1;
        return;
    case GL_PERSPECTIVE_CORRECTION_HINT:
        params[0] = static_cast<GLint>(Adapter.PerspectiveHint);
        return;
    case GL_MODELVIEW_MATRIX:
        LoadLowerModelView(CurrentModelView());
        glGetIntegerv(pname, params);
        LoadLowerModelView(IDENTITY);
        return;
    case GL_CURRENT_TEXTURE_COORDS:
        glTexCoord2f(Adapter.S, Adapter.T);
        break;
    case GL_CURRENT_NORMAL:
        glNormal3f(Adapter.Normal[0], Adapter.Normal[1], Adapter.Normal[2]);
        break;
    case GL_VERTEX_ARRAY_SIZE: case GL_VERTEX_ARRAY_TYPE: case GL_VERTEX_ARRAY_STRIDE:
    case GL_TEXTURE_COORD_ARRAY_SIZE: case GL_TEXTURE_COORD_ARRAY_TYPE: case GL_TEXTURE_COORD_ARRAY_STRIDE:
        // The batches' arrays, put back as the core, which has no arrays, left them.
        glVertexPointer(4, GL_FLOAT, 0, nullptr);
        glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
        break;
    default:
        break;
    }
    glGetIntegerv(pname, params);
}

void APIENTRY AdapterClear(GLbitfield mask) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glClear(mask);
}

void APIENTRY AdapterClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glClearColor(red, green, blue, alpha);
}

void APIENTRY AdapterClearDepth(GLclampd depth) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glClearDepth(depth);
}

void APIENTRY AdapterEnable(GLenum cap) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    SetCapability(cap, true);
    LowerCapability(cap, true);
}

void APIENTRY AdapterDisable(GLenum cap) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    SetCapability(cap, false);
    LowerCapability(cap, false);
}

void APIENTRY AdapterViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glViewport(x, y, width, height);
    KnowViewport();
}

// Between glBegin and glEnd a colour belongs to the corners that follow: between quads the waiting
// ones are drawn first, within a quad the rest of the glBegin goes to GL as it comes.
void APIENTRY AdapterColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    const float* c = Adapter.Colour;
    const bool same = c[0] == red && c[1] == green && c[2] == blue && c[3] == alpha;
    if (Adapter.InBegin && !Adapter.Straight) {
        if (same) return;
        if (Adapter.CornerCount > 0) {
            QuadsStraightFromHere();
        } else {
            AdapterFlush();
        }
    } else if (!Adapter.InBegin) {
        AdapterFlush();
    }
    Adapter.Colour[0] = red;
    Adapter.Colour[1] = green;
    Adapter.Colour[2] = blue;
    Adapter.Colour[3] = alpha;
    glColor4f(red, green, blue, alpha);
}

void APIENTRY AdapterBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glBlendFunc(sfactor, dfactor);
}

void APIENTRY AdapterDepthFunc(GLenum func) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glDepthFunc(func);
    if (func >= GL_NEVER && func <= GL_ALWAYS) Adapter.DepthFunc = func;
}

void APIENTRY AdapterShadeModel(GLenum mode) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    glShadeModel(mode);
}

// WebGL always interpolates with perspective and refuses this hint as an unknown target: it is
// kept here, and only a mode that GL refuses goes to the GL underneath, for its error.
void APIENTRY AdapterHint(GLenum target, GLenum mode) {
    if (RefusedInBegin()) return;
    AdapterFlush();
    const bool known = mode == GL_FASTEST || mode == GL_NICEST || mode == GL_DONT_CARE;
    if (target == GL_PERSPECTIVE_CORRECTION_HINT && known) {
        Adapter.PerspectiveHint = mode;
        return;
    }
    glHint(target, mode);
}

GlTable AdapterGlTable() {
    GlTable table;
#define GL_ADAPTER_ENTRY(name, gl, parameters, arguments) table.name = Adapter##name;
    GL_ENTRY_POINTS(GL_ADAPTER_ENTRY)
#undef GL_ADAPTER_ENTRY
    table.SceneCells = AdapterSceneCells;
    return table;
}

namespace {

// The adapter's entry points as static functions for the scene's cells: defined above, in this
// file, so the compiler may fold them into the loop.
struct AdapterCalls {
#define GL_ADAPTER_CALL(name, gl, parameters, arguments) \
    static void name parameters { Adapter##name arguments; }
    GL_ENTRY_POINTS(GL_ADAPTER_CALL)
#undef GL_ADAPTER_CALL
};

bool GlIsTheAdapters() {
    bool same = true;
#define GL_ADAPTER_SAME(name, gl, parameters, arguments) same = same && Gl.name == Adapter##name;
    GL_ENTRY_POINTS(GL_ADAPTER_SAME)
#undef GL_ADAPTER_SAME
    return same;
}

}  // namespace

bool AdapterSceneCells() {
    if (!GlIsTheAdapters()) return false;
    DrawSceneCellsWith<AdapterCalls>();
    return true;
}
