// Map files: both grids written to and read from ".\map\N.map", with progress frames on screen.
#pragma once

#include <cstdint>

void SaveMap(int32_t mapNumber);
void LoadMap(int32_t mapNumber);
