// Map files: both grids written to and read from ".\map\N.map", with progress frames on screen.
#pragma once

#include <cstdint>

#include "core/zul_defs.h"

// A map file is the first MAP_GRID_BYTES cells of DungeonMap, then the same of FlagMap, with no
// header. The last cell of each grid is never stored. Bytes past MAP_FILE_BYTES are kept as found.
constexpr int32_t MAP_CHUNK_SIZE = 1000000;  // the most one step transfers
constexpr int32_t MAP_GRID_BYTES = WORLD_CELLS - 1;
constexpr int32_t MAP_FILE_BYTES = 2 * MAP_GRID_BYTES;
// Steps per save or load, each one frame and a one-second pause: eight per grid and one more.
constexpr int32_t MAP_TRANSFER_STEPS = 2 * ((WORLD_CELLS + MAP_CHUNK_SIZE - 1) / MAP_CHUNK_SIZE) + 1;

// Writes the grids to a new file beside the map and then puts it in the map's place, so a failed
// or interrupted save leaves the old map as it was. An old map that is read-only, cannot be read
// or is no regular file is left alone. Failures show "Saving failed".
void SaveMap(int32_t mapNumber);

// Reads the grids from the map in place. A missing, short or unreadable file, or one that is no
// regular file, changes nothing and shows "Loading failed"; so does a read that fails halfway,
// after which both grids are put back as they were.
void LoadMap(int32_t mapNumber);
