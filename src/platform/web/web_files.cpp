// The browser's saves and loads. The POSIX calls do the file work on Emscripten's in-memory file
// system (posix_files.cpp, built here with its examine, open, create, replace and delete named
// Posix*); around them this file keeps one saver per map across the tabs of this address (a Web
// Lock, as flock does on the desktop), stores the finished file in the browser's storage before it
// takes the map's place, so a save counts as done only once the storage has it, and reads a map
// from the storage as it is at that moment before it is looked at, so every tab loads the map
// that any tab stored last. The page's side is web_storage.js; each
// of its calls ends within its time limit, so no wait here can last for good.
#include <emscripten.h>

#include "platform/platform.h"

PlatformFileKind PosixExamineFile(const char* path);
PlatformFile PosixOpenFileForReading(const char* path);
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

EM_JS(int, IsStoredFile, (const char* path), { return Module['zulStorage'].isStoredPath(UTF8ToString(path)) ? 1 : 0; });

EM_ASYNC_JS(int, FetchStoredFile, (const char* path), {
    return await Module['zulStorage'].fetchFile(UTF8ToString(path)) ? 1 : 0;
});

// The file in map/ becomes what the storage holds now, or goes when it holds none. False when the
// storage cannot tell: then the page's copy, which may be older, is not used.
static bool TakeStoredFile(const char* path) { return !IsStoredFile(path) || FetchStoredFile(path); }

PlatformFileKind PlatformExamineFile(const char* path) {
    return TakeStoredFile(path) ? PosixExamineFile(path) : FILE_KIND_UNREACHABLE;
}

PlatformFile PlatformOpenFileForReading(const char* path) {
    return TakeStoredFile(path) ? PosixOpenFileForReading(path) : nullptr;
}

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
