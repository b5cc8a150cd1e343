// Map files: the two grids saved to and loaded from ".\map\N.map" in one-second steps, each step
// rendering a frame with its progress message, so the user sees the transfer go on.
#include "assets/map_file.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "text/text.h"

constexpr uint32_t MAP_STEP_PAUSE_MS = 1000;
constexpr int32_t MESSAGE_X = 20;
constexpr int32_t MESSAGE_TOP = 100;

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
// new file unchanged, its holes staying holes, so that the time it adds goes with the data it
// holds and not with its length. No old map, or one no longer than the grids, has nothing to
// carry over.
static bool CopyTail(PlatformFile old, PlatformFile into) {
    return !old || PlatformCopyFileTail(old, into, MAP_FILE_BYTES);
}

// The one place that names a map file; the save's new file is named after it.
static bool MakeMapPath(int32_t mapNumber, char* path) {
    const int length = snprintf(path, PLATFORM_PATH_SIZE, ".\\map\\%d.map", mapNumber);
    return length > 0 && length < PLATFORM_PATH_SIZE;
}

// The file a save replaces and the new file written beside it. A map that is a symbolic link is
// saved through to the file it points at: the new file is made in that file's folder and takes
// its place there, and the link stays as it is.
static bool NameSaveFiles(int32_t mapNumber, char* targetPath, char* newPath) {
    char mapPath[PLATFORM_PATH_SIZE];
    if (!MakeMapPath(mapNumber, mapPath) || !PlatformFollowLinks(mapPath, targetPath, PLATFORM_PATH_SIZE)) return false;
    const int length = snprintf(newPath, PLATFORM_PATH_SIZE, "%s.saving", targetPath);
    return length > 0 && length < PLATFORM_PATH_SIZE;
}

// Opens the map that a save will replace, so its tail can be carried over. Only a map that is
// missing or can be read in full may be replaced: a read-only one, a folder, a FIFO or a device
// is left alone, and so is one that cannot be read, whose tail would otherwise be lost.
static bool OpenReplacedMap(const char* targetPath, PlatformFile* old) {
    *old = nullptr;
    switch (PlatformExamineFile(targetPath)) {
    case FILE_KIND_MISSING:
        return true;
    case FILE_KIND_WRITABLE:
        *old = PlatformOpenFileForReading(targetPath);
        return *old != nullptr;
    default:
        return false;
    }
}

void SaveMap(int32_t mapNumber) {
    char targetPath[PLATFORM_PATH_SIZE];
    char newPath[PLATFORM_PATH_SIZE];
    PlatformFile old = nullptr;
    if (!NameSaveFiles(mapNumber, targetPath, newPath) || !OpenReplacedMap(targetPath, &old)) {
        ShowFailure("Saving failed");
        return;
    }
    // Held for this program alone: a second saver in the same folder, a copy of this program or of
    // the other desktop program, fails here at once.
    PlatformFile file = PlatformCreateFileForWriting(newPath, old);
    if (!file) {
        PlatformCloseFile(old);
        ShowFailure("Saving failed");
        return;
    }
    // The map on disk is replaced only by a complete, flushed new file, so a save that fails or
    // is cut off leaves it as it was.
    bool saved = TransferGrids(file, "Saving dungeon maps", "Saving flag maps", WriteChunk);
    if (saved) {
        ShowStep("Saving variables");
        saved = CopyTail(old, file) && PlatformFlushFile(file);
    }
    PlatformCloseFile(old);
    if (saved) {
        saved = PlatformReplaceFile(file, newPath, targetPath);
    } else {
        PlatformDeleteFile(file, newPath);
    }
    if (saved) {
        PlatformSleep(MAP_STEP_PAUSE_MS);
        return;
    }
    ShowFailure("Saving failed");
}

// The grids as they were before the load, for a load that fails halfway.
static void SetGridsAside() {
    memcpy(App.LoadBackup, App.DungeonMap, WORLD_CELLS);
    memcpy(App.LoadBackup + WORLD_CELLS, App.FlagMap, WORLD_CELLS);
}

static void RestoreGrids() {
    memcpy(App.DungeonMap, App.LoadBackup, WORLD_CELLS);
    memcpy(App.FlagMap, App.LoadBackup + WORLD_CELLS, WORLD_CELLS);
}

void LoadMap(int32_t mapNumber) {
    char mapPath[PLATFORM_PATH_SIZE];
    PlatformFile file = MakeMapPath(mapNumber, mapPath) ? PlatformOpenFileForReading(mapPath) : nullptr;
    if (!file) {
        ShowFailure("Loading failed");
        return;
    }
    // Checked before the first read: a short file leaves both grids untouched. The chunks are
    // read straight into the grids, so each step's frame shows what has arrived so far; a read
    // that fails after this check (a failing disk, a file cut short meanwhile) puts both grids
    // back as they were.
    bool loaded = PlatformFileSize(file) >= MAP_FILE_BYTES;
    if (loaded) {
        SetGridsAside();
        loaded = TransferGrids(file, "Loading dungeon maps", "Loading flag maps", ReadChunk);
        if (loaded) {
            ShowStep("Loading variables");
        } else {
            RestoreGrids();
        }
    }
    PlatformCloseFile(file);
    if (loaded) {
        PlatformSleep(MAP_STEP_PAUSE_MS);
        return;
    }
    ShowFailure("Loading failed");
}
