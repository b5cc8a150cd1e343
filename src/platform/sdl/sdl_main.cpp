// The Linux program's entry point. Like the Windows one, it takes no notice of its arguments.
#include <SDL.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "platform/platform.h"
#include "platform/posix/posix_folders.h"

// The folder path ends with a slash.
static bool HoldsPictures(const std::string& folder) {
    struct stat info;
    const std::string path = folder + "bmp_cube";
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's own data folder for the program's maps: $XDG_DATA_HOME/zul/map/, by default
// ~/.local/share/zul/map/. A relative $XDG_DATA_HOME does not count, as the XDG base directories
// say. Empty when the user has no home folder.
static std::string UserMapFolder() {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/zul/map/";
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const struct passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/.local/share/zul/map/";
}

// The user may keep maps in the folder: its map/ or the folder itself is writable.
static bool MayKeepMaps(const std::string& folder) {
    return access((folder + "map").c_str(), W_OK) == 0 || access(folder.c_str(), W_OK) == 0;
}

// Where the pictures and the maps are:
// - the working directory, when it holds bmp_cube/ (a Windows program started from its folder
//   works there, and so does this one);
// - else the program's own folder (build/run/zul started from the repository, an unpacked
//   archive started from elsewhere);
// - else, for an installed program (/usr/games/zul), its installed data folder:
//   /usr/share/games/zul/bmp_cube/ beside /usr/games.
// The maps are kept beside the pictures, unless the user may not write there (an installed
// program, an archive unpacked by root): then in the user's data folder, made by the first save.
// When no folder holds the pictures the program runs where it was started, with grey walls.
static void ChooseFolders() {
    const std::string userMaps = UserMapFolder();
    if (HoldsPictures("./")) {
        if (!MayKeepMaps("./") && !userMaps.empty()) PosixSetFolders("", userMaps.c_str());
        return;
    }
    char* base = SDL_GetBasePath();  // ends with a slash
    const std::string own = base ? base : "";
    SDL_free(base);
    if (own.empty()) return;
    if (HoldsPictures(own) && MayKeepMaps(own) && chdir(own.c_str()) == 0) return;
    const std::string installed = own + "../share/games/zul/";
    const std::string pictures = HoldsPictures(own) ? own : HoldsPictures(installed) ? installed : "";
    if (pictures.empty() || userMaps.empty()) return;
    PosixSetFolders((pictures + "bmp_cube/").c_str(), userMaps.c_str());
}

int main(int, char**) {
    ChooseFolders();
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
