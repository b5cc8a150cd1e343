// The browser program's entry point. The core runs as it does on the desktop; when it ends, the
// page says so, with the exit code the desktop programs would give.
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/web/web_input.h"

EM_JS(void, ShowProgramEnded, (int exitCode), { Module['zulEnded'](exitCode); });

int main() {
    // The core's calls go to the GL emulation through the adapter, whose entry points the table
    // holds from the start.
    const int exitCode = ZulMain();
    StopListeningToPage();
    ShowProgramEnded(exitCode);
    return exitCode;
}
