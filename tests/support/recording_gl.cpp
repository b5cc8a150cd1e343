// The recording sink: functions of GL's own types that append each call to the live recording.
#include "support/recording_gl.h"

#include "render/gl_sink.h"

namespace {

std::vector<GlCall>* Recorded = nullptr;

void Add(GlOp op, std::initializer_list<float> f = {}, std::initializer_list<int32_t> i = {},
         std::initializer_list<uint32_t> e = {}, const void* pixels = nullptr) {
    GlCall call{op, {}, {}, {}, pixels};
    int k = 0;
    for (float v : f) call.F[k++] = v;
    k = 0;
    for (int32_t v : i) call.I[k++] = v;
    k = 0;
    for (uint32_t v : e) call.E[k++] = v;
    Recorded->push_back(call);
}

void APIENTRY Clear(GLbitfield mask) { Add(GL_OP_CLEAR, {}, {}, {mask}); }
void APIENTRY Viewport(GLint x, GLint y, GLsizei w, GLsizei h) { Add(GL_OP_VIEWPORT, {}, {x, y, w, h}); }
void APIENTRY LoadIdentity() { Add(GL_OP_LOAD_IDENTITY); }
void APIENTRY PushMatrix() { Add(GL_OP_PUSH_MATRIX); }
void APIENTRY PopMatrix() { Add(GL_OP_POP_MATRIX); }
void APIENTRY Translatef(GLfloat x, GLfloat y, GLfloat z) { Add(GL_OP_TRANSLATE, {x, y, z}); }
void APIENTRY Scalef(GLfloat x, GLfloat y, GLfloat z) { Add(GL_OP_SCALE, {x, y, z}); }
void APIENTRY Rotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { Add(GL_OP_ROTATE, {a, x, y, z}); }
void APIENTRY BindTexture(GLenum target, GLuint name) { Add(GL_OP_BIND_TEXTURE, {}, {}, {target, name}); }
void APIENTRY Begin(GLenum mode) { Add(GL_OP_BEGIN, {}, {}, {mode}); }
void APIENTRY End() { Add(GL_OP_END); }
void APIENTRY Normal3f(GLfloat x, GLfloat y, GLfloat z) { Add(GL_OP_NORMAL, {x, y, z}); }
void APIENTRY TexCoord2f(GLfloat s, GLfloat t) { Add(GL_OP_TEX_COORD, {s, t}); }
void APIENTRY Vertex3f(GLfloat x, GLfloat y, GLfloat z) { Add(GL_OP_VERTEX, {x, y, z}); }
void APIENTRY ReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
    Add(GL_OP_READ_PIXELS, {}, {x, y, w, h}, {format, type}, pixels);
}
void APIENTRY Enable(GLenum cap) { Add(GL_OP_ENABLE, {}, {}, {cap}); }
void APIENTRY Disable(GLenum cap) { Add(GL_OP_DISABLE, {}, {}, {cap}); }
void APIENTRY PixelZoom(GLfloat x, GLfloat y) { Add(GL_OP_PIXEL_ZOOM, {x, y}); }
void APIENTRY DrawPixels(GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid* pixels) {
    Add(GL_OP_DRAW_PIXELS, {}, {w, h}, {format, type}, pixels);
}

}  // namespace

GlRecording::GlRecording() {
    Recorded = &Calls;
    Gl = GlSink{Clear,      Viewport, LoadIdentity, PushMatrix, PopMatrix, Translatef, Scalef,
                Rotatef,    BindTexture, Begin,     End,        Normal3f,  TexCoord2f, Vertex3f,
                ReadPixels, Enable,   Disable,      PixelZoom,  DrawPixels};
}

GlRecording::~GlRecording() {
    Gl = GlSink{};
    Recorded = nullptr;
}
