// Map files on a real disk: layout, save and load, the tail of longer files, and the failures that
// must leave the map on disk and the grids as they were.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "support/gl_window.h"
#include "support/map_test_support.h"
#include "support/scripted_input.h"

namespace fs = std::filesystem;

namespace {

// Each test builds its own WorkingFolder, fills the grids or a file with a numbered pattern, calls
// SaveMap or LoadMap for map 0, then compares bytes on disk, bytes in App, the recorded sleeps and
// the message on screen. App and Scripted are globals shared by the tests, so SetUp has to reset
// the state before each one.
class MapFileTest : public ::testing::Test {
  protected:
    // The fatal assertion keeps the test body from running without a window, which the message
    // checks need because they look at the screen.
    void SetUp() override {
        ResetAppForTest();
        ASSERT_TRUE(EnsureTestWindow(1));
    }

    // A transfer that runs to its end sleeps 1000 once per step, so comparing with this list
    // checks the number of steps and the length of each pause together.
    static std::vector<uint32_t> FullTransferSleeps() {
        return std::vector<uint32_t>(MAP_TRANSFER_STEPS, 1000);
    }
};

TEST_F(MapFileTest, SaveWritesBothGridsButTheirLastCellsIntoANewFile) {
    WorkingFolder folder(true);
    FillGrids(1);
    SaveMap(0);

    const Bytes file = ReadWholeFile(folder.MapFile());
    // This has to be fatal, since the comparisons below read up to the last byte of the file. Two
    // grids of 7,999,999 bytes make 15,999,998.
    ASSERT_EQ(file.size(), 15999998u);
    EXPECT_EQ(FirstDifference(file.data(), App.DungeonMap, MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(file.data() + MAP_GRID_BYTES, App.FlagMap, MAP_GRID_BYTES), -1);
    // A save must leave no helper file behind, so the map has to be the sole entry.
    EXPECT_EQ(FolderEntries(folder.MapFolder()), std::set<std::string>{"0.map"});
    EXPECT_EQ(Scripted.Sleeps, FullTransferSleeps());
    // FullTransferSleeps uses the same constant and would follow a change to it, so the number is
    // pinned here separately.
    EXPECT_EQ(MAP_TRANSFER_STEPS, 17);
    EXPECT_TRUE(ScreenShowsMessage("Saving variables"));
}

TEST_F(MapFileTest, LoadRestoresEveryCellButTheLastAndNothingElse) {
    WorkingFolder folder(true);
    FillGrids(2);
    // Copies are needed because the next FillGrids overwrites both grids before the load.
    const Bytes savedDungeon = Grid(App.DungeonMap);
    const Bytes savedFlags = Grid(App.FlagMap);
    SaveMap(0);

    FillGrids(3);
    // These come from the second fill, not the saved one: the file has no byte for the last cell,
    // so the load must leave it as it was just before.
    const uint8_t lastDungeon = App.DungeonMap[WORLD_CELLS - 1];
    const uint8_t lastFlag = App.FlagMap[WORLD_CELLS - 1];
    // Gives the turret table a recognisable mix that a load would disturb if it cleared or rebuilt
    // it. Slot 400, for example, gets 1, 0, 2, 7: in use because 400 % 3 is 1, then 400 % 200 and
    // 400 / 200.
    for (int32_t t = 0; t < MAX_TURRETS; t++)
        App.Turrets[t] = Turret{static_cast<uint8_t>(t % 3 == 1), static_cast<uint16_t>(t % 200),
                                static_cast<uint16_t>(t / 200), 7, 10.0f, 10.0f};
    App.TurretEnd = 4321;
    const std::vector<Turret> turrets(App.Turrets, App.Turrets + MAX_TURRETS);
    // The save above has already recorded a full set of sleeps, which would otherwise be counted
    // with those of the load.
    Scripted.Sleeps.clear();
    LoadMap(0);

    EXPECT_EQ(FirstDifference(App.DungeonMap, savedDungeon.data(), MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(App.FlagMap, savedFlags.data(), MAP_GRID_BYTES), -1);
    EXPECT_EQ(App.DungeonMap[WORLD_CELLS - 1], lastDungeon);
    EXPECT_EQ(App.FlagMap[WORLD_CELLS - 1], lastFlag);
    EXPECT_EQ(App.TurretEnd, 4321);
    for (int32_t t = 0; t < MAX_TURRETS; t++) {
        const Turret& now = App.Turrets[t];
        ASSERT_TRUE(now.InUse == turrets[t].InUse && now.CellX == turrets[t].CellX &&
                    now.CellY == turrets[t].CellY && now.CellZ == turrets[t].CellZ)
            << "turret slot " << t;
    }
    EXPECT_EQ(Scripted.Sleeps, FullTransferSleeps());
    EXPECT_TRUE(ScreenShowsMessage("Loading variables"));
}

// Longer than a map, too: what follows the grids is not read.
TEST_F(MapFileTest, LoadReadsAReadOnlyFileInFileOrder) {
    WorkingFolder folder(true);
    const Bytes file = PatternBytes(MAP_FILE_BYTES + 100, 4);
    WriteWholeFile(folder.MapFile(), file);
    // With write permission gone, the load has to manage with read access alone.
    fs::permissions(folder.MapFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    LoadMap(0);

    // Offset 7,999,999 is the first byte after the dungeon grid, so it belongs to flag cell 0. The
    // next check rules out the two grids being read in swapped order.
    EXPECT_EQ(App.FlagMap[0], file[7999999]);
    EXPECT_NE(App.DungeonMap[0], file[7999999]);
    EXPECT_EQ(FirstDifference(App.DungeonMap, file.data(), MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(App.FlagMap, file.data() + MAP_GRID_BYTES, MAP_GRID_BYTES), -1);
    EXPECT_EQ(ReadWholeFile(folder.MapFile()), file);
    EXPECT_EQ(Scripted.Sleeps, FullTransferSleeps());
}

TEST_F(MapFileTest, SaveKeepsTheTailOfALongerFile) {
    WorkingFolder folder(true);
    // 16,500,000 bytes leave a tail of 500,002 after the two grids, which the save has to carry
    // over unchanged.
    const Bytes old = PatternBytes(16500000, 5);
    WriteWholeFile(folder.MapFile(), old);
    FillGrids(6);
    SaveMap(0);

    const Bytes file = ReadWholeFile(folder.MapFile());
    ASSERT_EQ(file.size(), old.size());
    EXPECT_EQ(FirstDifference(file.data(), App.DungeonMap, MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(file.data() + MAP_GRID_BYTES, App.FlagMap, MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(file.data() + MAP_FILE_BYTES, old.data() + MAP_FILE_BYTES,
                              old.size() - MAP_FILE_BYTES),
              -1);
    EXPECT_EQ(FolderEntries(folder.MapFolder()), std::set<std::string>{"0.map"});
}

// Every way a transfer can fail before it starts: nothing on disk changes, the grids stay, and
// the failure is on screen for one pause.
TEST_F(MapFileTest, FailuresChangeNothingAndSaySo) {
    enum Operation { SAVE, LOAD };
    struct Case {
        const char* Name;
        Operation Op;
        // Whether the map folder exists before the call; a failed save must not create it either.
        bool MapFolder;
        int64_t OldFileBytes;  // -1: no map file
        bool NewFileBlocked;   // a folder sits where the new file would be made
        const char* Message;
    };
    const Case cases[] = {
        {"save without a map folder", SAVE, false, -1, false, "Saving failed"},
        {"save where the new file cannot be made", SAVE, true, MAP_FILE_BYTES, true, "Saving failed"},
        {"load without a map folder", LOAD, false, -1, false, "Loading failed"},
        {"load of a missing file", LOAD, true, -1, false, "Loading failed"},
        {"load of an empty file", LOAD, true, 0, false, "Loading failed"},
        {"load of a file one byte short", LOAD, true, MAP_FILE_BYTES - 1, false, "Loading failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WorkingFolder folder(c.MapFolder);
        const Bytes old = c.OldFileBytes < 0 ? Bytes() : PatternBytes(static_cast<size_t>(c.OldFileBytes), 7);
        // A size of 0 still writes a file, which keeps the empty file apart from the missing one.
        if (c.OldFileBytes >= 0) WriteWholeFile(folder.MapFile(), old);
        if (c.NewFileBlocked) fs::create_directory(folder.MapFolder() / "0.map.saving");
        // Taken after the blocking folder is made, so that folder is expected to survive the
        // failed save as well.
        const std::set<std::string> entries = FolderEntries(folder.MapFolder());
        FillGrids(8);
        // SetUp runs once for the whole test, not per case, so sleeps from the previous case must
        // be dropped here.
        Scripted.Sleeps.clear();

        (c.Op == SAVE ? SaveMap : LoadMap)(0);

        EXPECT_EQ(FolderEntries(folder.MapFolder()), entries);
        EXPECT_EQ(fs::exists(folder.MapFolder()), c.MapFolder);
        if (c.OldFileBytes >= 0) {
            EXPECT_EQ(ReadWholeFile(folder.MapFile()), old);
        }
        // The same fill number gives the same pattern, so the grids are copied first and then
        // refilled as the reference. Here all WORLD_CELLS are compared, including the last cell
        // that a transfer skips.
        const Bytes dungeon = Grid(App.DungeonMap);
        const Bytes flags = Grid(App.FlagMap);
        FillGrids(8);
        EXPECT_EQ(FirstDifference(dungeon.data(), App.DungeonMap, WORLD_CELLS), -1);
        EXPECT_EQ(FirstDifference(flags.data(), App.FlagMap, WORLD_CELLS), -1);
        EXPECT_EQ(Scripted.Sleeps, std::vector<uint32_t>{1000});
        EXPECT_TRUE(ScreenShowsMessage(c.Message));
        EXPECT_TRUE(PictureShowsMessage(App.FrameBuffer, c.Message));
    }
}

// The file size limit makes the disk refuse writes past 4.5 MB, in the middle of the dungeon
// stage, as a full disk would.
TEST_F(MapFileTest, SaveCutOffMidwayLeavesTheOldMapByteForByte) {
    WorkingFolder folder(true);
    const Bytes old = PatternBytes(MAP_FILE_BYTES, 9);
    WriteWholeFile(folder.MapFile(), old);
    FillGrids(10);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. After four
    // steps there is room for just 500,000 bytes of the fifth.
    limited.rlim_cur = 4500000;
    // By default SIGXFSZ ends the process. Ignoring it turns the oversized write into an ordinary
    // error that SaveMap can report, so this must come before the limit is set.
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    SaveMap(0);
    // Limit and handler are put back before any check runs, so a failing expectation cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ReadWholeFile(folder.MapFile()), old);
    EXPECT_EQ(FolderEntries(folder.MapFolder()), std::set<std::string>{"0.map"});
    // Four steps of a million bytes fit; the fifth is refused and shows the failure instead.
    EXPECT_EQ(Scripted.Sleeps, std::vector<uint32_t>(5, 1000));
    EXPECT_TRUE(ScreenShowsMessage("Saving failed"));
}

}  // namespace
