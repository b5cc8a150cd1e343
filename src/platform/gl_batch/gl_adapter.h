// The batching GL layer of the Linux and browser programs, in front of the desktop driver or the
// browser's GL emulation: batches of quads, transformed on the CPU and drawn in one call per
// texture, which spares a software GL its per-call cost of immediate mode, and what the emulation
// lacks or gets wrong, rebuilt from what WebGL has.
//
// Limits:
// - Batched: quads between glBegin(GL_QUADS) and glEnd, under a model-view matrix built from
//   glLoadIdentity, glTranslatef, glScalef and glRotatef. Any other primitive goes to the GL
//   underneath at once, unbatched, after the waiting quads.
// - Quads are transformed to clip space here, by the projection (read back from the GL
//   underneath) times the model-view, multiplied and rounded as Mesa does, and drawn under
//   identity matrices. A quad whose four corners all lie beyond one side of the clip volume is
//   left out; no other clipping is done here, and user clip planes are not known to the layer.
// - 8 batches, one texture each, of at most 16384 quads (65536 corners, what 16-bit indices
//   number). A ninth texture, or a full batch, draws the waiting quads first.
// - Quads of one texture are drawn in one call, not in the order they came: only the depth
//   test decides between them, so blending over them would differ from GL.
// - The model-view stack is its own, 32 deep; pushes beyond that and pops below the bottom are
//   ignored. The projection and texture matrices stay with the GL underneath.
// - glNormal3f is dropped: lighting is never on.
// - 64 texture names are tracked for deletion with the context; names beyond that are left to
//   the page's context.
// - glDrawPixels takes GL_RGB and GL_RGBA of GL_UNSIGNED_BYTE, drawn at the window's (0, 0) with
//   the pixel zoom; other formats draw nothing.
// - glReadPixels of GL_RGB and GL_UNSIGNED_BYTE is read as RGBA in strips of 320 x 240 pixels and
//   packed down; other formats go to the GL underneath as they are.
// - glHint(GL_PERSPECTIVE_CORRECTION_HINT) is dropped, since WebGL refuses it.
// - The GL underneath holds an identity model-view matrix while the layer is in use (and an
//   identity projection while it draws the batches), and sees the core's state only through it: a caller that draws straight to GL for a while hands the
//   context back with AdapterTakeOver.
#pragma once

#include "platform/gl_api.h"

// The core's GL table with every entry point taken by the adapter.
GlTable AdapterGlTable();

// Draws whatever quads are waiting. Every call below that is not part of building quads does
// this first, so the GL underneath always sees the calls in the core's order.
void AdapterFlush();

// Draws the last glDrawPixels picture again, as it was drawn, over whatever the core has drawn
// since: for a page whose canvas outlives the program's last window.
void AdapterShowLastPicture();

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
