// OpenGL 1.1 and GLU for the portable core. Windows' GL headers need <windows.h> first, which only
// the platform folder may include, so every core file takes its GL declarations from here.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>
