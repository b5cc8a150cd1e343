// The one table of GL entry points that the core calls: OpenGL 1.1 and GLU's gluPerspective.
// Each back end fills it at its start; the tests' recorder puts its own functions in it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>

// Every entry point once: X(table member, GL's own function, parameters, the parameters' names).
// The core's calls are these and no others; a new call is added here and nowhere else.
#define GL_ENTRY_POINTS(X)                                                                                   \
    /* window set-up: viewport, projection and the fixed state */                                           \
    X(Viewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))        \
    X(MatrixMode, glMatrixMode, (GLenum mode), (mode))                                                      \
    X(Perspective, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),         \
      (fovy, aspect, zNear, zFar))                                                                          \
    X(Enable, glEnable, (GLenum cap), (cap))                                                                \
    X(Disable, glDisable, (GLenum cap), (cap))                                                              \
    X(ShadeModel, glShadeModel, (GLenum mode), (mode))                                                      \
    X(ClearColor, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                  \
      (red, green, blue, alpha))                                                                            \
    X(ClearDepth, glClearDepth, (GLclampd depth), (depth))                                                  \
    X(DepthFunc, glDepthFunc, (GLenum func), (func))                                                        \
    X(Hint, glHint, (GLenum target, GLenum mode), (target, mode))                                           \
    X(Color4f, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(BlendFunc, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                         \
    /* texture upload */                                                                                    \
    X(GenTextures, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                            \
    X(BindTexture, glBindTexture, (GLenum target, GLuint texture), (target, texture))                       \
    X(TexParameteri, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))   \
    X(TexImage2D, glTexImage2D,                                                                             \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,        \
       GLenum format, GLenum type, const GLvoid* pixels),                                                   \
      (target, level, internalFormat, width, height, border, format, type, pixels))                         \
    X(PixelStorei, glPixelStorei, (GLenum pname, GLint param), (pname, param))                              \
    X(GetIntegerv, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                          \
    /* the frame: matrices, quads and the pixel transfers */                                                \
    X(Clear, glClear, (GLbitfield mask), (mask))                                                            \
    X(LoadIdentity, glLoadIdentity, (), ())                                                                 \
    X(PushMatrix, glPushMatrix, (), ())                                                                     \
    X(PopMatrix, glPopMatrix, (), ())                                                                       \
    X(Translatef, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                               \
    X(Scalef, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                       \
    X(Rotatef, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))               \
    X(Begin, glBegin, (GLenum mode), (mode))                                                                \
    X(End, glEnd, (), ())                                                                                   \
    X(Normal3f, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                   \
    X(TexCoord2f, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                             \
    X(Vertex3f, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                   \
    X(ReadPixels, glReadPixels,                                                                             \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels),         \
      (x, y, width, height, format, type, pixels))                                                          \
    X(PixelZoom, glPixelZoom, (GLfloat xfactor, GLfloat yfactor), (xfactor, yfactor))                       \
    X(DrawPixels, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels), \
      (width, height, format, type, pixels))

struct GlTable {
#define GL_TABLE_MEMBER(name, gl, parameters, arguments) void(APIENTRY* name) parameters;
    GL_ENTRY_POINTS(GL_TABLE_MEMBER)
#undef GL_TABLE_MEMBER
    // The scene's loop of cells (render/scene_cells.h) made with this table's own functions
    // called directly, which a layer may give so that its usual ways are compiled into the loop.
    // It answers false, and makes no call, where Gl's entries are not all its own: the core then
    // makes the loop call by call through the table, so a table with one entry swapped sees every
    // call. Null in every table but the batching layer's.
    bool (*SceneCells)() = nullptr;
};

// Every GL call of the core goes through this table: Gl.Clear(...) where GL's own call would be
// glClear(...). Empty until the back end fills it at its start, before the core runs (in the
// browser program it holds the batching layer's entry points from the start).
extern GlTable Gl;

// The table's entry points as a type of static functions that call through Gl, for code written
// once over the GL calls it makes (render/scene_cells.h).
struct GlTableCalls {
#define GL_TABLE_CALL(name, gl, parameters, arguments) \
    static void name parameters { Gl.name arguments; }
    GL_ENTRY_POINTS(GL_TABLE_CALL)
#undef GL_TABLE_CALL
};

// The table of the system's own GL and GLU, for the back ends that hand the core's calls
// straight to the driver.
GlTable SystemGlTable();  // gl_system.cpp, in the desktop builds
