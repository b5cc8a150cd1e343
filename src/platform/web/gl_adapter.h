// A small GL 1.1 layer in front of the browser's GL emulation: what the emulation lacks or gets
// wrong, and batches of quads, transformed on the CPU and drawn in one call per texture.
#pragma once

#include <GL/gl.h>

// It mends glDrawPixels with glPixelZoom, glReadPixels of GL_RGB, internal format 3 and
// glNormal3f inside quads, and keeps the model-view stack itself. The web back end routes the
// core's GL calls here (web_gl.cpp); the unit tests call it on desktop GL.

// Draws whatever quads are waiting. Every call below that is not part of building quads does
// this first, so the GL underneath always sees the calls in the core's order.
void AdapterFlush();

// The context was closed: its textures are deleted and the context is put back, as far as the
// core relies on it, to the state of a new one (nothing enabled, identity model-view, pixel
// zoom 1), since the page keeps one context for every window.
void AdapterForgetContext();

// Another context was made current (the native tests' windows): the adapter's own state starts
// as for a new context, and nothing of the old one is touched.
void AdapterStartContext();

// Quads and their matrices: batched.
void AdapterBegin(GLenum mode);
void AdapterEnd();
void AdapterVertex3f(GLfloat x, GLfloat y, GLfloat z);
void AdapterTexCoord2f(GLfloat s, GLfloat t);
void AdapterNormal3f(GLfloat x, GLfloat y, GLfloat z);
void AdapterMatrixMode(GLenum mode);
void AdapterLoadIdentity();
void AdapterPushMatrix();
void AdapterPopMatrix();
void AdapterTranslatef(GLfloat x, GLfloat y, GLfloat z);
void AdapterScalef(GLfloat x, GLfloat y, GLfloat z);
void AdapterRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void AdapterBindTexture(GLenum target, GLuint texture);
void AdapterPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

// Pixel transfers, made from what WebGL has.
void AdapterPixelZoom(GLfloat xfactor, GLfloat yfactor);
void AdapterDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels);
void AdapterReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
void AdapterTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels);
void AdapterPixelStorei(GLenum pname, GLint param);

// State: flushed first, remembered where the pixel transfer must put it back, then passed on.
void AdapterGenTextures(GLsizei n, GLuint* textures);
void AdapterTexParameteri(GLenum target, GLenum pname, GLint param);
void AdapterGetIntegerv(GLenum pname, GLint* params);
void AdapterClear(GLbitfield mask);
void AdapterClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void AdapterClearDepth(GLclampd depth);
void AdapterEnable(GLenum cap);
void AdapterDisable(GLenum cap);
void AdapterViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void AdapterColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void AdapterBlendFunc(GLenum sfactor, GLenum dfactor);
void AdapterDepthFunc(GLenum func);
void AdapterShadeModel(GLenum mode);
void AdapterHint(GLenum target, GLenum mode);
