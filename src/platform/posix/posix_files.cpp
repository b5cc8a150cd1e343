// The file calls on POSIX, shared by the Linux, fuzz and browser builds. Paths come in the program's Windows form
// (".\map\0.map") and are turned into "./map/0.map"; a path that PlatformFollowLinks gave back is already in
// this system's form, where a backslash is a character of a name.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_folders.h"

#ifdef __EMSCRIPTEN__
// The browser's in-memory file system keeps no extended attributes, and so no access lists.
static ssize_t fgetxattr(int, const char*, void*, size_t) { return errno = ENOTSUP, -1; }
static ssize_t flistxattr(int, char*, size_t) { return errno = ENOTSUP, -1; }
static int fsetxattr(int, const char*, const void*, size_t, int) { return errno = ENOTSUP, -1; }
static int fremovexattr(int, const char*) { return errno = ENOTSUP, -1; }
#else
#include <sys/xattr.h>
#endif

constexpr int MAX_LINK_STEPS = 40;  // as the kernel's own limit on links followed in one lookup
constexpr size_t COPY_BLOCK_SIZE = 1 << 20;

// The program's paths hold no '/' and name their files in the folders that start-up chose
// (posix_folders.cpp), the working directory by default; every path of this system's own that
// PlatformFollowLinks gives back holds one, and is taken as it is.
static bool ToLocalPath(const char* path, char* local) {
    if (!strchr(path, '/')) return PosixLocalPath(path, local);
    const size_t length = strlen(path);
    if (length >= static_cast<size_t>(PLATFORM_PATH_SIZE)) return false;
    memcpy(local, path, length + 1);
    return true;
}

// One line on standard error saying why a save was refused, or what it could not keep.
static void ReportSaving(const char* format, ...) {
    char text[2 * PLATFORM_PATH_SIZE + 200];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    PlatformReportProblem(text);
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


// What a name stands for, in the words of a problem line.
static const char* KindName(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

enum SaveLock { LOCK_TAKEN, LOCK_HELD_ELSEWHERE, LOCK_MISSING };

// Some network and FUSE file systems keep no locks of one kind or of both.
static bool NoSuchLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// The lock of a saver on its new file: a flock, and a record lock on the one byte at
// PLATFORM_SAVE_LOCK_OFFSET, which is the kind that the Windows program's LockFileEx becomes under
// Wine, so that each program sees the other's save. The record lock belongs to the open file, as
// the flock does, not to the process. A system without one kind (an old kernel, the browser's file
// system) has the other; one without both leaves the save unguarded, and says so.
static SaveLock LockForSaving(int fd) {
    struct flock region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(PLATFORM_SAVE_LOCK_OFFSET);
    region.l_len = 1;
    bool guarded = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!guarded && !NoSuchLocks(errno)) return LOCK_HELD_ELSEWHERE;
    if (fcntl(fd, F_OFD_SETLK, &region) == 0) {
        guarded = true;
    } else if (!NoSuchLocks(errno)) {
        return LOCK_HELD_ELSEWHERE;
    }
    return guarded ? LOCK_TAKEN : LOCK_MISSING;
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

// A link is followed only as the kernel follows one under fs.protected_symlinks, whatever that
// setting says here: in a folder that is sticky and writable by all (as /tmp is), only a link of
// this user or of the folder's owner. Anyone else may have put it there to lead a save onto a
// file that this user may write and they may not.
static bool MayFollowLink(const char* link, const struct stat& linkInfo) {
    char folder[PLATFORM_PATH_SIZE];
    strcpy(folder, link);
    char* slash = strrchr(folder, '/');
    if (slash) {
        slash[1] = '\0';
    } else {
        strcpy(folder, ".");
    }
    struct stat folderInfo;
    if (stat(folder, &folderInfo) != 0) return false;
    const bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
    if (!shared || linkInfo.st_uid == geteuid() || linkInfo.st_uid == folderInfo.st_uid) return true;
    ReportSaving("cannot save through %s: it is a symbolic link of another user (uid %u) in a folder that all may "
                 "write, which is never followed",
                 link, static_cast<unsigned>(linkInfo.st_uid));
    return false;
}

bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize) {
    char current[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, current)) return false;
    for (int step = 0; step < MAX_LINK_STEPS; step++) {
        struct stat info;
        if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) break;  // no link (or nothing): this is the file
        if (!MayFollowLink(current, info)) return false;
        char link[PLATFORM_PATH_SIZE];
        const ssize_t length = readlink(current, link, sizeof link - 1);
        if (length < 0) return false;
        link[length] = '\0';
        char next[PLATFORM_PATH_SIZE];
        // A relative link counts from the folder that holds it.
        const char* slash = strrchr(current, '/');
        const int folderLength = link[0] == '/' || !slash ? 0 : static_cast<int>(slash - current + 1);
        if (snprintf(next, sizeof next, "%.*s%s", folderLength, current, link) >= static_cast<int>(sizeof next)) return false;
        memcpy(current, next, sizeof current);
    }
    // Given back in this system's form, which holds a '/' so that no call reads it as the program's.
    const char* prefix = strchr(current, '/') ? "" : "./";
    return snprintf(target, static_cast<size_t>(targetSize), "%s%s", prefix, current) < targetSize;
}

PlatformFile PlatformOpenFileForReading(const char* path) { return FromDescriptor(OpenRegularFile(path, O_RDONLY, 0)); }

// A file that a killed save left at the new file's name is removed, but only a regular file with
// no other name that this user may write, and only once its lock is ours: a file that another
// saver holds, a link and anything else stay as they are, and the save fails, saying why.
static bool RemoveLeftFile(const char* local) {
    struct stat named;
    if (lstat(local, &named) != 0) {
        if (errno == ENOENT) return true;
        ReportSaving("cannot save: %s cannot be examined: %s", local, strerror(errno));
        return false;
    }
    if (!S_ISREG(named.st_mode)) {
        ReportSaving("cannot save: %s is %s, which a save never removes", local, KindName(named.st_mode));
        return false;
    }
    if (named.st_nlink != 1) {
        ReportSaving("cannot save: %s is a file with a second name, which a save never removes", local);
        return false;
    }
    const int fd = open(local, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReportSaving("cannot save: %s, left by an earlier save, cannot be opened to be removed: %s", local, strerror(errno));
        return false;
    }
    struct stat held;
    bool removed = fstat(fd, &held) == 0 && SameFile(held, named);
    if (removed && LockForSaving(fd) == LOCK_HELD_ELSEWHERE) {
        ReportSaving("cannot save: another program is saving into %s", local);
        removed = false;
    }
    if (removed && StillNamed(fd, local) && unlink(local) != 0) {
        ReportSaving("cannot save: %s, left by an earlier save, cannot be removed: %s", local, strerror(errno));
        removed = false;
    }
    close(fd);
    return removed;
}

// Always a new file of this program's own, never one opened through whatever stands at the name.
// The lock is checked once more after it is taken: another saver may have taken the new file for
// one left behind and removed it in between. A new file that is not kept is removed again.
PlatformFile PlatformCreateFileForWriting(const char* path, PlatformFile replaced) {
    char local[PLATFORM_PATH_SIZE];
    if (!ToLocalPath(path, local) || !PosixMakeMapFolder() || !RemoveLeftFile(local)) return nullptr;
    const int fd = open(local, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaced ? 0600 : 0644);
    if (fd < 0) {
        ReportSaving("cannot save: %s cannot be made: %s", local, strerror(errno));
        return nullptr;
    }
    const SaveLock lock = LockForSaving(fd);
    const bool named = StillNamed(fd, local);
    if (lock == LOCK_HELD_ELSEWHERE || !named) {
        if (named) unlink(local);
        close(fd);
        ReportSaving("cannot save: another program is saving into %s", local);
        return nullptr;
    }
    if (lock == LOCK_MISSING) {
        ReportSaving("saving without a lock: the file system of %s keeps none, so this save is not guarded against "
                     "another program saving at the same time", local);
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

// The bytes from..from+count of one file to the same offsets of another: in the kernel where it
// can (which shares the blocks on a file system that clones), through a buffer otherwise.
static bool CopyRange(int from, int into, off_t offset, off_t count) {
    off_t in = offset;
    off_t out = offset;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    while (count > 0) {
        const ssize_t copied = copy_file_range(from, &in, into, &out, static_cast<size_t>(count), 0);
        if (copied > 0) {
            count -= copied;
            continue;
        }
        if (copied < 0 && errno == EINTR) continue;
        if (copied == 0 || !(errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) return false;
        break;
    }
#endif
    std::vector<char> block(count > 0 ? COPY_BLOCK_SIZE : 0);
    while (count > 0) {
        const size_t want = count < static_cast<off_t>(block.size()) ? static_cast<size_t>(count) : block.size();
        const ssize_t got = pread(from, block.data(), want, in);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = pwrite(into, block.data() + put, static_cast<size_t>(got - put), out + put);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            put += written;
        }
        in += got;
        out += got;
        count -= got;
    }
    return true;
}

// Only the ranges that hold data are copied; the holes between them stay holes, made by writing
// past them and by setting the size at the end.
bool PlatformCopyFileTail(PlatformFile from, PlatformFile into, int64_t offset) {
    struct stat info;
    if (!from || !into || offset < 0 || fstat(Descriptor(from), &info) != 0) return false;
    const off_t size = info.st_size;
    off_t position = static_cast<off_t>(offset);
    while (position < size) {
        off_t data = position;
        off_t end = size;
#ifdef SEEK_DATA
        data = lseek(Descriptor(from), position, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole is left
        if (data < 0) {
            data = position;  // a file system that cannot tell: all of it counts as data
        } else {
            end = lseek(Descriptor(from), data, SEEK_HOLE);
            if (end < 0 || end > size) end = size;
        }
#endif
        if (!CopyRange(Descriptor(from), Descriptor(into), data, end - data)) return false;
        position = end;
    }
    return size <= static_cast<off_t>(offset) || ftruncate(Descriptor(into), size) == 0;
}

bool PlatformFlushFile(PlatformFile file) { return file && fsync(Descriptor(file)) == 0; }

void PlatformCloseFile(PlatformFile file) {
    if (file) close(Descriptor(file));
}

// ---- The rights that the new file takes over from the one it replaces ----

constexpr const char ACCESS_LIST[] = "system.posix_acl_access";
constexpr const char USER_ATTRIBUTE_PREFIX[] = "user.";

// An access list as the kernel stores it in ACCESS_LIST: a 4-byte version, then entries of a
// 2-byte tag, 2-byte permissions and a 4-byte user or group id.
constexpr size_t ACL_HEADER_BYTES = 4;
constexpr size_t ACL_ENTRY_BYTES = 8;
constexpr uint16_t ACL_USER_OBJ = 0x01;
constexpr uint16_t ACL_GROUP_OBJ = 0x04;
constexpr uint16_t ACL_MASK = 0x10;

// The value of one extended attribute; empty and false when the file has none of that name.
static bool ReadAttribute(int fd, const char* name, std::vector<char>* value) {
    const ssize_t size = fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(fd, name, value->data(), value->size());
    if (got < 0) return false;
    value->resize(static_cast<size_t>(got));
    return true;
}

static uint16_t AclPermissions(const std::vector<char>& acl, size_t at) {
    uint16_t permissions;
    memcpy(&permissions, acl.data() + at + 2, 2);
    return permissions;
}

// Takes from each entry of the list what the new file's owner or group may not have: the owner
// entry is limited to reading and writing when the saver owns the file now, and the group entry
// gives nothing when the group could not be kept. Gives the group's rights through the list
// (the group entry, limited by the mask), for the file's mode when the list cannot be set.
static mode_t NarrowAccessList(std::vector<char>* acl, bool ownerKept, bool groupKept) {
    uint16_t group = 7;
    uint16_t mask = 7;
    for (size_t at = ACL_HEADER_BYTES; at + ACL_ENTRY_BYTES <= acl->size(); at += ACL_ENTRY_BYTES) {
        uint16_t tag;
        memcpy(&tag, acl->data() + at, 2);
        uint16_t permissions = AclPermissions(*acl, at);
        if (tag == ACL_USER_OBJ && !ownerKept) permissions &= 6;
        if (tag == ACL_GROUP_OBJ && !groupKept) permissions = 0;
        memcpy(acl->data() + at + 2, &permissions, 2);
        if (tag == ACL_GROUP_OBJ) group = permissions;
        if (tag == ACL_MASK) mask = permissions;
    }
    return static_cast<mode_t>(group & mask) << 3;
}

// The old file's owner and group, where this user may give them; what cannot be kept is said.
static void CarryOwner(int fd, const struct stat& old, const char* to, bool* ownerKept, bool* groupKept) {
    struct stat now;
    if (fstat(fd, &now) != 0) now.st_uid = now.st_gid = static_cast<uid_t>(-1);
    *ownerKept = now.st_uid == old.st_uid;
    *groupKept = now.st_gid == old.st_gid;
    if (!*ownerKept && fchown(fd, old.st_uid, old.st_gid) == 0) *ownerKept = *groupKept = true;
    if (!*groupKept && fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) *groupKept = true;
    if (!*ownerKept) {
        ReportSaving("saved %s as your own file: its owner (uid %u) cannot be kept, and it may only read and write it "
                     "as any other user",
                     to, static_cast<unsigned>(old.st_uid));
    }
    if (!*groupKept) {
        ReportSaving("saved %s without its group (gid %u), which cannot be kept: no group may open it now", to,
                     static_cast<unsigned>(old.st_gid));
    }
}

// The access list, which also sets the permission bits it stands for, or else the permission bits
// alone, both without set-user-id, set-group-id and sticky and narrowed to what the kept owner
// and group allow. A new file
// may have an access list of its own from its folder's default one: with no list on the old file
// it is removed, so that nobody the old file shut out gets in.
static bool CarryAccess(int fd, int old, const struct stat& oldInfo, const char* to, bool ownerKept, bool groupKept) {
    mode_t mode = oldInfo.st_mode & 0777;
    if (!ownerKept) mode &= ~static_cast<mode_t>(S_IXUSR);
    if (!groupKept) mode &= ~static_cast<mode_t>(S_IRWXG);
    std::vector<char> acl;
    const bool listed = old >= 0 && ReadAttribute(old, ACCESS_LIST, &acl) && acl.size() > ACL_HEADER_BYTES;
    if (listed) {
        const mode_t groupMode = NarrowAccessList(&acl, ownerKept, groupKept);
        if (fsetxattr(fd, ACCESS_LIST, acl.data(), acl.size(), 0) == 0) return true;
        ReportSaving("saved %s without its access list, which cannot be set: %s; only its owner, group and others "
                     "keep their rights", to, strerror(errno));
        mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | groupMode;
    }
    if (fchmod(fd, mode) != 0) {
        ReportSaving("cannot save %s: its permission bits cannot be set: %s", to, strerror(errno));
        return false;
    }
    if (fremovexattr(fd, ACCESS_LIST) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        ReportSaving("cannot save %s: the new file's own access list cannot be removed: %s", to, strerror(errno));
        return false;
    }
    return true;
}

// The user's extended attributes; those of other kinds (security labels, capabilities, trusted
// ones) belong to the system and are not carried.
static void CarryUserAttributes(int fd, int old, const char* to) {
    const ssize_t size = old >= 0 ? flistxattr(old, nullptr, 0) : -1;
    if (size <= 0) return;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = flistxattr(old, names.data(), names.size());
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        if (strncmp(name, USER_ATTRIBUTE_PREFIX, sizeof USER_ATTRIBUTE_PREFIX - 1) != 0) continue;
        std::vector<char> value;
        if (!ReadAttribute(old, name, &value) || fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
            ReportSaving("saved %s without its attribute %s, which cannot be carried over: %s", to, name, strerror(errno));
        }
    }
}

// Only a regular file that this user may write is replaced, and the new file takes over its
// rights first. With nothing to replace, the new file keeps the rights it was made with.
static bool TakeOverRights(int fd, const char* to) {
    struct stat named;
    if (lstat(to, &named) != 0) return errno == ENOENT;
    if (!S_ISREG(named.st_mode) || !MayWrite(to, named.st_mode)) return false;
    int old = open(to, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat oldInfo;
    if (old >= 0 && (fstat(old, &oldInfo) != 0 || !SameFile(oldInfo, named))) {
        close(old);
        return false;
    }
    if (old < 0) {
        ReportSaving("saved %s without its access list and attributes, which cannot be read: %s", to, strerror(errno));
        oldInfo = named;
    }
    bool ownerKept = false;
    bool groupKept = false;
    CarryOwner(fd, oldInfo, to, &ownerKept, &groupKept);
    const bool carried = CarryAccess(fd, old, oldInfo, to, ownerKept, groupKept);
    if (carried) CarryUserAttributes(fd, old, to);
    if (old >= 0) close(old);
    return carried;
}

// The rename happens while the lock is still held, so no second program can take the file over
// between the last write and the moment it is in place; and only while the name still leads to
// the held file, so that nothing else is moved or removed under it.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath) {
    char from[PLATFORM_PATH_SIZE];
    char to[PLATFORM_PATH_SIZE];
    const bool ours = file && ToLocalPath(fromPath, from) && StillNamed(Descriptor(file), from);
    const bool replaced = ours && ToLocalPath(toPath, to) && TakeOverRights(Descriptor(file), to) && rename(from, to) == 0;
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
