// The system's own GL and GLU as the core's GL table, for the desktop back ends.
#include "platform/gl_api.h"

GlTable SystemGlTable() {
    GlTable table;
#define GL_TABLE_SYSTEM(name, gl, parameters, arguments) table.name = gl;
    GL_ENTRY_POINTS(GL_TABLE_SYSTEM)
#undef GL_TABLE_SYSTEM
    return table;
}
