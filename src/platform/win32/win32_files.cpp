// Files for the Win32 back end, on kernel32 handles. The program's paths (".\map\0.map") are
// already in Windows form.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

// A handle is kept only for a file on a disk: pipes, consoles and devices are refused, so no
// read can wait on one.
static PlatformFile KeepDiskFile(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// Opens whatever is at path (folders included) only to look at it.
static HANDLE OpenToExamine(const char* path) {
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

PlatformFileKind PlatformExamineFile(const char* path) {
    HANDLE handle = OpenToExamine(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FILE_KIND_MISSING
                                                                              : FILE_KIND_UNREACHABLE;
    }
    BY_HANDLE_FILE_INFORMATION info;
    PlatformFileKind kind = FILE_KIND_UNREACHABLE;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = FILE_KIND_NOT_REGULAR;
    } else if (GetFileInformationByHandle(handle, &info)) {
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            kind = FILE_KIND_NOT_REGULAR;
        } else {
            kind = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? FILE_KIND_READ_ONLY : FILE_KIND_WRITABLE;
        }
    }
    CloseHandle(handle);
    return kind;
}

bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize) {
    HANDLE handle = OpenToExamine(path);
    DWORD length = 0;
    if (handle != INVALID_HANDLE_VALUE) {
        length = GetFinalPathNameByHandleA(handle, target, static_cast<DWORD>(targetSize), FILE_NAME_NORMALIZED);
        CloseHandle(handle);
    }
    if (length > 0 && length < static_cast<DWORD>(targetSize)) return true;
    // Nothing there, or no final name to be had: the path is taken as it is.
    if (static_cast<int32_t>(strlen(path)) >= targetSize) return false;
    strcpy(target, path);
    return true;
}

PlatformFile PlatformOpenFileForReading(const char* path) {
    return KeepDiskFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Share mode 0: while the file is open no other program can open it, so a second saver fails at
// its open, before it could empty the file.
PlatformFile PlatformCreateFileForWriting(const char* path) {
    return KeepDiskFile(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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

// A file that is open without sharing cannot be moved, so the handle is closed first; a read-only
// file is refused here because MoveFileExA would replace it as readily as any other.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath) {
    PlatformCloseFile(file);
    if (!file) return false;
    const PlatformFileKind old = PlatformExamineFile(toPath);
    const bool replaced = (old == FILE_KIND_MISSING || old == FILE_KIND_WRITABLE) &&
                          MoveFileExA(fromPath, toPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) DeleteFileA(fromPath);
    return replaced;
}

bool PlatformDeleteFile(PlatformFile file, const char* path) {
    PlatformCloseFile(file);
    return DeleteFileA(path) != 0;
}
