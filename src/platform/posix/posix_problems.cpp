// Problems the Linux program names on standard error, one line each, as command-line tools do.
#include <cstdio>

#include "platform/platform.h"

void PlatformReportProblem(const char* text) { fprintf(stderr, "zul: %s\n", text); }
