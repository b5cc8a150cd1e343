// The GL calls the core makes, taken over in the browser build and handed to the adapter, which
// passes them on to the GL emulation under its emscripten_ names.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/web/gl_adapter.h"

extern "C" {

// These definitions keep the exact names and signatures of the GL headers, with C linkage, so the
// core's ordinary calls link to them. Quads given between glBegin and glEnd may wait in the
// adapter, so nothing need have been drawn when glEnd returns.
void glBegin(GLenum mode) { AdapterBegin(mode); }
void glEnd() { AdapterEnd(); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { AdapterVertex3f(x, y, z); }
void glTexCoord2f(GLfloat s, GLfloat t) { AdapterTexCoord2f(s, t); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { AdapterNormal3f(x, y, z); }
// The adapter transforms vertices on the CPU with its own model-view stack, so every matrix call
// has to pass through it; one sent straight to the emulation would leave the two out of step.
void glMatrixMode(GLenum mode) { AdapterMatrixMode(mode); }
void glLoadIdentity() { AdapterLoadIdentity(); }
void glPushMatrix() { AdapterPushMatrix(); }
void glPopMatrix() { AdapterPopMatrix(); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { AdapterTranslatef(x, y, z); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { AdapterScalef(x, y, z); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { AdapterRotatef(angle, x, y, z); }
void glBindTexture(GLenum target, GLuint texture) { AdapterBindTexture(target, texture); }
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    AdapterPerspective(fovy, aspect, zNear, zFar);
}

// The zoom stays in force for later glDrawPixels calls: with factors of 2, a 10 by 10 image covers
// 20 by 20 pixels.
void glPixelZoom(GLfloat xfactor, GLfloat yfactor) { AdapterPixelZoom(xfactor, yfactor); }
void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    AdapterDrawPixels(width, height, format, type, pixels);
}
// Waiting quads are drawn before the read, or they would be missing from the pixels returned.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    AdapterReadPixels(x, y, width, height, format, type, pixels);
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    AdapterTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
// Alignment set here changes the row size of transfers: five GL_RGB byte pixels take 15 bytes,
// padded to 16 at the default alignment of 4.
void glPixelStorei(GLenum pname, GLint param) { AdapterPixelStorei(pname, param); }

void glGenTextures(GLsizei n, GLuint* textures) { AdapterGenTextures(n, textures); }
void glTexParameteri(GLenum target, GLenum pname, GLint param) { AdapterTexParameteri(target, pname, param); }
// The caller's array must fit the query: GL_VIEWPORT writes four integers, many others one.
void glGetIntegerv(GLenum pname, GLint* params) { AdapterGetIntegerv(pname, params); }
// Quads issued before the clear must reach GL before it; drawn late, they would appear on top of
// the cleared picture.
void glClear(GLbitfield mask) { AdapterClear(mask); }
void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) { AdapterClearColor(red, green, blue, alpha); }
void glClearDepth(GLclampd depth) { AdapterClearDepth(depth); }
void glEnable(GLenum cap) { AdapterEnable(cap); }
void glDisable(GLenum cap) { AdapterDisable(cap); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { AdapterViewport(x, y, width, height); }
// Colour is handled as state, not as part of a quad: waiting quads are flushed first and so keep
// the colour they were issued under.
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) { AdapterColor4f(red, green, blue, alpha); }
void glBlendFunc(GLenum sfactor, GLenum dfactor) { AdapterBlendFunc(sfactor, dfactor); }
void glDepthFunc(GLenum func) { AdapterDepthFunc(func); }
void glShadeModel(GLenum mode) { AdapterShadeModel(mode); }
void glHint(GLenum target, GLenum mode) { AdapterHint(target, mode); }

}  // extern "C"
