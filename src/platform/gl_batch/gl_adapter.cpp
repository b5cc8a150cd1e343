// The batching GL layer: quads batched with a model-view stack of its own, and the pixel
// transfers rebuilt from textures and RGBA reads, in front of the desktop's or the browser's GL.
#include "platform/gl_batch/gl_adapter.h"

#include <cmath>
#include <cstdint>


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
    BatchVertex Vertices[MAX_BATCH_QUADS * 4];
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

    QuadBatch Batches[MAX_BATCHES];
    uint8_t Strip[READ_STRIP_BYTES];
};

AdapterState Adapter;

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
        if (Adapter.QuadOutside == 0) Adapter.Batch->QuadCount++;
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
}

// The waiting quads of one batch, or of all when batch is null, under an identity projection;
// GL's projection is put back afterwards.
void DrawBatches(QuadBatch* only) {
    bool any = false;
    for (QuadBatch& batch : Adapter.Batches) any = any || batch.QuadCount > 0;
    if (!any) return;
    KnowProjection();
    if (Adapter.MatrixMode != GL_PROJECTION) glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount > 0 && (!only || only == &batch)) DrawBatch(batch);
    }
    glLoadMatrixf(Adapter.Projection.M);
    if (Adapter.MatrixMode != GL_PROJECTION) glMatrixMode(Adapter.MatrixMode);
}

// Whether quads of different textures may be drawn by texture instead of in the order they came:
// only when the depth test alone decides between them, and decides by distance.
bool OrderFree() {
    if (!Adapter.DepthTestEnabled || Adapter.BlendEnabled) return false;
    const GLenum f = Adapter.DepthFunc;
    if (f != GL_LESS && f != GL_LEQUAL && f != GL_GREATER && f != GL_GEQUAL) return false;
    for (int32_t k = 0; k < Adapter.OtherCapCount; k++) {
        const GLenum cap = Adapter.OtherCaps[k];
        if (cap == GL_STENCIL_TEST || cap == GL_COLOR_LOGIC_OP || cap == GL_INDEX_LOGIC_OP) return false;
    }
    return true;
}

// The batch of this texture, or a free one. When all are taken by other textures, or when the
// order of the quads matters, the waiting ones are drawn first.
QuadBatch* BatchFor(GLuint texture) {
    QuadBatch* free = nullptr;
    bool others = false;
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount > 0 && batch.Texture == texture) {
            if (!OrderFree()) {
                // Only the last batch drawn may take more quads in the order they come.
                for (QuadBatch& later : Adapter.Batches) {
                    if (&later > &batch && later.QuadCount > 0) others = true;
                }
                if (!others) return &batch;
                break;
            }
            return &batch;
        }
        if (batch.QuadCount > 0) others = true;
        if (batch.QuadCount == 0 && !free) free = &batch;
    }
    if (!free || (others && !OrderFree())) {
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
        // Drawn early. Other batches wait beside it only while the order between textures does
        // not matter (OrderFree).
        DrawBatches(&batch);
    }
    return batch.Vertices[batch.QuadCount * 4 + Adapter.CornerCount];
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
    for (QuadBatch& batch : Adapter.Batches) batch.QuadCount = 0;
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

}  // namespace

// Afterwards the GL underneath has the core's texture bound again, for the call that follows.
[[gnu::noinline]] void AdapterFlush() {
    DrawBatches(nullptr);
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
    return table;
}
