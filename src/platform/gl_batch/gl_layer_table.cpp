// The core's GL table of the browser program, in place of the empty one that other programs fill
// at their start: it holds the batching layer's entry points from the start, so that the
// link-time optimiser sees each call's target and makes the core's calls direct; the scene's
// cells are the layer's own loop of them, as on the desktop.
#include "platform/gl_batch/gl_adapter.h"

GlTable Gl = {
#define GL_LAYER_ENTRY(name, gl, parameters, arguments) Adapter##name,
    GL_ENTRY_POINTS(GL_LAYER_ENTRY)
#undef GL_LAYER_ENTRY
    AdapterSceneCells,
};
