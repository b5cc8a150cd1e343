// Map files: the two grids saved to and loaded from ".\map\N.map" in one-second steps, each step
// rendering a frame with its progress message, so the user sees the transfer go on.
#include "assets/map_file.h"

#include <cstdio>

#include "app/app_state.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "text/text.h"

constexpr uint32_t MAP_STEP_PAUSE_MS = 1000;
constexpr int32_t MESSAGE_X = 20;
constexpr int32_t MESSAGE_TOP = 100;
constexpr int32_t MAP_PATH_SIZE = 64;
constexpr int32_t TAIL_BLOCK_SIZE = 65536;

// Moves count bytes between the file and the cells; false if not all of them were moved.
typedef bool (*ChunkTransfer)(PlatformFile file, uint8_t* cells, int32_t count);

// Every step moves a whole chunk except the last of a grid, which stops one cell short of its end.
static int32_t StepLength(int32_t pos) {
    return pos + MAP_CHUNK_SIZE < WORLD_CELLS ? MAP_CHUNK_SIZE : WORLD_CELLS - pos - 1;
}

// One frame of the world with the message over it, put on screen.
static void ShowStep(const char* message) {
    RenderFrame();
    FormatText("%s", message);
    DrawLargeText(MESSAGE_X, MESSAGE_TOP, 255, 255, 0);
    PresentFrame();
    PlatformSwapBuffers();
}

// The failure takes the progress message's place and stays on screen for one pause.
static void ShowFailure(const char* message) {
    ShowStep(message);
    PlatformSleep(MAP_STEP_PAUSE_MS);
}

// The dungeon stage, then the flag stage: one frame, one chunk and one pause per step.
// Stops at the first chunk that cannot be moved, before that step's pause.
static bool TransferGrids(PlatformFile file, const char* dungeonMessage, const char* flagMessage,
                          ChunkTransfer transfer) {
    struct GridStage {
        const char* Message;
        uint8_t* Grid;
    };
    const GridStage stages[] = {{dungeonMessage, App.DungeonMap}, {flagMessage, App.FlagMap}};
    for (const GridStage& stage : stages) {
        for (int32_t pos = 0; pos < WORLD_CELLS; pos += MAP_CHUNK_SIZE) {
            ShowStep(stage.Message);
            if (!transfer(file, stage.Grid + pos, StepLength(pos))) return false;
            PlatformSleep(MAP_STEP_PAUSE_MS);
        }
    }
    return true;
}

static bool WriteChunk(PlatformFile file, uint8_t* cells, int32_t count) {
    return PlatformWriteFile(file, cells, count);
}

static bool ReadChunk(PlatformFile file, uint8_t* cells, int32_t count) {
    return PlatformReadFile(file, cells, count) == count;
}

// Whatever an older, longer map holds past the grids belongs to someone else: it goes into the
// new file unchanged. No old map, or one no longer than the grids, has nothing to carry over.
static bool CopyTail(const char* oldPath, PlatformFile into) {
    PlatformFile old = PlatformOpenFileForReading(oldPath);
    if (!old) return true;
    const int64_t size = PlatformFileSize(old);
    bool copied = size >= 0;
    if (copied && size > MAP_FILE_BYTES) {
        uint8_t block[TAIL_BLOCK_SIZE];
        int64_t left = size - MAP_FILE_BYTES;
        copied = PlatformSeekFile(old, MAP_FILE_BYTES);
        while (copied && left > 0) {
            const int32_t want = left < TAIL_BLOCK_SIZE ? static_cast<int32_t>(left) : TAIL_BLOCK_SIZE;
            copied = ReadChunk(old, block, want) && PlatformWriteFile(into, block, want);
            left -= want;
        }
    }
    PlatformCloseFile(old);
    return copied;
}

void SaveMap(int32_t mapNumber) {
    char mapPath[MAP_PATH_SIZE];
    char newPath[MAP_PATH_SIZE];
    snprintf(mapPath, sizeof mapPath, ".\\map\\%d.map", mapNumber);
    snprintf(newPath, sizeof newPath, ".\\map\\%d.map.saving", mapNumber);

    // The map on disk is replaced only by a complete, flushed new file, so a save that fails or
    // is cut off leaves it as it was.
    PlatformFile file = PlatformCreateFileForWriting(newPath);
    if (!file) {
        ShowFailure("Saving failed");
        return;
    }
    bool saved = TransferGrids(file, "Saving dungeon maps", "Saving flag maps", WriteChunk);
    if (saved) {
        ShowStep("Saving variables");
        saved = CopyTail(mapPath, file) && PlatformFlushFile(file);
    }
    PlatformCloseFile(file);
    if (saved && PlatformReplaceFile(newPath, mapPath)) {
        PlatformSleep(MAP_STEP_PAUSE_MS);
        return;
    }
    PlatformDeleteFile(newPath);
    ShowFailure("Saving failed");
}

void LoadMap(int32_t mapNumber) {
    char mapPath[MAP_PATH_SIZE];
    snprintf(mapPath, sizeof mapPath, ".\\map\\%d.map", mapNumber);

    PlatformFile file = PlatformOpenFileForReading(mapPath);
    if (!file) {
        ShowFailure("Loading failed");
        return;
    }
    // Checked before the first read: a short file leaves both grids untouched. The chunks are
    // read straight into the grids, so each step's frame shows what has arrived so far; only a
    // read error after this check (a failing disk, a file cut short meanwhile) stops the load
    // with the grids filled up to that step.
    bool loaded = PlatformFileSize(file) >= MAP_FILE_BYTES &&
                  TransferGrids(file, "Loading dungeon maps", "Loading flag maps", ReadChunk);
    if (loaded) ShowStep("Loading variables");
    PlatformCloseFile(file);
    if (loaded) {
        PlatformSleep(MAP_STEP_PAUSE_MS);
        return;
    }
    ShowFailure("Loading failed");
}
