// The browser's saves. The POSIX calls do the file work on Emscripten's in-memory file system
// (posix_files.cpp, built here with its create, replace and delete named Posix*); around them this
// file keeps one saver per map across the tabs of this address (a Web Lock, as flock does on the
// desktop) and stores the finished file in the browser's storage before it takes the map's place,
// so a save counts as done only once the storage has it. The page's side is web_storage.js; each
// of its calls ends within its time limit, so no wait here can last for good.
#include <emscripten.h>

#include "platform/platform.h"

PlatformFile PosixCreateFileForWriting(const char* path, PlatformFile replaced);
bool PosixReplaceFile(PlatformFile file, const char* fromPath, const char* toPath);
bool PosixDeleteFile(PlatformFile file, const char* path);

EM_ASYNC_JS(int, TakeSaverLock, (const char* path), {
    return await Module['zulStorage'].takeLock(UTF8ToString(path)) ? 1 : 0;
});

EM_JS(void, ReleaseSaverLock, (const char* path), { Module['zulStorage'].releaseLock(UTF8ToString(path)); });

EM_ASYNC_JS(int, StoreFinishedFile, (const char* fromPath, const char* toPath), {
    return await Module['zulStorage'].storeFile(UTF8ToString(fromPath), UTF8ToString(toPath)) ? 1 : 0;
});

// A second tab saving the same map fails here at once, before anything is written.
PlatformFile PlatformCreateFileForWriting(const char* path, PlatformFile replaced) {
    if (!TakeSaverLock(path)) return nullptr;
    PlatformFile file = PosixCreateFileForWriting(path, replaced);
    if (!file) ReleaseSaverLock(path);
    return file;
}

// Stored first: a store that is refused, aborted or too slow leaves both the stored map and the
// one in map/ as they were, as a failed replace does on the desktop.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath) {
    bool replaced = false;
    if (file && StoreFinishedFile(fromPath, toPath)) {
        replaced = PosixReplaceFile(file, fromPath, toPath);
    } else if (file) {
        PosixDeleteFile(file, fromPath);
    }
    ReleaseSaverLock(fromPath);
    return replaced;
}

bool PlatformDeleteFile(PlatformFile file, const char* path) {
    const bool deleted = PosixDeleteFile(file, path);
    ReleaseSaverLock(path);
    return deleted;
}
