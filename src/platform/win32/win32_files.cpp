// Files for the Win32 back end, on kernel32's wide-character calls. Every path (the program's own,
// ".\map\0.map", or one that PlatformFollowLinks gave back, in UTF-8) is turned once into a full
// path of the \\?\ form, so that any folder name works, and the calls take paths longer than
// MAX_PATH as long as they fit into PLATFORM_PATH_SIZE bytes. Limits: Wine 8 starts no program in
// a working folder longer than MAX_PATH (nor can Windows have one), and gives no final name longer
// than that, so a map linked to such a path is refused. Wine shows no link's owner, nor a folder's
// sticky bit, nor a file's Unix group.
#include <windows.h>
#include <aclapi.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/platform.h"

constexpr DWORD WIDE_PATH_SIZE = 2 * PLATFORM_PATH_SIZE;  // room for the current folder in front of a relative path
const wchar_t LONG_PREFIX[] = L"\\\\?\\";
constexpr size_t LONG_PREFIX_LENGTH = 4;
constexpr DWORD TAIL_BLOCK_SIZE = 1 << 20;
// The attributes that a new map takes over from the one it replaces, as ReplaceFileW does.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The full path of path in the \\?\ form (\\?\UNC\ for a share); a device (\\.\NUL) keeps its own.
static bool ToWidePath(const char* path, wchar_t* wide) {
    wchar_t given[WIDE_PATH_SIZE];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, given, WIDE_PATH_SIZE) == 0) return false;
    if (wcsncmp(given, LONG_PREFIX, LONG_PREFIX_LENGTH) == 0) {
        wcscpy(wide, given);
        return true;
    }
    wchar_t full[WIDE_PATH_SIZE];
    const DWORD length = GetFullPathNameW(given, WIDE_PATH_SIZE, full, nullptr);
    if (length == 0 || length >= WIDE_PATH_SIZE - LONG_PREFIX_LENGTH - 3) return false;
    if (wcsncmp(full, L"\\\\.\\", 4) == 0) {
        wcscpy(wide, full);
    } else if (wcsncmp(full, L"\\\\", 2) == 0) {
        wcscpy(wide, LONG_PREFIX);
        wcscat(wide, L"UNC");
        wcscat(wide, full + 1);
    } else {
        wcscpy(wide, LONG_PREFIX);
        wcscat(wide, full);
    }
    return true;
}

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

// Opens whatever is at path (folders included) only to look at it; with flags
// FILE_FLAG_OPEN_REPARSE_POINT, a link itself rather than what it leads to.
static HANDLE OpenToExamine(const wchar_t* path, DWORD flags = 0) {
    return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The system's own full name of an open file or folder, in the \\?\ form.
static bool FinalName(HANDLE handle, wchar_t* name) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name, WIDE_PATH_SIZE, FILE_NAME_NORMALIZED);
    return length > 0 && length < WIDE_PATH_SIZE;
}

// True when the open file is the one named by path itself and was not reached through a link at
// that name. Windows opens a link as itself under FILE_FLAG_OPEN_REPARSE_POINT, which shows it as
// a reparse point; Wine follows a Unix link whatever the flags, so there the file's own name must
// be the name asked for, with the folder spelt as the system spells it.
static bool ReachedDirectly(HANDLE handle, const wchar_t* path, const BY_HANDLE_FILE_INFORMATION& info) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    const wchar_t* leaf = wcsrchr(path, L'\\');
    wchar_t folderPath[WIDE_PATH_SIZE];
    if (!leaf) return false;
    wcsncpy(folderPath, path, static_cast<size_t>(leaf - path));
    folderPath[leaf - path] = L'\0';
    wchar_t expected[WIDE_PATH_SIZE];
    wchar_t actual[WIDE_PATH_SIZE];
    HANDLE folder = OpenToExamine(folderPath);
    if (folder == INVALID_HANDLE_VALUE) return false;
    const bool named = FinalName(folder, expected) && wcslen(expected) + wcslen(leaf) < WIDE_PATH_SIZE;
    CloseHandle(folder);
    if (!named || !FinalName(handle, actual)) return false;
    wcscat(expected, leaf);
    return CompareStringOrdinal(expected, -1, actual, -1, TRUE) == CSTR_EQUAL;
}

// True when the access list lets everyone have one of these rights (or the whole of them, given
// generically).
static bool EveryoneMay(const ACL* dacl, DWORD rights) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!dacl || !AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return !dacl;
    bool may = false;
    for (DWORD i = 0; i < dacl->AceCount && !may; i++) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) break;
        const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        may = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && !(allowed->Header.AceFlags & INHERIT_ONLY_ACE) &&
              (allowed->Mask & (rights | GENERIC_ALL)) != 0 &&
              EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone);
    }
    FreeSid(everyone);
    return may;
}

// The folder that holds path lets everyone add files to it; true as well when that cannot be told.
static bool FolderOpenToAll(const wchar_t* path) {
    const wchar_t* leaf = wcsrchr(path, L'\\');
    if (!leaf) return true;
    wchar_t folder[WIDE_PATH_SIZE];
    wcsncpy(folder, path, static_cast<size_t>(leaf - path));
    folder[leaf - path] = L'\0';
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
        return true;
    }
    const bool open = EveryoneMay(dacl, FILE_ADD_FILE | GENERIC_WRITE);
    LocalFree(descriptor);
    return open;
}

// Whether this user may write the file: an open for writing asks the system, so that access
// lists count as well as the read-only attribute. A file that someone else holds open is not
// read-only for that.
static bool MayOpenForWriting(const wchar_t* path) {
    HANDLE handle = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

// What the open handle shows; info receives what the system says of it.
static PlatformFileKind KindOf(HANDLE handle, const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return FILE_KIND_NOT_REGULAR;
    if (!GetFileInformationByHandle(handle, info)) return FILE_KIND_UNREACHABLE;
    if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FILE_KIND_NOT_REGULAR;
    if (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) return FILE_KIND_READ_ONLY;
    return MayOpenForWriting(path) ? FILE_KIND_WRITABLE : FILE_KIND_READ_ONLY;
}

PlatformFileKind PlatformExamineFile(const char* path) {
    wchar_t wide[WIDE_PATH_SIZE];
    if (!ToWidePath(path, wide)) return FILE_KIND_UNREACHABLE;
    HANDLE handle = OpenToExamine(wide);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FILE_KIND_MISSING
                                                                              : FILE_KIND_UNREACHABLE;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const PlatformFileKind kind = KindOf(handle, wide, &info);
    CloseHandle(handle);
    return kind;
}

// Nothing at all stands at the name, not even a link that leads nowhere, which Wine cannot open
// as itself but cannot create a file over either. The file made to find out goes when it is closed.
static bool NothingAt(const wchar_t* path) {
    HANDLE probe = CreateFileW(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

// Where nothing stands at all, the full path comes back as it is. A link that leads nowhere
// cannot be followed (Wine cannot open it as itself to read where it would lead), nor can a file
// without a final name: Wine 8 gives none longer than MAX_PATH. Nor is a link in a folder that
// everyone may add to followed: Wine shows neither who made the link nor the folder's sticky bit,
// so another user may have put it there to lead a save onto a file of this user's.
bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize) {
    wchar_t wide[WIDE_PATH_SIZE];
    wchar_t final[WIDE_PATH_SIZE];
    if (!ToWidePath(path, wide)) return false;
    HANDLE handle = OpenToExamine(wide);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND && NothingAt(wide) &&
               WideCharToMultiByte(CP_UTF8, 0, wide, -1, target, targetSize, nullptr, nullptr) > 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool linked = !GetFileInformationByHandle(handle, &info) || !ReachedDirectly(handle, wide, info);
    const bool followed = FinalName(handle, final) && !(linked && FolderOpenToAll(wide));
    CloseHandle(handle);
    return followed && WideCharToMultiByte(CP_UTF8, 0, final, -1, target, targetSize, nullptr, nullptr) > 0;
}

PlatformFile PlatformOpenFileForReading(const char* path) {
    wchar_t wide[WIDE_PATH_SIZE];
    if (!ToWidePath(path, wide)) return nullptr;
    // A saver may put a new file in this one's place meanwhile; the reader keeps the old file.
    return KeepDiskFile(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The lock of a saver on its new file, on the byte at PLATFORM_SAVE_LOCK_OFFSET. Under Wine it is
// a Unix record lock, which other Wine prefixes and the Linux program see; the sharing mode 0 of
// the new file is seen only inside one Windows (or one Wine prefix).
static bool LockForSaving(HANDLE file) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(PLATFORM_SAVE_LOCK_OFFSET & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(PLATFORM_SAVE_LOCK_OFFSET >> 32);
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Marks the held file to be removed when its handle is closed.
static bool RemoveHeldFile(HANDLE file) {
    FILE_DISPOSITION_INFO removal = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal) != 0;
}

static HANDLE CreateNewFile(const wchar_t* path, SECURITY_ATTRIBUTES* rights) {
    return CreateFileW(path, GENERIC_WRITE | DELETE, 0, rights, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

static bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The rights a new file is made with, so that it is never open to more users than the file it is
// to replace, which is kept as ReplaceFileW keeps it. On Windows that is the old file's own access
// list. Wine shows a Unix file's rights as a list of its owner's and everyone's, and sets a list by
// giving the Unix group whatever the owner gets: there the new file is made with an empty list
// (Wine's mode 0000, given its owner's reading and writing as soon as it is made) when the old
// one shows nothing for everyone, and with the default rights otherwise. Either way Wine then
// shows the new file's list as the old one's. False when the old file's list cannot be read.
struct NewFileRights {
    SECURITY_ATTRIBUTES Attributes;
    SECURITY_DESCRIPTOR Private;
    ACL Empty;
    PSECURITY_DESCRIPTOR Copied;
    bool Given;      // Attributes are to be used
    bool OwnerOnly;  // under Wine: made with the empty list, owner's reading and writing to follow
};

static bool ChooseNewFileRights(HANDLE replaced, NewFileRights* rights) {
    *rights = {};
    if (!replaced) return true;
    PACL dacl = nullptr;
    if (GetSecurityInfo(replaced, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &rights->Copied) != ERROR_SUCCESS) {
        return false;
    }
    rights->Attributes.nLength = sizeof rights->Attributes;
    if (!UnderWine()) {
        rights->Attributes.lpSecurityDescriptor = rights->Copied;
        rights->Given = true;
    } else if (!EveryoneMay(dacl, FILE_READ_DATA | GENERIC_READ)) {
        InitializeSecurityDescriptor(&rights->Private, SECURITY_DESCRIPTOR_REVISION);
        InitializeAcl(&rights->Empty, sizeof rights->Empty, ACL_REVISION);
        SetSecurityDescriptorDacl(&rights->Private, TRUE, &rights->Empty, FALSE);
        rights->Attributes.lpSecurityDescriptor = &rights->Private;
        rights->Given = rights->OwnerOnly = true;
    }
    return true;
}

// Sets the attributes alone; zero times are left as they are. Under Wine, clearing the read-only
// attribute also gives the owner reading and writing.
static bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// A file that a killed save left at the new file's name is removed, but only a regular file with
// this one name, reached directly, and only once its lock is ours. One that another saver holds,
// a link, a file with another name and anything else stay as they are.
static bool RemoveLeftFile(const wchar_t* path) {
    HANDLE left = CreateFileW(path, GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (left == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool removed = KindOf(left, path, &info) == FILE_KIND_WRITABLE && info.nNumberOfLinks == 1 &&
                         ReachedDirectly(left, path, info) && LockForSaving(left) && RemoveHeldFile(left);
    CloseHandle(left);
    return removed;
}

// Always a new file of this program's own, never one opened through whatever stands at the name.
// Sharing mode 0: while it is held, no other program of this Windows can even open it.
PlatformFile PlatformCreateFileForWriting(const char* path, PlatformFile replaced) {
    wchar_t wide[WIDE_PATH_SIZE];
    NewFileRights rights;
    if (!ToWidePath(path, wide) || !ChooseNewFileRights(replaced, &rights)) return nullptr;
    SECURITY_ATTRIBUTES* given = rights.Given ? &rights.Attributes : nullptr;
    HANDLE file = CreateNewFile(wide, given);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && RemoveLeftFile(wide)) {
        file = CreateNewFile(wide, given);
    }
    LocalFree(rights.Copied);
    PlatformFile kept = KeepDiskFile(file);
    if (kept && (!LockForSaving(kept) || (rights.OwnerOnly && !SetAttributes(kept, FILE_ATTRIBUTE_NORMAL)))) {
        RemoveHeldFile(kept);
        CloseHandle(kept);
        return nullptr;
    }
    return kept;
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

// The first byte is checked, then each byte against the one before it, which memcmp does many
// bytes at a time.
static bool IsZero(const char* bytes, DWORD count) {
    return count == 0 || (bytes[0] == 0 && memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Blocks of zeros are passed over rather than written, and the size is set at the end: what was
// a hole (which reads as zeros) stays one where the file system keeps holes.
bool PlatformCopyFileTail(PlatformFile from, PlatformFile into, int64_t offset) {
    const int64_t size = PlatformFileSize(from);
    if (!into || size < 0 || offset < 0) return false;
    if (size <= offset) return true;
    std::vector<char> block(TAIL_BLOCK_SIZE);
    for (int64_t at = offset; at < size;) {
        const DWORD want = size - at < TAIL_BLOCK_SIZE ? static_cast<DWORD>(size - at) : TAIL_BLOCK_SIZE;
        if (!PlatformSeekFile(from, at) || PlatformReadFile(from, block.data(), static_cast<int32_t>(want)) !=
                                               static_cast<int32_t>(want)) {
            return false;
        }
        if (!IsZero(block.data(), want) &&
            !(PlatformSeekFile(into, at) && PlatformWriteFile(into, block.data(), static_cast<int32_t>(want)))) {
            return false;
        }
        at += want;
    }
    return PlatformSeekFile(into, size) && SetEndOfFile(into) != 0;
}

bool PlatformFlushFile(PlatformFile file) { return file && FlushFileBuffers(file) != 0; }

void PlatformCloseFile(PlatformFile file) {
    if (file) CloseHandle(file);
}

// Only a regular file that this user may write, reached directly, is replaced; *exists tells
// whether there is one at all, and *attributes are its own.
static bool MayReplace(const wchar_t* path, bool* exists, DWORD* attributes) {
    HANDLE old = OpenToExamine(path, FILE_FLAG_OPEN_REPARSE_POINT);
    *exists = old != INVALID_HANDLE_VALUE;
    if (!*exists) return GetLastError() == ERROR_FILE_NOT_FOUND && NothingAt(path);
    BY_HANDLE_FILE_INFORMATION info;
    const bool may = KindOf(old, path, &info) == FILE_KIND_WRITABLE && ReachedDirectly(old, path, info);
    *attributes = info.dwFileAttributes & KEPT_ATTRIBUTES;
    CloseHandle(old);
    return may;
}

// Renames the held file itself, whatever its old name leads to by now. The system takes the new
// name in its own form, \??\ where the program's has \\?\.
static bool RenameHeldFile(HANDLE file, const wchar_t* to, bool replace) {
    const size_t nameBytes = wcslen(to) * sizeof(wchar_t);
    std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + nameBytes);
    FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    rename->ReplaceIfExists = replace;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    memcpy(rename->FileName, to, nameBytes);
    if (wcsncmp(to, LONG_PREFIX, LONG_PREFIX_LENGTH) == 0) rename->FileName[1] = L'?';
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(block.size())) != 0;
}

// Wine refuses to put a file in the place of one that any program of its own holds open, whatever
// the sharing: a copy of the Windows program loading the map would make the save fail. The old
// file is then first moved aside, by a handle of its own (its readers share deleting it, and keep
// reading it), the held file takes its name, and the old one goes once its last reader closes it;
// if the held file cannot take the name, the old one is moved back. Only for those few
// microseconds is there no map at the name.
static bool ReplaceHeldOpenFile(HANDLE file, const wchar_t* to) {
    wchar_t aside[WIDE_PATH_SIZE];
    if (wcslen(to) + wcslen(L".replaced") >= WIDE_PATH_SIZE) return false;
    wcscpy(aside, to);
    wcscat(aside, L".replaced");
    HANDLE old = CreateFileW(to, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) return false;
    bool replaced = false;
    if (RenameHeldFile(old, aside, false)) {
        replaced = RenameHeldFile(file, to, false);
        if (replaced) {
            RemoveHeldFile(old);
        } else {
            RenameHeldFile(old, to, false);
        }
    }
    CloseHandle(old);
    return replaced;
}

// The held file is moved by its handle while it is still open (and locked), so no second saver
// can take it over and nothing but it can be moved: fromPath, its name, is not needed for that.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath) {
    (void)fromPath;
    wchar_t to[WIDE_PATH_SIZE];
    bool exists = false;
    DWORD attributes = 0;
    const bool replaced =
        file && ToWidePath(toPath, to) && MayReplace(to, &exists, &attributes) &&
        (!exists || SetAttributes(file, attributes)) &&
        (RenameHeldFile(file, to, exists) || (exists && GetLastError() == ERROR_ACCESS_DENIED && ReplaceHeldOpenFile(file, to)));
    if (!replaced && file) RemoveHeldFile(file);
    PlatformCloseFile(file);
    return replaced;
}

bool PlatformDeleteFile(PlatformFile file, const char* path) {
    wchar_t wide[WIDE_PATH_SIZE];
    const bool deleted = file ? RemoveHeldFile(file) : ToWidePath(path, wide) && DeleteFileW(wide) != 0;
    PlatformCloseFile(file);
    return deleted;
}
