// What the map-file tests share: patterned grids and files, whole-file reads and writes, a
// working folder of their own, and whether a progress message is on screen.
#include "support/map_test_support.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "assets/map_file.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t MESSAGE_X = 20;
// DrawLargeText puts glyph row r at y - r, so the message's twelve rows fill 88 to 99, just below
// this value.
constexpr int32_t MESSAGE_TOP = 100;
constexpr int32_t GLYPH_WIDTH = 8;
constexpr int32_t GLYPH_ROWS = 12;

// Alpha is left out of the test, so only the colour decides.
bool IsYellow(const uint8_t* rgba) { return rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 0; }

// The last picture drawn into the window. Reading the front buffer of a window is unreliable
// under Xvfb, but llvmpipe keeps the back buffer across the swap: it still holds what PresentFrame
// drew, unless a RenderFrame has cleared it since.
Bytes PresentedPicture() {
    // Rows are 1280 bytes long, a multiple of every pack alignment GL allows, so they arrive
    // without padding and fit this buffer exactly.
    Bytes picture(FRAME_PIXELS * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return picture;
}
}  // namespace

uint8_t PatternByte(uint32_t index, uint32_t salt) {
    // The product wraps at 32 bits and its top byte is kept: a sum of 1 gives 0x9E, a sum of 2
    // gives 0x3C. Only the sum counts, so another salt is the same sequence shifted along.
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
        App.FlagMap[i] = PatternByte(i, salt + FLAG_SALT_OFFSET);
    }
}

Bytes SavedWorld(uint32_t salt) {
    Bytes world(MAP_FILE_BYTES);
    // The DungeonMap bytes come first and the FlagMap bytes follow as a second block. The salts
    // must stay the same as in FillGrids, or saved files would no longer match.
    for (int32_t i = 0; i < MAP_GRID_BYTES; i++) {
        world[i] = PatternByte(i, salt);
        world[MAP_GRID_BYTES + i] = PatternByte(i, salt + FLAG_SALT_OFFSET);
    }
    return world;
}

Bytes Grid(const uint8_t* grid) { return Bytes(grid, grid + WORLD_CELLS); }

int64_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return -1;
}

Bytes ReadWholeFile(const fs::path& path) {
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const fs::path& path, const Bytes& bytes) {
    // Opening truncates an existing file, and leaving the function closes it, so the bytes can be
    // read back at once.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    // A missing folder counts as an empty one; directory_iterator would throw on it.
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

WorkingFolder::WorkingFolder(bool withMapFolder) {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/zul_map_test_XXXXXX";
    RootPath = mkdtemp(pattern);
    Previous = fs::current_path();
    if (withMapFolder) fs::create_directory(RootPath / "map");
    fs::current_path(RootPath);
}

WorkingFolder::~WorkingFolder() {
    // The process leaves the folder before it is deleted, so its working directory never names a
    // removed one.
    fs::current_path(Previous);
    fs::remove_all(RootPath);
}

// The ink is found by drawing the message over black.
bool PictureShowsMessage(const uint8_t* picture, const char* message) {
    // FrameBuffer serves as scratch space and is put back before returning. TextBuffer is not: it
    // holds the message afterwards.
    Bytes saved(App.FrameBuffer, App.FrameBuffer + FRAME_PIXELS * 4);
    // Each character takes 8 columns from 20 on, so 37 characters end at 316 and still fit the 320
    // of a row.
    const int32_t right = MESSAGE_X + GLYPH_WIDTH * static_cast<int32_t>(strlen(message));
    for (int32_t y = MESSAGE_TOP - GLYPH_ROWS; y < MESSAGE_TOP; y++)
        for (int32_t x = MESSAGE_X; x < right; x++) {
            // Yellow already in this area would otherwise be taken for ink of the message.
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
    // Without the ink count, an empty or blank message would pass for shown.
    return ink > 0 && shown;
}

bool ScreenShowsMessage(const char* message) { return PictureShowsMessage(PresentedPicture().data(), message); }

