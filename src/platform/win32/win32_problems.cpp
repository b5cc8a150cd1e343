// The Windows program has no console to name problems on; what it cannot load stays grey.
#include "platform/platform.h"

void PlatformReportProblem(const char*) {}
