// PLACEHOLDER: replaced by the map files.
#include "assets/map_file.h"

void SaveMap(int32_t) {}
void LoadMap(int32_t) {}
