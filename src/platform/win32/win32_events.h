// Win32 window messages turned into the core's events: the one place that knows their numbers
// and how WPARAM and LPARAM pack them.
#pragma once

#include <windows.h>

#include "platform/platform.h"

// Fills *event for one message. True when the window procedure handles the message itself
// (it then returns 0); false when it goes on to DefWindowProcA as well.
bool TranslateWin32Message(UINT message, WPARAM wParam, LPARAM lParam, PlatformEvent* event);
