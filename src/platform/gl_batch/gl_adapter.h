// The batching GL layer of the Linux and browser programs, in front of the desktop driver or the
// browser's GL emulation: batches of quads, transformed on the CPU and drawn in a few calls, by
// texture, which spares a software GL its per-call cost of immediate mode, and what the emulation
// lacks or gets wrong, rebuilt from what WebGL has.
//
// The rule: for a sequence of the table's calls that is valid GL 1.1, the layer gives what GL
// gives (pixels, depth, read-backs, answers, glGetError), or draws what is waiting and hands the
// call, with the state it needs, to the GL underneath as it came. What it cannot give exactly,
// measured against Mesa's llvmpipe (tests/gl_fuzz/gl_layer_fuzz.cpp, `zul_gl_fuzz`):
// - Grouping: quads drawn in one call from arrays are cut into triangles and rounded otherwise
//   than Mesa's immediate mode draws them: colours may differ by one step (of 255), depths by up
//   to four steps of a 24-bit buffer, and in frames of the core's kind (`zul_gl_fuzz --frames`:
//   20 to 80 cells, each with one face, faces of neighbours in one plane, three textures) a few
//   pixels now and then show another texel or face: 52 pixels of 110,592,000 in 1000 frames of
//   384 x 288, in 8 of them, as many as while quads of different textures waited side by side
//   whatever their depths; in the fuzzer's random sequences, at most 11 pixels of that window
//   (0.01 %) on texel edges. Of the game's 13 views in the tests' picture table, 11 are the same
//   pixel for pixel and two differ in one pixel each, on a texel edge; the transform's sums
//   fused (as a driver with FMA might make them) give 2, 52 or 86 such pixels, not fewer.
// - Ties: quads are drawn batch by batch, not in the order they came, only where no two of them
//   that change places may give one pixel the same depth, so at equal depths the quad that GL
//   would keep wins. Whether two may is told conservatively from their places on the window: the
//   corners moved by the driver's snap (GL_SUBPIXEL_BITS), depths by four steps of the buffer
//   and of single precision, and where they meet (an edge, a corner) pixel centre by pixel centre
//   (under multisampling, anywhere). What stays inexact is the grouping's rounding: two faces in
//   one place from different matrices, which the core never draws, tie or not by the last bits of
//   their depths, which the grouping rounds otherwise. In frames like the above with either face
//   of each cell, so that some faces lie in one place, 9,603 pixels of 110,592,000 differ in 1000
//   frames (in 23), where 39,874 (in 31) differed while the layer drew by texture at ties, and
//   490 (in 4) differ where each texture change draws the waiting quads.
// - Mesa's history: after a colour given between glBegin and glEnd, Mesa's immediate mode carries
//   a colour with every corner and interpolates it, where the batches hold it constant; textured
//   or blended colours may then differ by a few steps. A glDrawPixels under texturing goes to GL,
//   which textures it at a coordinate of its immediate mode's past that the GL underneath lacks.
//
// Limits:
// - Batched: quads between glBegin(GL_QUADS) and glEnd, under a model-view matrix built from
//   glLoadIdentity, glTranslatef, glScalef, glRotatef and gluPerspective, whose corners share one
//   colour. Any other primitive, quads under state that depends on the eye or the normal (fog,
//   lighting, texture generation, clip planes, or any capability the layer does not know), and
//   the rest of a glBegin whose corners are given colours of their own go to the GL underneath as
//   they come, after the waiting quads.
// - Quads are transformed to clip space here, by the projection (read back from the GL
//   underneath) times the model-view, multiplied and rounded as Mesa does, and drawn under
//   identity matrices. A quad whose four corners all lie beyond one side of the clip volume is
//   left out; no other clipping is done here. Where the cube [-1, 1]^3 of the model-view matrix
//   lies wholly beyond a side, by a margin far above the rounding of either transform, a quad
//   whose corners all lie in that cube is left out without transforming them (the core's cells
//   and cubes): only quads that the test of their corners leaves out, so the pixels are the same.
// - 8 batches of at most 16384 quads (65536 corners, what 16-bit indices number), drawn in turn;
//   a quad joins the last batch of its texture. A full batch, or a new texture with no batch
//   free, draws the waiting quads first. Quads of different textures wait side by side only while
//   the depth test decides between them by distance (on, with a depth buffer, GL_LESS, GL_LEQUAL,
//   GL_GREATER or GL_GEQUAL, no blending, stencil, logic op, smooth polygons or polygon offset);
//   otherwise a new texture draws the waiting quads first, so they are drawn in the order they
//   came. A quad that may tie with a quad of a later batch (see Ties) goes into a batch of its own
//   after them; with none free, the waiting quads are drawn first. The places of the quads of
//   batches after the first are kept for this in 32 x 32 tiles of the viewport, 16384 quads in
//   65536 tile entries; beyond that, the waiting quads are drawn first. A quad with a corner at or
//   behind the eye has no place known here and is taken to tie with every quad.
// - The model-view stack is its own, 32 deep, as Mesa's: a push beyond it and a pop below the
//   bottom raise GL_STACK_OVERFLOW and GL_STACK_UNDERFLOW and change nothing, as GL does. The
//   projection and texture matrices stay with the GL underneath.
// - Between glBegin and glEnd only corners, their attributes and glEnd are taken; every other call
//   raises GL_INVALID_OPERATION and changes nothing, as in GL (not in the browser program, whose
//   emulation keeps no such errors). A glMatrixMode, glDepthFunc or pack parameter that GL refuses
//   is not taken.
// - glGetIntegerv answers from the layer what it keeps (the model-view stack's depth and matrix,
//   the texture coordinate, the normal, the perspective hint, the vertex arrays as the core left
//   them); everything else is asked of the GL underneath.
// - glNormal3f reaches the GL underneath only where it counts (a glBegin handed on, a query).
// - 64 texture names are tracked for deletion with the context; names beyond that are left to
//   the page's context.
// - glDrawPixels goes to GL's own on the desktop. In the browser program, whose emulation has
//   none, it is drawn as a textured quad at the window's (0, 0) for GL_RGB and GL_RGBA of
//   GL_UNSIGNED_BYTE at a whole pixel zoom of 1 to 64 with texturing off (at raster depth 0, so
//   the depth test and buffer see what GL's would); anything else draws nothing there. That quad's
//   texture takes a name of the emulation's, so a later glGenTextures gives names one higher.
// - glReadPixels goes to GL's own on the desktop. In the browser program, GL_RGB of
//   GL_UNSIGNED_BYTE with rows one after another (no pack row length or skips) is read as RGBA in
//   strips of 320 x 240 pixels and packed down, pixels outside the window keeping the caller's
//   bytes; other formats and layouts go to the emulation as they are.
// - glHint(GL_PERSPECTIVE_CORRECTION_HINT) is kept here and not passed on, since WebGL refuses it.
// - The GL underneath holds an identity model-view matrix while the layer is in use (and an
//   identity projection while it draws the batches), and sees the core's state only through it:
//   a caller that draws straight to GL for a while hands the context back with AdapterTakeOver.
#pragma once

#include "platform/gl_api.h"

// The core's GL table with every entry point taken by the adapter, and the scene's cells made
// with them called directly (AdapterSceneCells).
GlTable AdapterGlTable();

// The scene's loop of cells with the adapter's entry points called directly, their usual ways
// compiled into it: the table's SceneCells. False, with no call made, where Gl's entries are not
// all the adapter's.
bool AdapterSceneCells();

// Whether the core's table holds the adapter's entry points: a context made for a program that
// draws straight to GL is left to the core's own calls.
bool AdapterInUse();

// Draws whatever quads are waiting. Every call below that is not part of building quads does
// this first, so the GL underneath always sees the calls in the core's order.
void AdapterFlush();

// Draws the last glDrawPixels picture again, as it was drawn, over whatever the core has drawn
// since: for a page whose canvas outlives the program's last window (the browser's transfers).
void AdapterShowLastPicture();

// Whether quads are rejected before their corners are transformed, when the cube [-1, 1]^3 of
// the model-view matrix that they are given under lies wholly beyond a side of the clip volume
// (on by default). Off, every corner is transformed; the frames are the same byte for byte, which
// the tests check.
void AdapterRejectEarly(bool reject);

// The pixel transfers as the browser program makes them (glDrawPixels as a textured quad, GL_RGB
// reads as RGBA strips), or handed to GL's own (the desktop's default); the tests make them the
// browser's way on the desktop's GL.
void AdapterTransfersAsInTheBrowser(bool asInTheBrowser);

// The context was closed: its textures are deleted and the context is put back, as far as the
// core relies on it, to the state of a new one (nothing enabled, identity model-view, pixel
// zoom 1), since the page keeps one context for every window.
void AdapterForgetContext();

// Another context was made current (each window of the Linux program and of the tests): the
// adapter starts as for a new context, and nothing of the old one is touched.
void AdapterStartContext();

// The core drew straight to GL for a while (the tests and benchmarks that compare the two): the
// adapter takes over the state that GL holds now (enables, colour, bound texture, pack alignment,
// matrix mode and model-view matrix; GL's own model-view is left at the identity) and keeps its
// textures. Waiting quads must have been drawn before GL was called straight.
void AdapterTakeOver();

// The entry points of the table, named Adapter and the table's member (AdapterBegin, ...).
#define GL_ADAPTER_DECLARATION(name, gl, parameters, arguments) void APIENTRY Adapter##name parameters;
GL_ENTRY_POINTS(GL_ADAPTER_DECLARATION)
#undef GL_ADAPTER_DECLARATION
