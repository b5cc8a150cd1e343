// Problems named on standard error, one line each, as command-line tools do: in a terminal for
// the Linux program, in the browser's console for the browser one.
#include <cstdio>

#include "platform/platform.h"

void PlatformReportProblem(const char* text) { fprintf(stderr, "zul: %s\n", text); }
