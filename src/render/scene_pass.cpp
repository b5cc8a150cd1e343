// The voxel scene pass, sent straight to GL: every face is drawn vertex by vertex, every frame.
#include "render/scene_pass.h"

#include "platform/gl_api.h"
#include "render/scene_calls.h"

namespace {

// The sink that hands each call of the stream to GL unchanged.
struct DirectGl {
    void PushMatrix() { glPushMatrix(); }
    void PopMatrix() { glPopMatrix(); }
    void Translatef(float x, float y, float z) { glTranslatef(x, y, z); }
    void Scalef(float x, float y, float z) { glScalef(x, y, z); }
    void Rotatef(float angle, float x, float y, float z) { glRotatef(angle, x, y, z); }
    void BindTexture(uint32_t name) { glBindTexture(GL_TEXTURE_2D, name); }
    void Begin(GLenum mode) { glBegin(mode); }
    void End() { glEnd(); }
    void Normal3f(float x, float y, float z) { glNormal3f(x, y, z); }
    void TexCoord2f(float s, float t) { glTexCoord2f(s, t); }
    void Vertex3f(float x, float y, float z) { glVertex3f(x, y, z); }
};

}  // namespace

void DrawScene() {
    DirectGl gl;
    EmitScene(gl);
}

void DrawCellFaces(int32_t x, int32_t y, int32_t z) {
    DirectGl gl;
    EmitCellFaces(gl, x, y, z);
}

void DrawSpinningCube(int32_t k) {
    DirectGl gl;
    EmitSpinningCube(gl, k);
}
