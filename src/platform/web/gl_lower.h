// The GL underneath the adapter: the GL emulation's entry points in the browser, desktop GL in
// the native build of the adapter's tests.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

// Emscripten exports every GL entry point under an emscripten_ prefix too, so the adapter can take
// over the plain names that the core calls and still reach the emulation beneath.
#ifdef __EMSCRIPTEN__
extern "C" {
// Each declaration has to match the emulation's own signature and C linkage: the linker joins them
// by the bare name, so a wrong parameter type would not show up as a C++ error here.
void emscripten_glBegin(GLenum mode);
void emscripten_glEnd();
void emscripten_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void emscripten_glTexCoord2f(GLfloat s, GLfloat t);
void emscripten_glMatrixMode(GLenum mode);
void emscripten_glLoadIdentity();
// Takes 16 floats in column-major order, so a translation sits in elements 12, 13 and 14. It
// replaces the current matrix, where the translate, scale and rotate calls multiply it.
void emscripten_glLoadMatrixf(const GLfloat* m);
void emscripten_glPushMatrix();
void emscripten_glPopMatrix();
void emscripten_glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void emscripten_glScalef(GLfloat x, GLfloat y, GLfloat z);
void emscripten_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
void emscripten_glDeleteTextures(GLsizei n, const GLuint* textures);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
// Rewrites part of a texture that glTexImage2D has already given its size; a rectangle reaching
// past that size is a GL error and changes nothing.
void emscripten_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void* pixels);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pixels);
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glGetIntegerv(GLenum pname, GLint* params);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void emscripten_glClearDepth(GLclampd depth);
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glShadeModel(GLenum mode);
void emscripten_glHint(GLenum target, GLenum mode);
void emscripten_glEnableClientState(GLenum array);
void emscripten_glDisableClientState(GLenum array);
void emscripten_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void emscripten_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
// Reads the arrays set by the pointer calls at the time of the draw, so their memory must still be
// valid here. The count is in vertices: ten quads as GL_QUADS take 40.
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
}
// LOWER_GL(glClear) becomes emscripten_glClear. Adapter code must go through this macro, since a
// plain glClear in the browser build leads back through web_gl.cpp into AdapterClear and would
// recurse.
#define LOWER_GL(name) emscripten_##name
#else
// Here the name stays as it is, so a GL call not declared in the list above still builds natively
// and fails only in the browser build.
#define LOWER_GL(name) name
#endif
