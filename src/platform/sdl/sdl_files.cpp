// Files for the SDL2 back end, on POSIX calls. Paths come in the program's Windows form
// (".\map\0.map") and are turned into "./map/0.map".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

// Counts the terminating zero, so the longest path that fits has 1023 characters.
constexpr size_t MAX_PATH_LENGTH = 1024;

// Copies the path with each backslash turned into a slash. A path that is too long is refused
// before anything is written to local, rather than cut short to name another file.
static bool ToLocalPath(const char* path, char* local) {
    const size_t length = strlen(path);
    if (length >= MAX_PATH_LENGTH) return false;
    // Runs up to and including length, so that the terminating zero is copied too.
    for (size_t i = 0; i <= length; i++) local[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

// Descriptors are stored one up, so that descriptor 0 is not mistaken for a failed open.
static PlatformFile FromDescriptor(int fd) { return fd < 0 ? nullptr : reinterpret_cast<PlatformFile>(static_cast<intptr_t>(fd) + 1); }
// Undoes FromDescriptor: a stored 1 gives descriptor 0, and null gives -1, which the system calls
// reject.
static int Descriptor(PlatformFile file) { return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1); }

PlatformFile PlatformOpenFileForReading(const char* path) {
    char local[MAX_PATH_LENGTH];
    if (!ToLocalPath(path, local)) return nullptr;
    const int fd = open(local, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    // A read-only open also succeeds on a folder, so anything but a regular file is closed again
    // and counts as a failed open.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return FromDescriptor(fd);
}

PlatformFile PlatformCreateFileForWriting(const char* path) {
    char local[MAX_PATH_LENGTH];
    if (!ToLocalPath(path, local)) return nullptr;
    // An existing file is emptied at once, before the first write; the mode counts only for a new
    // file and is narrowed by the umask.
    return FromDescriptor(open(local, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

int64_t PlatformFileSize(PlatformFile file) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

// Offsets count from the start of the file; one past the end is accepted, and reads there give 0
// bytes.
bool PlatformSeekFile(PlatformFile file, int64_t offset) {
    return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// One read may return less than asked, so it repeats until the buffer is full. The end of the file
// and an error both stop it, and the caller sees only a smaller total.
int32_t PlatformReadFile(PlatformFile file, void* buffer, int32_t byteCount) {
    char* target = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        const ssize_t got = read(Descriptor(file), target + total, static_cast<size_t>(byteCount - total));
        if (got <= 0) break;
        total += static_cast<int32_t>(got);
    }
    return total;
}

// Continues after partial writes; on false, some of the bytes may already be in the file.
bool PlatformWriteFile(PlatformFile file, const void* buffer, int32_t byteCount) {
    const char* source = static_cast<const char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        const ssize_t put = write(Descriptor(file), source + total, static_cast<size_t>(byteCount - total));
        if (put <= 0) return false;
        total += static_cast<int32_t>(put);
    }
    return true;
}

bool PlatformFlushFile(PlatformFile file) { return fsync(Descriptor(file)) == 0; }

void PlatformCloseFile(PlatformFile file) {
    if (file) close(Descriptor(file));
}

// An existing target is replaced in one step, so its name never stands for a half-written file;
// both paths must be on the same file system.
bool PlatformReplaceFile(const char* fromPath, const char* toPath) {
    char from[MAX_PATH_LENGTH];
    char to[MAX_PATH_LENGTH];
    if (!ToLocalPath(fromPath, from) || !ToLocalPath(toPath, to)) return false;
    return rename(from, to) == 0;
}

bool PlatformDeleteFile(const char* path) {
    char local[MAX_PATH_LENGTH];
    if (!ToLocalPath(path, local)) return false;
    return unlink(local) == 0;
}
