// The Windows program's entry point. It takes no notice of its command line or its arguments.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/gl_api.h"
#include "platform/platform.h"

// The folder path ends with a backslash.
static bool HoldsPictures(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW((folder + L"bmp_cube").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Started from its folder (a double click in Explorer), the program finds its pictures and maps
// in the working directory; started from anywhere else (a shortcut whose "Start in" is another
// folder, or a command line), it works in its own folder, as the Linux program does. When
// neither folder holds the pictures it stays where it was started, with grey walls.
static void EnterPictureFolder() {
    if (HoldsPictures(L".\\")) return;
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return;
    std::wstring folder(path.data(), length);
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    folder.resize(slash + 1);
    if (HoldsPictures(folder)) SetCurrentDirectoryW(folder.c_str());
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    EnterPictureFolder();
    Gl = SystemGlTable();
    return ZulMain();
}
