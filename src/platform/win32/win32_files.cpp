// Files for the Win32 back end, on kernel32 handles. The program's paths (".\map\0.map") are
// already in Windows form.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/platform.h"

static PlatformFile FromHandle(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

PlatformFile PlatformOpenFileForReading(const char* path) {
    return FromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

PlatformFile PlatformCreateFileForWriting(const char* path) {
    return FromHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int64_t PlatformFileSize(PlatformFile file) {
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file, &size)) return -1;
    return static_cast<int64_t>(size.QuadPart);
}

bool PlatformSeekFile(PlatformFile file, int64_t offset) {
    if (!file || offset < 0) return false;
    LARGE_INTEGER target;
    target.QuadPart = offset;
    return SetFilePointerEx(file, target, nullptr, FILE_BEGIN) != 0;
}

int32_t PlatformReadFile(PlatformFile file, void* buffer, int32_t byteCount) {
    if (!file || byteCount <= 0) return 0;
    char* target = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        DWORD got = 0;
        if (!ReadFile(file, target + total, static_cast<DWORD>(byteCount - total), &got, nullptr) || got == 0) break;
        total += static_cast<int32_t>(got);
    }
    return total;
}

bool PlatformWriteFile(PlatformFile file, const void* buffer, int32_t byteCount) {
    if (!file || byteCount < 0) return false;
    const char* source = static_cast<const char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        DWORD put = 0;
        if (!WriteFile(file, source + total, static_cast<DWORD>(byteCount - total), &put, nullptr) || put == 0) {
            return false;
        }
        total += static_cast<int32_t>(put);
    }
    return true;
}

bool PlatformFlushFile(PlatformFile file) { return file && FlushFileBuffers(file) != 0; }

void PlatformCloseFile(PlatformFile file) {
    if (file) CloseHandle(file);
}

bool PlatformReplaceFile(const char* fromPath, const char* toPath) {
    return MoveFileExA(fromPath, toPath, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool PlatformDeleteFile(const char* path) { return DeleteFileA(path) != 0; }
