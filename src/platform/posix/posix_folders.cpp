// Where the POSIX file calls find the program's pictures and maps: the working directory, or the
// two folders that start-up chose.
#include "platform/posix/posix_folders.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

struct Folders {
    std::string Pictures;  // in place of ".\bmp_cube\"
    std::string Maps;      // in place of ".\map\"
};

Folders Chosen;

const char PICTURES_PREFIX[] = ".\\bmp_cube\\";
const char MAPS_PREFIX[] = ".\\map\\";

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

}  // namespace

void PosixSetFolders(const char* pictures, const char* maps) {
    Chosen.Pictures = pictures;
    Chosen.Maps = maps;
}

bool PosixLocalPath(const char* path, char* local) {
    std::string folder;
    const char* rest = path;
    if (!Chosen.Pictures.empty() && StartsWith(path, PICTURES_PREFIX)) {
        folder = Chosen.Pictures;
        rest = path + strlen(PICTURES_PREFIX);
    } else if (!Chosen.Maps.empty() && StartsWith(path, MAPS_PREFIX)) {
        folder = Chosen.Maps;
        rest = path + strlen(MAPS_PREFIX);
    }
    const size_t length = strlen(rest);
    if (folder.size() + length >= static_cast<size_t>(PLATFORM_PATH_SIZE)) return false;
    memcpy(local, folder.data(), folder.size());
    for (size_t i = 0; i <= length; i++) local[folder.size() + i] = rest[i] == '\\' ? '/' : rest[i];
    return true;
}

// Each missing folder on the way is made with mode 0700, as the XDG base directories ask for;
// folders that are there already, or links to folders, are left as they are.
bool PosixMakeMapFolder() {
    const std::string& maps = Chosen.Maps;
    for (size_t slash = maps.find('/', 1); slash != std::string::npos; slash = maps.find('/', slash + 1)) {
        const std::string folder = maps.substr(0, slash);
        struct stat info;
        if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}
