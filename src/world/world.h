// The world model: allocating the grids and the Turret and Projectile pools, whose sizes and
// records core/zul_defs.h holds.
#pragma once

// Allocates both grids, the copy of them that a map load keeps aside, and both pools; resets the
// projectiles and frees every Turret slot.
bool CreateWorld();

// Frees every Projectile slot and numbers it, clearing its position and velocity.
void ResetProjectiles();
