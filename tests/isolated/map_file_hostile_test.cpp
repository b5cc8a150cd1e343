// Map saves and loads against what a user's folder may hold in the map's place: FIFOs, folders,
// devices, links (another user's in a shared folder among them), read-only and unreadable files,
// files cut short, access lists and extended attributes, a second saver, a file system without
// locks, a huge sparse tail, and a save killed mid-way. Every case runs in a child process with a
// time limit, so a call that hangs fails its case; the child opens a window of its own, and this
// process never opens one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "isolated/child_process.h"
#include "isolated/lockless_files.h"
#include "platform/platform.h"
#include "support/gl_window.h"
#include "support/map_test_support.h"
#include "support/scripted_input.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t GRID_SALT = 21;  // the world in memory before each case
constexpr uint32_t FILE_SALT = 22;  // the maps the cases start from
constexpr int CHILD_LIMIT_SECONDS = 120;
constexpr uid_t NOBODY = 65534;
constexpr uid_t STRANGER = 12345;  // a user with no file of its own here
const char* const FOREIGN_FOLDER = "日本";
const char* const FOREIGN_MAP = "日本/map/0.map";

const char* const MESSAGES[] = {"Saving failed", "Loading failed", "Saving variables", "Loading variables"};

enum Operation { SAVE, LOAD };

uint64_t Fingerprint(const Bytes& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// The access list that the kernel keeps in system.posix_acl_access, as getfacl writes it on one line.
std::string DescribeAccessList(const fs::path& path) {
    char blob[512];
    const ssize_t size = lgetxattr(path.c_str(), "system.posix_acl_access", blob, sizeof blob);
    if (size <= 4) return "";
    std::string text = ", access list";
    for (ssize_t at = 4; at + 8 <= size; at += 8) {
        uint16_t tag, permissions;
        uint32_t id;
        memcpy(&tag, blob + at, 2);
        memcpy(&permissions, blob + at + 2, 2);
        memcpy(&id, blob + at + 4, 4);
        const std::map<uint16_t, std::string> tags = {{1, "u::"}, {2, "u:"}, {4, "g::"}, {8, "g:"}, {16, "m::"}, {32, "o::"}};
        const std::string name = tags.count(tag) ? tags.at(tag) : "?:";
        text += " " + name + (tag == 2 || tag == 8 ? std::to_string(id) + ":" : "") + (permissions & 4 ? "r" : "-") +
                (permissions & 2 ? "w" : "-") + (permissions & 1 ? "x" : "-");
    }
    return text;
}

std::string DescribeUserAttributes(const fs::path& path) {
    char names[1024];
    const ssize_t size = llistxattr(path.c_str(), names, sizeof names);
    std::string text;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(strlen(names + at)) + 1) {
        if (strncmp(names + at, "user.", 5) != 0) continue;
        char value[256];
        const ssize_t length = lgetxattr(path.c_str(), names + at, value, sizeof value);
        text += std::string(", ") + (names + at) + "=" + std::string(value, length > 0 ? static_cast<size_t>(length) : 0);
    }
    return text;
}

// Mode, owner, access list and user attributes.
std::string DescribeRights(const fs::path& path, mode_t mode, uid_t owner, gid_t group) {
    char text[64];
    snprintf(text, sizeof text, "mode %04o, owner %u:%u", static_cast<unsigned>(mode & 07777), static_cast<unsigned>(owner),
             static_cast<unsigned>(group));
    return text + DescribeAccessList(path) + DescribeUserAttributes(path);
}

std::string DescribeFile(const Bytes& bytes, const std::string& rights) {
    char text[64];
    snprintf(text, sizeof text, ", %zu bytes, fingerprint %016llx", bytes.size(),
             static_cast<unsigned long long>(Fingerprint(bytes)));
    return "file " + rights + text;
}

// Every entry under root, links not followed: what it is, and for files their mode and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        struct stat info;
        lstat(entry.path().c_str(), &info);
        if (S_ISLNK(info.st_mode))
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (S_ISDIR(info.st_mode))
            entries[name] = "folder";
        else if (S_ISFIFO(info.st_mode))
            entries[name] = "FIFO";
        else if (S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode))
            entries[name] = "socket or device";
        else
            entries[name] = DescribeFile(ReadWholeFile(entry.path()),
                                         DescribeRights(entry.path(), info.st_mode, info.st_uid, info.st_gid));
    }
    return entries;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

// The grids after the case: as they were, filled from the map of FILE_SALT, or something else.
std::string DescribeGrids() {
    const Bytes file = PatternBytes(MAP_FILE_BYTES, FILE_SALT);
    const Bytes before = SavedWorld(GRID_SALT);
    const bool lastCellsKept = App.DungeonMap[WORLD_CELLS - 1] == PatternByte(WORLD_CELLS - 1, GRID_SALT) &&
                               App.FlagMap[WORLD_CELLS - 1] == PatternByte(WORLD_CELLS - 1, GRID_SALT + FLAG_SALT_OFFSET);
    auto holds = [&](const Bytes& world) {
        return FirstDifference(App.DungeonMap, world.data(), MAP_GRID_BYTES) == -1 &&
               FirstDifference(App.FlagMap, world.data() + MAP_GRID_BYTES, MAP_GRID_BYTES) == -1;
    };
    if (!lastCellsKept) return "last cells changed";
    if (holds(before)) return "unchanged";
    if (holds(file)) return "loaded";
    return "mixed";
}

std::string ShownMessage() {
    for (const char* message : MESSAGES)
        if (ScreenShowsMessage(message)) return message;
    return "no message";
}

// What a save's new file beside map/0.map may be seen as at a pause: no more open than the map,
// and never set-id. Empty while it is so (and for whatever else stands at its name).
std::string NewFileWiderThanMap() {
    struct stat saving, map;
    if (lstat("map/0.map.saving", &saving) != 0 || !S_ISREG(saving.st_mode) || stat("map/0.map", &map) != 0) return "";
    if ((saving.st_mode & 07000) == 0 && (saving.st_mode & 0777 & ~map.st_mode) == 0) return "";
    char text[96];
    snprintf(text, sizeof text, "; the new file was %04o beside a map of %04o", static_cast<unsigned>(saving.st_mode & 07777),
             static_cast<unsigned>(map.st_mode & 07777));
    return text;
}

std::string Problems() {
    std::string text;
    for (const std::string& problem : Scripted.Problems) text += (text.empty() ? "; " : " | ") + problem;
    return text;
}

// In the child: the world of GRID_SALT, the seam's set-up, the operation, and what came of it,
// with what standard error was told.
std::string RunOperation(Operation op, const std::function<void()>& seam) {
    ResetAppForTest();
    if (!EnsureTestWindow(1)) return "no window";
    FillGrids(GRID_SALT);
    if (seam) seam();
    std::string wider;
    const std::function<void(size_t)> inner = Scripted.OnSleep;
    Scripted.OnSleep = [&](size_t pauses) {
        if (wider.empty()) wider = NewFileWiderThanMap();
        if (inner) inner(pauses);
    };
    (op == SAVE ? SaveMap : LoadMap)(0);
    Scripted.OnSleep = nullptr;
    return DescribeGrids() + "; " + ShownMessage() + "; " + std::to_string(Scripted.Sleeps.size()) + " pauses" + wider +
           Problems();
}

void WriteMap(const fs::path& path, size_t bytes) { WriteWholeFile(path, PatternBytes(bytes, FILE_SALT)); }

// A lock that the case's "other saver" holds on the new file's name while the case runs.
int HeldLock = -1;

// The Wine server holds the Windows program's LockFileEx as a record lock of its own process. A
// process stands in for it here: this one's record locks would go with the first file it closes.
pid_t LockHolder = -1;

void HoldRecordLock(const fs::path& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    LockHolder = fork();
    if (LockHolder == 0) {
        struct flock region = {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        region.l_start = PLATFORM_SAVE_LOCK_OFFSET;
        region.l_len = 1;
        const int fd = open(file.c_str(), O_RDWR);
        const char locked = fd >= 0 && fcntl(fd, F_SETLK, &region) == 0 ? 'y' : 'n';
        if (write(ready[1], &locked, 1) == 1) pause();
        _exit(0);
    }
    char locked = 'n';
    if (LockHolder < 0 || read(ready[0], &locked, 1) != 1 || locked != 'y') ADD_FAILURE() << "no record lock on " << file;
    close(ready[0]);
    close(ready[1]);
}

void ReleaseLocks() {
    if (HeldLock >= 0) close(HeldLock);
    HeldLock = -1;
    if (LockHolder > 0) {
        kill(LockHolder, SIGKILL);
        waitpid(LockHolder, nullptr, 0);
    }
    LockHolder = -1;
}

// The shell's own tools for what has no call of its own here (setfacl, setfattr).
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not run: " << command;
}

// A link at map/0.map, as the given user made it, in a map folder that all may write (1777).
void SharedLink(const WorkingFolder& f, const char* target, uid_t linkOwner) {
    chmod(f.MapFolder().c_str(), 01777);
    fs::create_symlink(target, f.MapFile());
    lchown(f.MapFile().c_str(), linkOwner, linkOwner);
}

// A file that is not the user's: 1000 bytes of someone's notes, which a save must never reach.
void VictimFile(const WorkingFolder& f, uid_t owner) {
    fs::create_directory(f.Root() / "victim");
    WriteWholeFile(f.Root() / "victim" / "notes.txt", PatternBytes(1000, 99));
    chown((f.Root() / "victim").c_str(), owner, owner);
    chown((f.Root() / "victim" / "notes.txt").c_str(), owner, owner);
}

void BecomeUser(uid_t user) {
    if (setegid(user) != 0 || seteuid(user) != 0) ADD_FAILURE() << "cannot become user " << user;
}

struct HostileCase {
    const char* Name;
    Operation Op;
    std::function<void(const WorkingFolder&)> Prepare;  // in this process, before the child starts
    std::function<void()> Seam;  // in the child, just before the operation
    const char* ChangedFile;     // a save's new map, or the map a load's seam cuts; null: no change on disk
    const char* Outcome;         // what the child finds: grids; message on screen; pauses; standard error
    const char* NewRights = nullptr;  // the new map's mode and owner where they are not the old map's
};

const HostileCase CASES[] = {
    // Loads.
    {"load in a folder named in Japanese", LOAD,
     [](const WorkingFolder& f) {
         fs::create_directories(f.Root() / FOREIGN_FOLDER / "map");
         WriteMap(f.Root() / FOREIGN_FOLDER / "map" / "0.map", MAP_FILE_BYTES);
     },
     [] { chdir(FOREIGN_FOLDER); }, nullptr, "loaded; Loading variables; 17 pauses"},
    {"load of a FIFO", LOAD, [](const WorkingFolder& f) { mkfifo(f.MapFile().c_str(), 0644); }, nullptr, nullptr,
     "unchanged; Loading failed; 1 pauses"},
    {"load of a folder", LOAD, [](const WorkingFolder& f) { fs::create_directory(f.MapFile()); }, nullptr, nullptr,
     "unchanged; Loading failed; 1 pauses"},
    {"load of a device", LOAD, [](const WorkingFolder& f) { fs::create_symlink("/dev/zero", f.MapFile()); }, nullptr,
     nullptr, "unchanged; Loading failed; 1 pauses"},
    {"load through a dangling link", LOAD,
     [](const WorkingFolder& f) { fs::create_symlink("../elsewhere/real.map", f.MapFile()); }, nullptr, nullptr,
     "unchanged; Loading failed; 1 pauses"},
    {"load through a link", LOAD,
     [](const WorkingFolder& f) {
         fs::create_directory(f.Root() / "elsewhere");
         WriteMap(f.Root() / "elsewhere" / "real.map", MAP_FILE_BYTES);
         fs::create_symlink("../elsewhere/real.map", f.MapFile());
     },
     nullptr, nullptr, "loaded; Loading variables; 17 pauses"},
    {"load of a read-only map", LOAD,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0444);
     },
     nullptr, nullptr, "loaded; Loading variables; 17 pauses"},
    {"load of a short map", LOAD, [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES - 1); }, nullptr,
     nullptr, "unchanged; Loading failed; 1 pauses"},
    {"load of a long map", LOAD, [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES + 5000); }, nullptr,
     nullptr, "loaded; Loading variables; 17 pauses"},
    // Three steps in, the file is cut to 2.5 MB: the fourth read comes up empty.
    {"load of a map cut short while loading", LOAD, [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES); },
     [] {
         Scripted.OnSleep = [](size_t pauses) {
             if (pauses == 3) truncate("map/0.map", 2500000);
         };
     },
     "map/0.map", "unchanged; Loading failed; 4 pauses"},
    // Saves.
    {"save over a FIFO", SAVE, [](const WorkingFolder& f) { mkfifo(f.MapFile().c_str(), 0644); }, nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses"},
    {"save over a folder", SAVE, [](const WorkingFolder& f) { fs::create_directory(f.MapFile()); }, nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses"},
    {"save over a device", SAVE, [](const WorkingFolder& f) { fs::create_symlink("/dev/zero", f.MapFile()); }, nullptr,
     nullptr, "unchanged; Saving failed; 1 pauses"},
    {"save through a dangling link", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directory(f.Root() / "elsewhere");
         fs::create_symlink("../elsewhere/real.map", f.MapFile());
     },
     nullptr, "elsewhere/real.map", "unchanged; Saving variables; 17 pauses"},
    {"save through a link to a longer map", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directory(f.Root() / "elsewhere");
         WriteMap(f.Root() / "elsewhere" / "real.map", MAP_FILE_BYTES + 70000);
         chmod((f.Root() / "elsewhere" / "real.map").c_str(), 0640);
         fs::create_symlink("../elsewhere/real.map", f.MapFile());
     },
     nullptr, "elsewhere/real.map", "unchanged; Saving variables; 17 pauses"},
    {"save over a read-only map", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0444);
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
    {"save over a map of mode 0604", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0604);
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    // Root reads any file, so the save runs as nobody, who may write the folder but not read the map.
    {"save over a longer map that cannot be read", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES + 70000);
         chmod(f.MapFile().c_str(), 0222);
         chmod(f.Root().c_str(), 0755);
         chmod(f.MapFolder().c_str(), 0777);
     },
     [] { seteuid(NOBODY); }, nullptr, "unchanged; Saving failed; 1 pauses"},
    {"save over a short map", SAVE, [](const WorkingFolder& f) { WriteMap(f.MapFile(), 1000); }, nullptr, "map/0.map",
     "unchanged; Saving variables; 17 pauses"},
    {"save over a long map", SAVE, [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES + 70000); }, nullptr,
     "map/0.map", "unchanged; Saving variables; 17 pauses"},
    {"save in a folder named in Japanese", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directories(f.Root() / FOREIGN_FOLDER / "map");
         WriteMap(f.Root() / FOREIGN_FOLDER / "map" / "0.map", MAP_FILE_BYTES);
     },
     [] { chdir(FOREIGN_FOLDER); }, FOREIGN_MAP, "unchanged; Saving variables; 17 pauses"},
    // The user may write the folder, but the map is root's.
    {"save over another user's map of mode 0644", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0644);
         chmod(f.Root().c_str(), 0755);
         chown(f.MapFolder().c_str(), NOBODY, NOBODY);
     },
     [] { seteuid(NOBODY); }, nullptr, "unchanged; Saving failed; 1 pauses"},
    // Whatever stands at the new file's name and is no file of a killed save is left alone.
    {"save with a symbolic link at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.Root() / "victim.txt", PatternBytes(1000, 99));
         fs::create_symlink("../victim.txt", f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a symbolic link, which a save never "
     "removes"},
    {"save with a hard link at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.Root() / "victim.txt", PatternBytes(1000, 99));
         fs::create_hard_link(f.Root() / "victim.txt", f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a file with a second name, which a save "
     "never removes"},
    {"save with a dangling link at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         fs::create_symlink("../victim.txt", f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a symbolic link, which a save never "
     "removes"},
    {"save after a killed save left its new file", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES + 70000);
         WriteWholeFile(f.MapFolder() / "0.map.saving", PatternBytes(1000, 99));
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    {"save while another saver holds the new file", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.MapFolder() / "0.map.saving", PatternBytes(1000, 99));
         HeldLock = open((f.MapFolder() / "0.map.saving").c_str(), O_RDWR | O_CLOEXEC);
         flock(HeldLock, LOCK_EX);
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses; cannot save: another program is saving into ./map/0.map.saving"},
    // The Windows program's LockFileEx under Wine: a record lock of the Wine server's process.
    {"save while the Windows program holds the new file", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.MapFolder() / "0.map.saving", PatternBytes(1000, 99));
         HoldRecordLock(f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses; cannot save: another program is saving into ./map/0.map.saving"},
    // Whatever else stands at the new file's name stays too, and the save says why it failed.
    {"save with a folder at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         fs::create_directory(f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a folder, which a save never removes"},
    {"save with a FIFO at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         mkfifo((f.MapFolder() / "0.map.saving").c_str(), 0644);
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a FIFO, which a save never removes"},
    {"save with a socket at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         strcpy(address.sun_path, "map/0.map.saving");  // the test's working folder is f.Root()
         const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
         if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no socket";
         close(socketFd);
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a socket, which a save never removes"},
    {"save with a device at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         mknod((f.MapFolder() / "0.map.saving").c_str(), S_IFCHR | 0600, makedev(1, 3));
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving is a device, which a save never removes"},
    // A killed save's file in a folder where the user may no longer remove anything.
    {"save after a killed save left its new file where it cannot be removed", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.MapFolder() / "0.map.saving", PatternBytes(1000, 99));
         chmod(f.MapFile().c_str(), 0666);
         chmod((f.MapFolder() / "0.map.saving").c_str(), 0666);
         chmod(f.Root().c_str(), 0755);
     },
     [] { BecomeUser(NOBODY); }, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save: ./map/0.map.saving, left by an earlier save, cannot be removed: "
     "Permission denied"},
    // Another user's link in a shared folder is not followed, whoever saves; the folder owner's is.
    {"save as root through another user's link in a shared folder", SAVE,
     [](const WorkingFolder& f) {
         VictimFile(f, 0);
         SharedLink(f, "../victim/notes.txt", NOBODY);
     },
     nullptr, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save through ./map/0.map: it is a symbolic link of another user (uid "
     "65534) in a folder that all may write, which is never followed"},
    {"save as a second user through another user's link in a shared folder", SAVE,
     [](const WorkingFolder& f) {
         chmod(f.Root().c_str(), 0755);
         VictimFile(f, NOBODY);
         SharedLink(f, "../victim/notes.txt", STRANGER);
     },
     [] { BecomeUser(NOBODY); }, nullptr,
     "unchanged; Saving failed; 1 pauses; cannot save through ./map/0.map: it is a symbolic link of another user (uid "
     "12345) in a folder that all may write, which is never followed"},
    {"save through the folder owner's link in a shared folder", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directory(f.Root() / "elsewhere");
         WriteMap(f.Root() / "elsewhere" / "real.map", MAP_FILE_BYTES);
         SharedLink(f, "../elsewhere/real.map", NOBODY);
         chown(f.MapFolder().c_str(), NOBODY, NOBODY);
     },
     nullptr, "elsewhere/real.map", "unchanged; Saving variables; 17 pauses"},
    // A backslash is a character of a name: the save goes where the link leads, not into we/ird/.
    {"save through a link to a name that holds a backslash", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directory(f.Root() / "we\\ird");
         WriteMap(f.Root() / "we\\ird" / "real.map", MAP_FILE_BYTES);
         fs::create_symlink("../we\\ird/real.map", f.MapFile());
     },
     nullptr, "we\\ird/real.map", "unchanged; Saving variables; 17 pauses"},
    {"save through a link to a name that holds a backslash, beside a folder we/ird", SAVE,
     [](const WorkingFolder& f) {
         fs::create_directories(f.Root() / "we" / "ird");
         WriteMap(f.Root() / "we" / "ird" / "real.map", MAP_FILE_BYTES);
         fs::create_directory(f.Root() / "we\\ird");
         WriteMap(f.Root() / "we\\ird" / "real.map", MAP_FILE_BYTES);
         fs::create_symlink("../we\\ird/real.map", f.MapFile());
     },
     nullptr, "we\\ird/real.map", "unchanged; Saving variables; 17 pauses"},
    // Rights: the new map has the old one's, and its new file is never more open meanwhile.
    {"save over a map of mode 0600", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0600);
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    {"save over a map of mode 0640 with an access list", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chmod(f.MapFile().c_str(), 0640);
         Run("setfacl -m u:65534:rw " + f.MapFile().string());
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    {"save over a map with a user attribute", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         Run("setfattr -n user.origin -v 'drawn by hand' " + f.MapFile().string());
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    {"save as root over another user's map of mode 6777", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chown(f.MapFile().c_str(), NOBODY, NOBODY);
         chmod(f.MapFile().c_str(), 06777);
     },
     nullptr, "map/0.map", "unchanged; Saving variables; 17 pauses"},
    // A user who may write another's map, but not give it away: it becomes theirs, with no group.
    {"save as a second user over another user's map of mode 0666", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         chown(f.MapFile().c_str(), NOBODY, NOBODY);
         chmod(f.MapFile().c_str(), 0666);
         chmod(f.Root().c_str(), 0755);
         chmod(f.MapFolder().c_str(), 0777);
     },
     [] { BecomeUser(STRANGER); }, "map/0.map",
     "unchanged; Saving variables; 17 pauses; saved ./map/0.map as your own file: its owner (uid 65534) cannot be "
     "kept, and it may only read and write it as any other user | saved ./map/0.map without its group (gid 65534), "
     "which cannot be kept: no group may open it now",
     "mode 0606, owner 12345:12345"},
    // A file system without locks: the save goes on unguarded, says so, and leaves nothing behind.
    {"save where the file system has no locks (ENOLCK)", SAVE, [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES); },
     [] { LockFailure = ENOLCK; }, "map/0.map",
     "unchanged; Saving variables; 17 pauses; saving without a lock: the file system of ./map/0.map.saving keeps "
     "none, so this save is not guarded against another program saving at the same time"},
    {"save where the file system has no locks (EOPNOTSUPP)", SAVE,
     [](const WorkingFolder& f) { WriteMap(f.MapFile(), MAP_FILE_BYTES); }, [] { LockFailure = EOPNOTSUPP; }, "map/0.map",
     "unchanged; Saving variables; 17 pauses; saving without a lock: the file system of ./map/0.map.saving keeps "
     "none, so this save is not guarded against another program saving at the same time"},
};

// What the disk should hold after the case: as before, except for the changed file. After a save it
// holds the new world, with the old file's tail and permission bits if there was one, and no new
// file is left beside it; after a load cut short it holds its first 2.5 MB.
std::map<std::string, std::string> ExpectedAfter(const HostileCase& c, std::map<std::string, std::string> before,
                                                 const WorkingFolder& folder) {
    if (!c.ChangedFile) return before;
    const fs::path target = folder.Root() / c.ChangedFile;
    if (c.Op == LOAD) {
        const Bytes file = PatternBytes(2500000, FILE_SALT);
        struct stat info;
        stat(target.c_str(), &info);
        before[c.ChangedFile] = DescribeFile(file, DescribeRights(target, info.st_mode, info.st_uid, info.st_gid));
        return before;
    }
    Bytes world = SavedWorld(GRID_SALT);
    std::string rights = DescribeRights(target, NewFileMode(), geteuid(), getegid());
    struct stat info;
    if (stat(target.c_str(), &info) == 0) {
        const Bytes old = ReadWholeFile(target);
        if (old.size() > world.size()) world.insert(world.end(), old.begin() + MAP_FILE_BYTES, old.end());
        rights = DescribeRights(target, info.st_mode & 0777, info.st_uid, info.st_gid);
    }
    if (c.NewRights) rights = c.NewRights;
    before[c.ChangedFile] = DescribeFile(world, rights);
    before.erase(std::string(c.ChangedFile) + ".saving");
    return before;
}

TEST(MapFileHostile, EveryCaseEndsInTimeAndLosesNothing) {
    ResetAppForTest();
    ASSERT_FALSE(App.WindowOpen) << "this suite must never open a window of its own";
    for (const HostileCase& c : CASES) {
        SCOPED_TRACE(c.Name);
        WorkingFolder folder(true);
        c.Prepare(folder);
        const std::map<std::string, std::string> before = Snapshot(folder.Root());
        const std::map<std::string, std::string> expected = ExpectedAfter(c, before, folder);

        const ChildResult child = RunInChild([&] { return RunOperation(c.Op, c.Seam); }, CHILD_LIMIT_SECONDS);
        ReleaseLocks();

        if (!child.InTime || !child.Exited) {
            ADD_FAILURE() << (child.InTime ? "ended by signal " + std::to_string(child.Signal)
                                           : "still running after " + std::to_string(CHILD_LIMIT_SECONDS) + " s");
            continue;
        }
        EXPECT_EQ(child.Report, c.Outcome);
        EXPECT_EQ(Snapshot(folder.Root()), expected);
        // The link itself stays in place, whatever happened to the file it points at.
        const auto map = before.find("map/0.map");
        if (map != before.end() && map->second.rfind("link", 0) == 0) {
            EXPECT_TRUE(fs::is_symlink(folder.MapFile()));
        }
    }
}

// A map of 16 MB with a tail of 2 GiB that is nearly all hole, with data at its start, in its
// middle and at its end: the save keeps every byte and the holes (the blocks on disk stay as
// few), and the tail adds hardly any time: at most 2 s is allowed, checked here with a wide margin
// for a busy machine (copying the holes as data took 14 s).
TEST(MapFileHostile, ASparseTailKeepsItsHoles) {
    ResetAppForTest();
    ASSERT_FALSE(App.WindowOpen) << "this suite must never open a window of its own";
    WorkingFolder folder(true);
    const int64_t size = MAP_FILE_BYTES + (int64_t{2} << 30);
    const std::string start = "data at the start of the tail", middle = "data in its middle", end = "data at its end";
    const std::pair<int64_t, std::string> pieces[] = {
        {MAP_FILE_BYTES, start}, {MAP_FILE_BYTES + (int64_t{1} << 30), middle}, {size - int64_t(end.size()), end}};
    auto timedSave = [&](bool withTail) {
        WriteMap(folder.MapFile(), MAP_FILE_BYTES);
        const int fd = open(folder.MapFile().c_str(), O_WRONLY);
        for (const auto& piece : pieces)
            if (withTail && pwrite(fd, piece.second.data(), piece.second.size(), piece.first) != ssize_t(piece.second.size()))
                ADD_FAILURE() << "cannot write the tail";
        close(fd);
        const auto started = std::chrono::steady_clock::now();
        const ChildResult child = RunInChild([] { return RunOperation(SAVE, nullptr); }, CHILD_LIMIT_SECONDS);
        EXPECT_TRUE(child.InTime && child.Exited);
        EXPECT_EQ(child.Report, "unchanged; Saving variables; 17 pauses");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const double plain = timedSave(false);
    struct stat before;
    const double tailed = timedSave(true);
    struct stat after;
    ASSERT_EQ(stat(folder.MapFile().c_str(), &after), 0);
    // The map as it was before its save: written again the same way, to count its blocks.
    WriteMap(folder.Root() / "like.map", MAP_FILE_BYTES);
    const int like = open((folder.Root() / "like.map").c_str(), O_WRONLY);
    for (const auto& piece : pieces) EXPECT_EQ(pwrite(like, piece.second.data(), piece.second.size(), piece.first), ssize_t(piece.second.size()));
    close(like);
    ASSERT_EQ(stat((folder.Root() / "like.map").c_str(), &before), 0);

    EXPECT_EQ(after.st_size, size);
    EXPECT_LE(after.st_blocks, before.st_blocks + 2048) << "blocks of 512 bytes on disk: " << before.st_blocks
                                                        << " before the save, " << after.st_blocks << " after";
    const int saved = open(folder.MapFile().c_str(), O_RDONLY);
    for (const auto& piece : pieces) {
        std::string back(piece.second.size(), '\0');
        EXPECT_EQ(pread(saved, &back[0], back.size(), piece.first), ssize_t(back.size()));
        EXPECT_EQ(back, piece.second) << "at offset " << piece.first;
    }
    Bytes grids(MAP_FILE_BYTES);
    EXPECT_EQ(pread(saved, grids.data(), grids.size(), 0), ssize_t(grids.size()));
    EXPECT_TRUE(grids == SavedWorld(GRID_SALT)) << "the grids were not saved";
    close(saved);
    printf("a save took %.2f s without a tail and %.2f s with the 2 GiB sparse tail\n", plain, tailed);
    EXPECT_LT(tailed - plain, 8.0) << "the sparse tail made the save " << tailed - plain << " s longer";
}

// The save is killed (SIGKILL) right after the pause of each of these steps: within the dungeon
// stage, at the change to the flag stage, at its end, and after the new map is in place.
TEST(MapFileHostile, ASaveKilledAnywhereLeavesTheOldMapOrTheNewOne) {
    ResetAppForTest();
    ASSERT_FALSE(App.WindowOpen) << "this suite must never open a window of its own";
    WorkingFolder folder(true);
    const Bytes old = PatternBytes(MAP_FILE_BYTES + 70000, FILE_SALT);
    Bytes saved = SavedWorld(GRID_SALT);
    saved.insert(saved.end(), old.begin() + MAP_FILE_BYTES, old.end());
    struct KillPoint {
        size_t AfterPause;
        bool NewMapInPlace;
    };
    const KillPoint points[] = {{1, false}, {5, false}, {8, false}, {9, false}, {16, false}, {17, true}};
    for (const KillPoint& point : points) {
        SCOPED_TRACE("killed after pause " + std::to_string(point.AfterPause));
        WriteWholeFile(folder.MapFile(), old);
        const ChildResult child = RunInChild(
            [&] {
                return RunOperation(SAVE, [&] {
                    Scripted.OnSleep = [&](size_t pauses) {
                        if (pauses == point.AfterPause) raise(SIGKILL);
                    };
                });
            },
            CHILD_LIMIT_SECONDS);
        ASSERT_TRUE(child.InTime);
        EXPECT_EQ(child.Signal, SIGKILL);
        const Bytes now = ReadWholeFile(folder.MapFile());
        EXPECT_TRUE(now == (point.NewMapInPlace ? saved : old)) << "map/0.map holds " << now.size() << " bytes of neither";
    }
}

}  // namespace
