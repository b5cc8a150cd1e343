// The seeded dungeon generator: carves boxes, corridors and shafts, then places turrets in rock.
#pragma once

#include <cstdint>

constexpr uint32_t WORLD_SEED = 24;
constexpr int32_t GENERATOR_ITERATIONS = 100000;

// Solid rock, no flags, seed 24, then GenerateDungeon(100000, mode). Mode 0 or 1.
void RegenerateWorld(int32_t mode);

void GenerateDungeon(int32_t count, int32_t mode);

// Opens the interior cells of the box; cells outside the interior are skipped.
void CarveBox(int32_t x0, int32_t y0, int32_t z0, int32_t lengthX, int32_t lengthY, int32_t lengthZ);
