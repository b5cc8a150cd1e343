// What the Win32 back end's input file needs of its window file: the render window's handle.
#pragma once

#include <windows.h>

// The render window while one is open, else null.
HWND Win32RenderWindow();
