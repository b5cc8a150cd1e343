// PLACEHOLDER: replaced by the voxel scene pass.
#include "render/scene_pass.h"

void DrawScene() {}
void DrawCellFaces(int32_t, int32_t, int32_t) {}
void DrawSpinningCube(int32_t) {}
