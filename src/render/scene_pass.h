// The voxel scene pass: the faces of the cells around the viewer and the spinning cubes, and the
// drawing of a projectile, which is one of those cubes.
#pragma once

#include <cstdint>

#include "core/zul_defs.h"

// Texture indices with a fixed use.
constexpr int32_t TEXTURE_FLOOR = 2;
constexpr int32_t TEXTURE_MARKER = 3;
constexpr int32_t TEXTURE_TURRET = 5;
constexpr int32_t TEXTURE_PROJECTILE = TEXTURE_MARKER;  // shots look like marker cubes

// Applies the camera rotation to the identity model-view matrix and draws the cells around the
// viewer. Leaves the camera rotation alone on the matrix, for the projectiles.
void ScenePass();

// The faces of cell (x, y, z) toward its solid neighbours. The matrix must be translated to the
// cell; it is scaled by 0.5 and not restored. (x, y, z) must be an interior cell.
void DrawCellFaces(int32_t x, int32_t y, int32_t z);

// A cube in texture k at the current matrix, scaled by 0.2 and turned by FrameCounter degrees.
void DrawSpinningCube(int32_t k);

// One projectile as a spinning cube at this place in cell coordinates, under the scene's camera.
// Handed to ProjectilePass, which calls it for each shot before moving it.
void DrawProjectile(const Vec3& position);
