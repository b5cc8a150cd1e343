// The core's GL table, which each back end fills at its start.
#include "platform/gl_api.h"

GlTable Gl;
