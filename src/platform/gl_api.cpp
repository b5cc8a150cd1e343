// The core's GL table, which each back end fills at its start; in the browser program it holds
// the batching layer's entry points from the start, so that the linker's optimiser can see each
// call's target.
#include "platform/gl_api.h"

#ifdef ZUL_GL_TABLE_OF_THE_LAYER
#include "platform/gl_batch/gl_adapter.h"

GlTable Gl = {
#define GL_LAYER_ENTRY(name, gl, parameters, arguments) Adapter##name,
    GL_ENTRY_POINTS(GL_LAYER_ENTRY)
#undef GL_LAYER_ENTRY
};
#else
GlTable Gl;
#endif
