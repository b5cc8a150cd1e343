// Map saves and loads against what a user's folder may hold in the map's place: FIFOs, folders,
// devices, links, read-only and unreadable files, files cut short, a second saver, and a save
// killed mid-way. Every case runs in a child process with a time limit, so a call that hangs
// fails its case; the child opens a window of its own, and this process never opens one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "isolated/child_process.h"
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
const char* const FOREIGN_FOLDER = "日本";
const char* const FOREIGN_MAP = "日本/map/0.map";

const char* const MESSAGES[] = {"Saving failed", "Loading failed", "Saving variables", "Loading variables"};

enum Operation { SAVE, LOAD };

uint64_t Fingerprint(const Bytes& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

std::string DescribeFile(const Bytes& bytes, mode_t mode) {
    char text[96];
    snprintf(text, sizeof text, "file mode %04o, %zu bytes, fingerprint %016llx", static_cast<unsigned>(mode & 07777),
             bytes.size(), static_cast<unsigned long long>(Fingerprint(bytes)));
    return text;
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
        else
            entries[name] = DescribeFile(ReadWholeFile(entry.path()), info.st_mode);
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

// In the child: the world of GRID_SALT, the seam's set-up, the operation, and what came of it.
std::string RunOperation(Operation op, const std::function<void()>& seam) {
    ResetAppForTest();
    if (!EnsureTestWindow(1)) return "no window";
    FillGrids(GRID_SALT);
    if (seam) seam();
    (op == SAVE ? SaveMap : LoadMap)(0);
    Scripted.OnSleep = nullptr;
    return DescribeGrids() + "; " + ShownMessage() + "; " + std::to_string(Scripted.Sleeps.size()) + " pauses";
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

struct HostileCase {
    const char* Name;
    Operation Op;
    std::function<void(const WorkingFolder&)> Prepare;  // in this process, before the child starts
    std::function<void()> Seam;  // in the child, just before the operation
    const char* ChangedFile;     // a save's new map, or the map a load's seam cuts; null: no change on disk
    const char* Outcome;         // what the child finds: grids; message on screen; pauses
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
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
    {"save with a hard link at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.Root() / "victim.txt", PatternBytes(1000, 99));
         fs::create_hard_link(f.Root() / "victim.txt", f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
    {"save with a dangling link at the new file's name", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         fs::create_symlink("../victim.txt", f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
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
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
    // The Windows program's LockFileEx under Wine: a record lock of the Wine server's process.
    {"save while the Windows program holds the new file", SAVE,
     [](const WorkingFolder& f) {
         WriteMap(f.MapFile(), MAP_FILE_BYTES);
         WriteWholeFile(f.MapFolder() / "0.map.saving", PatternBytes(1000, 99));
         HoldRecordLock(f.MapFolder() / "0.map.saving");
     },
     nullptr, nullptr, "unchanged; Saving failed; 1 pauses"},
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
        before[c.ChangedFile] = DescribeFile(file, info.st_mode);
        return before;
    }
    Bytes world = SavedWorld(GRID_SALT);
    mode_t mode = NewFileMode();
    struct stat info;
    if (stat(target.c_str(), &info) == 0) {
        const Bytes old = ReadWholeFile(target);
        if (old.size() > world.size()) world.insert(world.end(), old.begin() + MAP_FILE_BYTES, old.end());
        mode = info.st_mode;
    }
    before[c.ChangedFile] = DescribeFile(world, mode);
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
