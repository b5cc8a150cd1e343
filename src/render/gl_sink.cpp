// The table of GL entry points the frame draws through, filled with GL's own functions.
#include "render/gl_sink.h"

GlSink Gl;
