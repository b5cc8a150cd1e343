// The Linux program's entry point. Like the Windows one, it takes no notice of its arguments.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/platform.h"

static bool HoldsPictures(const char* folder) {
    struct stat info;
    const std::string path = std::string(folder) + "bmp_cube";
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A Windows program started from its folder has that folder as its working directory; started
// from anywhere else (build/run/zul from the repository), the program's own folder holds the
// pictures and the maps, so it works from there. False when neither folder holds them: the
// program then runs where it was started, with grey walls, as when the pictures are missing.
static bool EnterPictureFolder() {
    if (HoldsPictures("./")) return true;
    char* base = SDL_GetBasePath();
    const bool entered = base && HoldsPictures(base) && chdir(base) == 0;
    SDL_free(base);
    return entered;
}

int main(int, char**) {
    EnterPictureFolder();
    // Through the batching layer the frame costs a fraction of the driver's immediate mode on a
    // software GL such as llvmpipe; the direct build is kept for comparing the two.
#ifdef ZUL_DIRECT_GL
    Gl = SystemGlTable();
#else
    Gl = AdapterGlTable();
#endif
    const int exitCode = ZulMain();
    SDL_Quit();
    return exitCode;
}
