// The Win32 back end's own handles of the one render window, shared by its window and input files.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/platform.h"

struct Win32WindowHandles {
    HINSTANCE Instance;
    HWND Window;
    HDC DeviceContext;
    HGLRC RenderContext;
    PlatformEventHandler Handler;  // the core's window procedure
};

extern Win32WindowHandles Win32;
