// What the map-file tests share: patterned grids and files, whole-file reads and writes, a
// working folder of their own, and whether a progress message is on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A byte that differs between neighbouring cells, between chunks and between salts.
uint8_t PatternByte(uint32_t index, uint32_t salt);
Bytes PatternBytes(size_t count, uint32_t salt);

// FlagMap's pattern is salted apart from DungeonMap's, so that the two grids never agree.
constexpr uint32_t FLAG_SALT_OFFSET = 12345;

// Fills DungeonMap with the pattern of salt and FlagMap with that of salt + FLAG_SALT_OFFSET.
void FillGrids(uint32_t salt);
// The map file that a save of FillGrids(salt) writes into a new file.
Bytes SavedWorld(uint32_t salt);

Bytes Grid(const uint8_t* grid);

// -1 when the first count bytes agree, otherwise the first index where they differ.
int64_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count);

Bytes ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes);
std::set<std::string> FolderEntries(const std::filesystem::path& folder);

// A fresh working directory, optionally holding an empty map folder; the old one comes back after.
class WorkingFolder {
  public:
    explicit WorkingFolder(bool withMapFolder);
    ~WorkingFolder();
    std::filesystem::path Root() const { return RootPath; }
    std::filesystem::path MapFolder() const { return RootPath / "map"; }
    std::filesystem::path MapFile() const { return RootPath / "map" / "0.map"; }

  private:
    std::filesystem::path RootPath;
    std::filesystem::path Previous;
};

// The message in yellow where the progress messages go, over black, into the FrameBuffer.
void DrawProgressMessage(const char* message);
// True when every ink pixel of the message, drawn where the progress messages go, is yellow in
// the picture (320 x 240 RGBA, rows bottom-up).
bool PictureShowsMessage(const uint8_t* picture, const char* message);
// The same for the last picture presented in the window.
bool ScreenShowsMessage(const char* message);
