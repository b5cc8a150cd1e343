// The file calls on POSIX, shared by the Linux, fuzz and browser builds. Paths come in the program's Windows form
// (".\map\0.map") and are turned into "./map/0.map".
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/posix_folders.h"

constexpr int MAX_LINK_STEPS = 40;  // as the kernel's own limit on links followed in one lookup

// In the folders that start-up chose (posix_folders.cpp), the working directory by default.
static bool ToLocalPath(const char* path, char* local) { return PosixLocalPath(path, local); }

static void ToProgramPath(char* path) {
    for (char* c = path; *c; c++)
        if (*c == '/') *c = '\\';
}

// Descriptors are stored one up, so that descriptor 0 is not mistaken for a failed open.
static PlatformFile FromDescriptor(int fd) { return fd < 0 ? nullptr : reinterpret_cast<PlatformFile>(static_cast<intptr_t>(fd) + 1); }
static int Descriptor(PlatformFile file) { return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1); }

static bool HasWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// A file is writable when this user may open it for writing (as the kernel decides, with the
// effective ids), and it has a write bit at all: root may write anything, but a file with no
// write bit stays read-only for root too.
static bool MayWrite(const char* local, mode_t mode) {
    return HasWriteBit(mode) && faccessat(AT_FDCWD, local, W_OK, AT_EACCESS) == 0;
}

static bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True while the name still leads, without following a link, to the file that fd holds.
static bool StillNamed(int fd, const char* local) {
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && lstat(local, &named) == 0 && SameFile(held, named);
}

// The lock of a saver on its new file: a flock, and a record lock on the one byte at
// PLATFORM_SAVE_LOCK_OFFSET, which is the kind that the Windows program's LockFileEx becomes under
// Wine, so that each program sees the other's save. The record lock belongs to the open file, as
// the flock does, not to the process. A system without such record locks (an old kernel, the
// browser's file system) has only the flock.
static bool LockForSaving(int fd) {
    struct flock region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(PLATFORM_SAVE_LOCK_OFFSET);
    region.l_len = 1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    return fcntl(fd, F_OFD_SETLK, &region) == 0 || errno == EINVAL || errno == ENOLCK || errno == ENOTSUP;
}

// Opens with O_NONBLOCK, so that a FIFO without a writer (or reader) cannot make the open wait,
// and keeps the descriptor only if it is a regular file; blocking is switched back on for it.
static int OpenRegularFile(const char* path, int flags, mode_t mode) {
    char local[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, local)) return -1;
    const int fd = open(local, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

PlatformFileKind PlatformExamineFile(const char* path) {
    char local[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, local)) return FILE_KIND_UNREACHABLE;
    struct stat info;
    if (stat(local, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? FILE_KIND_MISSING : FILE_KIND_UNREACHABLE;
    if (!S_ISREG(info.st_mode)) return FILE_KIND_NOT_REGULAR;
    return MayWrite(local, info.st_mode) ? FILE_KIND_WRITABLE : FILE_KIND_READ_ONLY;
}

bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize) {
    char current[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, current)) return false;
    for (int step = 0; step < MAX_LINK_STEPS; step++) {
        char link[PLATFORM_PATH_SIZE];
        const ssize_t length = readlink(current, link, sizeof link - 1);
        if (length < 0) break;  // no link (or nothing at all): this is the file
        link[length] = '\0';
        char next[PLATFORM_PATH_SIZE];
        // A relative link counts from the folder that holds it.
        const char* slash = strrchr(current, '/');
        const int folderLength = link[0] == '/' || !slash ? 0 : static_cast<int>(slash - current + 1);
        if (snprintf(next, sizeof next, "%.*s%s", folderLength, current, link) >= static_cast<int>(sizeof next)) return false;
        memcpy(current, next, sizeof current);
    }
    if (static_cast<int32_t>(strlen(current)) >= targetSize) return false;
    strcpy(target, current);
    ToProgramPath(target);
    return true;
}

PlatformFile PlatformOpenFileForReading(const char* path) { return FromDescriptor(OpenRegularFile(path, O_RDONLY, 0)); }

// A file that a killed save left at the new file's name is removed, but only a regular file with
// no other name that this user may write, and only once its lock is ours: a file that another
// saver holds, a link and anything else stay as they are, and the save fails.
static bool RemoveLeftFile(const char* local) {
    struct stat named;
    if (lstat(local, &named) != 0) return errno == ENOENT;
    if (!S_ISREG(named.st_mode) || named.st_nlink != 1) return false;
    const int fd = open(local, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held;
    const bool removed = fstat(fd, &held) == 0 && SameFile(held, named) && LockForSaving(fd) && StillNamed(fd, local) &&
                         unlink(local) == 0;
    close(fd);
    return removed;
}

// Always a new file of this program's own, never one opened through whatever stands at the name.
// The lock is checked once more after it is taken: another saver may have taken the new file for
// one left behind and removed it in between.
PlatformFile PlatformCreateFileForWriting(const char* path) {
    char local[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, local) || !PosixMakeMapFolder() || !RemoveLeftFile(local)) return nullptr;
    const int fd = open(local, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (!LockForSaving(fd) || !StillNamed(fd, local)) {
        close(fd);
        return nullptr;
    }
    return FromDescriptor(fd);
}

int64_t PlatformFileSize(PlatformFile file) {
    struct stat info;
    if (!file || fstat(Descriptor(file), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool PlatformSeekFile(PlatformFile file, int64_t offset) {
    if (!file || offset < 0) return false;
    return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

int32_t PlatformReadFile(PlatformFile file, void* buffer, int32_t byteCount) {
    if (!file || byteCount <= 0) return 0;
    char* target = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        const ssize_t got = read(Descriptor(file), target + total, static_cast<size_t>(byteCount - total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<int32_t>(got);
    }
    return total;
}

bool PlatformWriteFile(PlatformFile file, const void* buffer, int32_t byteCount) {
    if (!file || byteCount < 0) return false;
    const char* source = static_cast<const char*>(buffer);
    int32_t total = 0;
    while (total < byteCount) {
        const ssize_t put = write(Descriptor(file), source + total, static_cast<size_t>(byteCount - total));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        total += static_cast<int32_t>(put);
    }
    return true;
}

bool PlatformFlushFile(PlatformFile file) { return file && fsync(Descriptor(file)) == 0; }

void PlatformCloseFile(PlatformFile file) {
    if (file) close(Descriptor(file));
}

// Only a regular file that this user may write is replaced; the new file takes over its
// permission bits.
static bool MayReplace(int fd, const char* to) {
    struct stat old;
    if (lstat(to, &old) != 0) return errno == ENOENT;
    return S_ISREG(old.st_mode) && MayWrite(to, old.st_mode) && fchmod(fd, old.st_mode & 07777) == 0;
}

// The rename happens while the lock is still held, so no second program can take the file over
// between the last write and the moment it is in place; and only while the name still leads to
// the held file, so that nothing else is moved or removed under it.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath) {
    char from[PLATFORM_PATH_SIZE];
    char to[PLATFORM_PATH_SIZE];
    const bool ours = file && ToLocalPath(fromPath, from) && StillNamed(Descriptor(file), from);
    const bool replaced = ours && ToLocalPath(toPath, to) && MayReplace(Descriptor(file), to) && rename(from, to) == 0;
    if (!replaced && ours) unlink(from);
    PlatformCloseFile(file);
    return replaced;
}

bool PlatformDeleteFile(PlatformFile file, const char* path) {
    char local[PLATFORM_PATH_SIZE];
    const bool deleted =
        ToLocalPath(path, local) && (!file || StillNamed(Descriptor(file), local)) && unlink(local) == 0;
    PlatformCloseFile(file);
    return deleted;
}
