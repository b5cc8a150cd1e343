// Map files on a real disk: layout, save and load, the tail of longer files, and the failures that
// must leave the map on disk and the grids as they were.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "assets/map_file.h"
#include "platform/gl_api.h"
#include "render/frame_pipeline.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<uint8_t> Bytes;

// A byte that differs between neighbouring cells, between chunks and between salts.
uint8_t PatternByte(uint32_t index, uint32_t salt) {
    return static_cast<uint8_t>(((index + salt) * 2654435761u) >> 24);
}

Bytes PatternBytes(size_t count, uint32_t salt) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; i++) bytes[i] = PatternByte(static_cast<uint32_t>(i), salt);
    return bytes;
}

void FillGrids(uint32_t salt) {
    for (int32_t i = 0; i < WORLD_CELLS; i++) {
        App.DungeonMap[i] = PatternByte(i, salt);
        App.FlagMap[i] = PatternByte(i, salt + 12345);
    }
}

Bytes Grid(const uint8_t* grid) { return Bytes(grid, grid + WORLD_CELLS); }

// -1 when the first count bytes agree, otherwise the first index where they differ.
int64_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return -1;
}

Bytes ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A fresh working directory, optionally holding an empty map folder; the old one comes back after.
class WorkingFolder {
  public:
    explicit WorkingFolder(bool withMapFolder) {
        char pattern[] = "/tmp/zul_map_test_XXXXXX";
        Root = mkdtemp(pattern);
        Previous = fs::current_path();
        if (withMapFolder) fs::create_directory(Root / "map");
        fs::current_path(Root);
    }
    ~WorkingFolder() {
        fs::current_path(Previous);
        fs::remove_all(Root);
    }
    fs::path MapFolder() const { return Root / "map"; }
    fs::path MapFile() const { return Root / "map" / "0.map"; }

  private:
    fs::path Root;
    fs::path Previous;
};

constexpr int32_t MESSAGE_X = 20;
constexpr int32_t MESSAGE_TOP = 100;
constexpr int32_t GLYPH_WIDTH = 8;
constexpr int32_t GLYPH_ROWS = 12;

bool IsYellow(const uint8_t* rgba) { return rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 0; }

// True when every ink pixel of the message, drawn where the progress messages go, is yellow in
// the picture (320 x 240 RGBA, rows bottom-up). The ink is found by drawing the message over black.
bool PictureShowsMessage(const uint8_t* picture, const char* message) {
    Bytes saved(App.FrameBuffer, App.FrameBuffer + FRAME_PIXELS * 4);
    const int32_t right = MESSAGE_X + GLYPH_WIDTH * static_cast<int32_t>(strlen(message));
    for (int32_t y = MESSAGE_TOP - GLYPH_ROWS; y < MESSAGE_TOP; y++)
        for (int32_t x = MESSAGE_X; x < right; x++) {
            uint8_t* pixel = App.FrameBuffer + (y * FRAME_WIDTH + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = 0;
        }
    FormatText("%s", message);
    DrawLargeText(MESSAGE_X, MESSAGE_TOP, 255, 255, 0);
    int32_t ink = 0;
    bool shown = true;
    for (int32_t y = MESSAGE_TOP - GLYPH_ROWS; y < MESSAGE_TOP; y++)
        for (int32_t x = MESSAGE_X; x < right; x++) {
            const int32_t at = (y * FRAME_WIDTH + x) * 4;
            if (!IsYellow(App.FrameBuffer + at)) continue;
            ink++;
            shown = shown && IsYellow(picture + at);
        }
    memcpy(App.FrameBuffer, saved.data(), saved.size());
    return ink > 0 && shown;
}

// The last picture drawn into the window. Reading the front buffer of a window is unreliable
// under Xvfb, but llvmpipe keeps the back buffer across the swap: it still holds what PresentFrame
// drew, unless a RenderFrame has cleared it since.
Bytes PresentedPicture() {
    Bytes picture(FRAME_PIXELS * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return picture;
}

bool ScreenShowsMessage(const char* message) { return PictureShowsMessage(PresentedPicture().data(), message); }

class MapFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppForTest();
        ASSERT_TRUE(EnsureTestWindow(1));
    }

    static std::vector<uint32_t> FullTransferSleeps() {
        return std::vector<uint32_t>(MAP_TRANSFER_STEPS, 1000);
    }
};

TEST_F(MapFileTest, SaveWritesBothGridsButTheirLastCellsIntoANewFile) {
    WorkingFolder folder(true);
    FillGrids(1);
    SaveMap(0);

    const Bytes file = ReadWholeFile(folder.MapFile());
    ASSERT_EQ(file.size(), 15999998u);
    EXPECT_EQ(FirstDifference(file.data(), App.DungeonMap, MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(file.data() + MAP_GRID_BYTES, App.FlagMap, MAP_GRID_BYTES), -1);
    EXPECT_EQ(FolderEntries(folder.MapFolder()), std::set<std::string>{"0.map"});
    EXPECT_EQ(Scripted.Sleeps, FullTransferSleeps());
    EXPECT_EQ(MAP_TRANSFER_STEPS, 17);
    EXPECT_TRUE(ScreenShowsMessage("Saving variables"));
}

TEST_F(MapFileTest, LoadRestoresEveryCellButTheLastAndNothingElse) {
    WorkingFolder folder(true);
    FillGrids(2);
    const Bytes savedDungeon = Grid(App.DungeonMap);
    const Bytes savedFlags = Grid(App.FlagMap);
    SaveMap(0);

    FillGrids(3);
    const uint8_t lastDungeon = App.DungeonMap[WORLD_CELLS - 1];
    const uint8_t lastFlag = App.FlagMap[WORLD_CELLS - 1];
    for (int32_t t = 0; t < MAX_TURRETS; t++)
        App.Turrets[t] = Turret{static_cast<uint8_t>(t % 3 == 1), static_cast<uint16_t>(t % 200),
                                static_cast<uint16_t>(t / 200), 7, 10.0f, 10.0f};
    App.TurretEnd = 4321;
    const std::vector<Turret> turrets(App.Turrets, App.Turrets + MAX_TURRETS);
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
    fs::permissions(folder.MapFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    LoadMap(0);

    EXPECT_EQ(App.FlagMap[0], file[7999999]);
    EXPECT_NE(App.DungeonMap[0], file[7999999]);
    EXPECT_EQ(FirstDifference(App.DungeonMap, file.data(), MAP_GRID_BYTES), -1);
    EXPECT_EQ(FirstDifference(App.FlagMap, file.data() + MAP_GRID_BYTES, MAP_GRID_BYTES), -1);
    EXPECT_EQ(ReadWholeFile(folder.MapFile()), file);
    EXPECT_EQ(Scripted.Sleeps, FullTransferSleeps());
}

TEST_F(MapFileTest, SaveKeepsTheTailOfALongerFile) {
    WorkingFolder folder(true);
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
        if (c.OldFileBytes >= 0) WriteWholeFile(folder.MapFile(), old);
        if (c.NewFileBlocked) fs::create_directory(folder.MapFolder() / "0.map.saving");
        const std::set<std::string> entries = FolderEntries(folder.MapFolder());
        FillGrids(8);
        Scripted.Sleeps.clear();

        (c.Op == SAVE ? SaveMap : LoadMap)(0);

        EXPECT_EQ(FolderEntries(folder.MapFolder()), entries);
        EXPECT_EQ(fs::exists(folder.MapFolder()), c.MapFolder);
        if (c.OldFileBytes >= 0) {
            EXPECT_EQ(ReadWholeFile(folder.MapFile()), old);
        }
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
    limited.rlim_cur = 4500000;
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    SaveMap(0);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ReadWholeFile(folder.MapFile()), old);
    EXPECT_EQ(FolderEntries(folder.MapFolder()), std::set<std::string>{"0.map"});
    // Four steps of a million bytes fit; the fifth is refused and shows the failure instead.
    EXPECT_EQ(Scripted.Sleeps, std::vector<uint32_t>(5, 1000));
    EXPECT_TRUE(ScreenShowsMessage("Saving failed"));
}

}  // namespace
