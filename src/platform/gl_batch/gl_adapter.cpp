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

    GLenum Primitive = 0;  // the mode of the open glBegin, 0 outside one; quads go into a batch
    // The batch of the open glBegin's quads, looked up at its first corner: most of the core's
    // begin/end pairs are empty. The quad being built lies in the batch past its QuadCount.
    QuadBatch* Batch = nullptr;
    int32_t CornerCount = 0;
    uint32_t QuadOutside = ALL_CLIP_SIDES;  // the sides of the clip volume that every corner so far lies beyond
    float S = 0.0f, T = 0.0f;  // current texture coordinate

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
    float Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ZoomX = 1.0f, ZoomY = 1.0f;
    GLint PackAlignment = 4;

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

// Called whenever the top of the model-view stack may have changed.
void DropPending() {
    Adapter.Pending = Adapter.TopShared = Adapter.Translated = Adapter.Scaled = false;
    Adapter.ClipKnown = false;
}

// The same arithmetic, in the same order, as if each call had been applied when it came.
void MakeTop() {
    Matrix& top = Adapter.ModelView[Adapter.ModelViewTop];
    if (Adapter.TopShared) top = Adapter.ModelView[Adapter.ModelViewTop - 1];
    const float* t = Adapter.Translation;
    const float* s = Adapter.Scale;
    if (Adapter.Translated) TranslateMatrix(top.M, t[0], t[1], t[2]);
    if (Adapter.Scaled) ScaleMatrix(top.M, s[0], s[1], s[2]);
    DropPending();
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
BatchVertex ClipVertex(float x, float y, float z) {
    if (Adapter.Pending) MakeTop();
    if (!Adapter.ClipKnown) MakeClipMatrix();
    const float* m = Adapter.Clip.M;
    return BatchVertex{Adapter.S,
                       Adapter.T,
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

// The batch of this texture, or a free one; when all are taken by other textures they are drawn.
QuadBatch* BatchFor(GLuint texture) {
    QuadBatch* free = nullptr;
    for (QuadBatch& batch : Adapter.Batches) {
        if (batch.QuadCount > 0 && batch.Texture == texture) return &batch;
        if (batch.QuadCount == 0 && !free) free = &batch;
    }
    if (!free) {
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
        // Drawn early; within a batch the order does not matter, since the depth test decides.
        DrawBatches(&batch);
    }
    return batch.Vertices[batch.QuadCount * 4 + Adapter.CornerCount];
}

bool ModelViewMode() { return Adapter.MatrixMode == GL_MODELVIEW; }

// Any matrix call outside the model-view mode may change the projection (gluPerspective multiplies
// whichever matrix is current); the texture matrix is never used, so this costs nothing.
void ForgetProjection() { Adapter.ProjectionKnown = Adapter.ClipKnown = false; }

// Primitives other than quads go through unbatched, under the adapter's matrix.
void LoadLowerModelView(const Matrix& m) {
    if (!ModelViewMode()) glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.M);
    if (!ModelViewMode()) glMatrixMode(Adapter.MatrixMode);
}

// Inside a glBegin of anything but quads, whose calls go to the GL underneath as they come.
bool PassingThrough() { return Adapter.Primitive != 0 && Adapter.Primitive != GL_QUADS; }

GLenum TextureFormat(GLint internalFormat) {
    if (internalFormat == 3) return GL_RGB;
    if (internalFormat == 4) return GL_RGBA;
    return static_cast<GLenum>(internalFormat);
}

void SetCapability(GLenum cap, bool on) {
    if (cap == GL_TEXTURE_2D) Adapter.TextureEnabled = on;
    if (cap == GL_DEPTH_TEST) Adapter.DepthTestEnabled = on;
}

void LowerCapability(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// glDrawPixels' picture goes into a texture of its size, drawn nearest-filtered on one quad
// covering width x height times the zoom from window (0, 0), where the raster position stays.
void UploadFrame(GLsizei width, GLsizei height, GLenum format, const void* pixels) {
    if (Adapter.FrameTexture == 0) glGenTextures(1, &Adapter.FrameTexture);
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
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                           pixels);
    Adapter.FrameWidth = width;
    Adapter.FrameHeight = height;
    Adapter.FrameFormat = format;
}

void DrawFrameQuad(GLsizei width, GLsizei height) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, static_cast<GLsizei>(lroundf(width * Adapter.ZoomX)),
                         static_cast<GLsizei>(lroundf(height * Adapter.ZoomY)));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (!Adapter.TextureEnabled) glEnable(GL_TEXTURE_2D);
    // The pixels pass the depth test whatever the depth buffer holds, as at raster depth 0.
    if (Adapter.DepthTestEnabled) glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);  // the texture's colours unmodulated
    const BatchVertex corners[4] = {{0, 0, -1, -1, 0, 1}, {1, 0, 1, -1, 0, 1}, {1, 1, 1, 1, 0, 1}, {0, 1, -1, 1, 0, 1}};
    DrawQuads(corners, 1);
    glColor4f(Adapter.Colour[0], Adapter.Colour[1], Adapter.Colour[2], Adapter.Colour[3]);
    if (Adapter.DepthTestEnabled) glEnable(GL_DEPTH_TEST);
    if (!Adapter.TextureEnabled) glDisable(GL_TEXTURE_2D);
    glPopMatrix();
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
    DropPending();
    Adapter.Primitive = 0;
    Adapter.ProjectionKnown = false;
    Adapter.BoundTexture = 0;
    Adapter.TextureEnabled = false;
    Adapter.DepthTestEnabled = false;
    Adapter.Colour[0] = Adapter.Colour[1] = Adapter.Colour[2] = Adapter.Colour[3] = 1.0f;
    Adapter.ZoomX = Adapter.ZoomY = 1.0f;
    Adapter.PackAlignment = 4;
}

}  // namespace

// Afterwards the GL underneath has the core's texture bound again, for the call that follows.
void AdapterFlush() {
    DrawBatches(nullptr);
    BindLowerTexture(Adapter.BoundTexture);
}

void AdapterShowLastPicture() {
    AdapterFlush();
    if (Adapter.FrameTexture == 0) return;
    BindLowerTexture(Adapter.FrameTexture);
    DrawFrameQuad(Adapter.FrameWidth, Adapter.FrameHeight);
}

void AdapterForgetContext() {
    glDeleteTextures(Adapter.TextureCount, Adapter.Textures);
    if (Adapter.FrameTexture != 0) glDeleteTextures(1, &Adapter.FrameTexture);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ForgetState();
}

void AdapterStartContext() {
    ForgetState();
    AdapterTakeOver();
}

void AdapterTakeOver() {
    Adapter.TextureEnabled = glIsEnabled(GL_TEXTURE_2D);
    Adapter.DepthTestEnabled = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_CURRENT_COLOR, Adapter.Colour);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    Adapter.BoundTexture = Adapter.LowerTexture = static_cast<GLuint>(value);
    glGetIntegerv(GL_PACK_ALIGNMENT, &Adapter.PackAlignment);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    Adapter.MatrixMode = static_cast<GLenum>(value);
    // The model-view matrix becomes the adapter's, and GL's own is left at the identity, under
    // which the batches are drawn.
    Adapter.ModelViewTop = 0;
    DropPending();
    Adapter.ProjectionKnown = false;
    glGetFloatv(GL_MODELVIEW_MATRIX, Adapter.ModelView[0].M);
    LoadLowerModelView(IDENTITY);
}

void APIENTRY AdapterBegin(GLenum mode) {
    Adapter.Primitive = mode;
    Adapter.Batch = nullptr;
    Adapter.CornerCount = 0;
    Adapter.QuadOutside = ALL_CLIP_SIDES;
    if (mode == GL_QUADS) return;
    AdapterFlush();
    LoadLowerModelView(CurrentModelView());
    glBegin(mode);
    glTexCoord2f(Adapter.S, Adapter.T);  // the coordinate set before glBegin holds
}

void APIENTRY AdapterEnd() {
    // An unfinished quad is dropped, as GL drops it.
    if (PassingThrough()) {
        glEnd();
        LoadLowerModelView(IDENTITY);
    }
    Adapter.Primitive = 0;
}

void APIENTRY AdapterVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (Adapter.Primitive != GL_QUADS) {
        if (PassingThrough()) glVertex3f(x, y, z);
        return;
    }
    BatchVertex& corner = NextCorner();
    corner = ClipVertex(x, y, z);
    Adapter.QuadOutside &= ClipSidesBeyond(corner);
    if (++Adapter.CornerCount == 4) {
        // A quad wholly beyond one side of the clip volume is overwritten by the next one.
        if (Adapter.QuadOutside == 0) Adapter.Batch->QuadCount++;
        Adapter.QuadOutside = ALL_CLIP_SIDES;
        Adapter.CornerCount = 0;
    }
}

void APIENTRY AdapterTexCoord2f(GLfloat s, GLfloat t) {
    Adapter.S = s;
    Adapter.T = t;
    if (PassingThrough()) glTexCoord2f(s, t);
}

// Lighting is never on, so normals change nothing; the emulation would take a normal sent once
// per quad as part of every corner and misread the quads after it.
void APIENTRY AdapterNormal3f(GLfloat, GLfloat, GLfloat) {}

void APIENTRY AdapterMatrixMode(GLenum mode) {
    AdapterFlush();
    Adapter.MatrixMode = mode;
    glMatrixMode(mode);
}

void APIENTRY AdapterLoadIdentity() {
    if (ModelViewMode()) {
        DropPending();
        Adapter.ModelView[Adapter.ModelViewTop] = IDENTITY;
        return;
    }
    AdapterFlush();
    ForgetProjection();
    glLoadIdentity();
}

void APIENTRY AdapterPushMatrix() {
    if (ModelViewMode()) {
        if (Adapter.ModelViewTop + 1 < MODELVIEW_STACK_DEPTH) {
            if (Adapter.Pending) MakeTop();
            Adapter.ModelViewTop++;
            Adapter.Pending = Adapter.TopShared = true;
        }
        return;
    }
    AdapterFlush();
    glPushMatrix();
}

void APIENTRY AdapterPopMatrix() {
    if (ModelViewMode()) {
        if (Adapter.ModelViewTop > 0) {
            Adapter.ModelViewTop--;
            DropPending();
        }
        return;
    }
    AdapterFlush();
    ForgetProjection();
    glPopMatrix();
}

void APIENTRY AdapterTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (!ModelViewMode()) {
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
}

void APIENTRY AdapterScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (!ModelViewMode()) {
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
}

void APIENTRY AdapterRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (!ModelViewMode()) {
        AdapterFlush();
        ForgetProjection();
        glRotatef(angle, x, y, z);
        return;
    }
    MultiplyMatrix(CurrentModelView(), RotationMatrix(angle, x, y, z));
    Adapter.ClipKnown = false;
}

// Binding needs no flush: each texture's quads wait in a batch of their own, and the GL
// underneath is given the binding only when a call that depends on it comes (AdapterFlush).
void APIENTRY AdapterBindTexture(GLenum target, GLuint texture) {
    if (target != GL_TEXTURE_2D) {
        AdapterFlush();
        glBindTexture(target, texture);
        return;
    }
    Adapter.BoundTexture = texture;
}

// The projection stays with the GL underneath; only the core's model-view is kept here.
void APIENTRY AdapterPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    AdapterFlush();
    ForgetProjection();
    gluPerspective(fovy, aspect, zNear, zFar);
}

void APIENTRY AdapterPixelZoom(GLfloat xfactor, GLfloat yfactor) {
    Adapter.ZoomX = xfactor;
    Adapter.ZoomY = yfactor;
}

void APIENTRY AdapterDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    AdapterFlush();
    if (width <= 0 || height <= 0 || type != GL_UNSIGNED_BYTE || (format != GL_RGBA && format != GL_RGB)) return;
    UploadFrame(width, height, format, pixels);
    DrawFrameQuad(width, height);
}

// WebGL 1 reads only RGBA: the rows are read as RGBA in strips and packed down to RGB.
void APIENTRY AdapterReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                void* pixels) {
    AdapterFlush();
    if (format != GL_RGB || type != GL_UNSIGNED_BYTE) {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    // The RGBA rows come padded to the same pack alignment as the RGB rows they become.
    const size_t rgbaStride = AlignedRow(static_cast<size_t>(width) * 4, Adapter.PackAlignment);
    const size_t rgbStride = AlignedRow(static_cast<size_t>(width) * 3, Adapter.PackAlignment);
    if (width <= 0 || height <= 0 || rgbaStride > sizeof Adapter.Strip) return;
    const GLsizei stripRows = static_cast<GLsizei>(sizeof Adapter.Strip / rgbaStride);
    uint8_t* target = static_cast<uint8_t*>(pixels);
    for (GLsizei row = 0; row < height; row += stripRows) {
        const GLsizei rows = height - row < stripRows ? height - row : stripRows;
        glReadPixels(x, y + row, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, Adapter.Strip);
        RepackRgb(Adapter.Strip, rgbaStride, width, rows, target + row * rgbStride, rgbStride);
    }
}

void APIENTRY AdapterTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                GLint border, GLenum format, GLenum type, const void* pixels) {
    AdapterFlush();
    glTexImage2D(target, level, static_cast<GLint>(TextureFormat(internalFormat)), width, height, border,
                           format, type, pixels);
}

void APIENTRY AdapterPixelStorei(GLenum pname, GLint param) {
    AdapterFlush();
    if (pname == GL_PACK_ALIGNMENT) Adapter.PackAlignment = param;
    glPixelStorei(pname, param);
}

void APIENTRY AdapterGenTextures(GLsizei n, GLuint* textures) {
    glGenTextures(n, textures);
    for (GLsizei i = 0; i < n && Adapter.TextureCount < MAX_TRACKED_TEXTURES; i++) {
        Adapter.Textures[Adapter.TextureCount++] = textures[i];
    }
}

void APIENTRY AdapterTexParameteri(GLenum target, GLenum pname, GLint param) {
    AdapterFlush();
    glTexParameteri(target, pname, param);
}

void APIENTRY AdapterGetIntegerv(GLenum pname, GLint* params) {
    AdapterFlush();
    glGetIntegerv(pname, params);
}

void APIENTRY AdapterClear(GLbitfield mask) {
    AdapterFlush();
    glClear(mask);
}

void APIENTRY AdapterClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    AdapterFlush();
    glClearColor(red, green, blue, alpha);
}

void APIENTRY AdapterClearDepth(GLclampd depth) {
    AdapterFlush();
    glClearDepth(depth);
}

void APIENTRY AdapterEnable(GLenum cap) {
    AdapterFlush();
    SetCapability(cap, true);
    LowerCapability(cap, true);
}

void APIENTRY AdapterDisable(GLenum cap) {
    AdapterFlush();
    SetCapability(cap, false);
    LowerCapability(cap, false);
}

void APIENTRY AdapterViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    AdapterFlush();
    glViewport(x, y, width, height);
}

void APIENTRY AdapterColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    AdapterFlush();
    Adapter.Colour[0] = red;
    Adapter.Colour[1] = green;
    Adapter.Colour[2] = blue;
    Adapter.Colour[3] = alpha;
    glColor4f(red, green, blue, alpha);
}

void APIENTRY AdapterBlendFunc(GLenum sfactor, GLenum dfactor) {
    AdapterFlush();
    glBlendFunc(sfactor, dfactor);
}

void APIENTRY AdapterDepthFunc(GLenum func) {
    AdapterFlush();
    glDepthFunc(func);
}

void APIENTRY AdapterShadeModel(GLenum mode) {
    AdapterFlush();
    glShadeModel(mode);
}

// WebGL always interpolates with perspective and refuses this hint as an unknown target.
void APIENTRY AdapterHint(GLenum target, GLenum mode) {
    AdapterFlush();
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) glHint(target, mode);
}

GlTable AdapterGlTable() {
    GlTable table;
#define GL_ADAPTER_ENTRY(name, gl, parameters, arguments) table.name = Adapter##name;
    GL_ENTRY_POINTS(GL_ADAPTER_ENTRY)
#undef GL_ADAPTER_ENTRY
    return table;
}
