// The Windows program's entry point. It takes no notice of its command line or its arguments.
#include <windows.h>

#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ZulMain(); }
