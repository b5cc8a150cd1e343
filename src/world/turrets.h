// Turrets fire spinning cubes at the viewer; projectiles fly, are drawn and expire.
#pragma once

constexpr int FIRING_RANGE = 30;
constexpr int FIRING_CHANCE_PERCENT = 5;
constexpr int PROJECTILE_LIFE_FRAMES = 300;

// Each turret in use and in range may fire into the first free projectile slot.
void TurretFirePass();

// Draws, moves and retires every projectile in flight. Needs the scene's camera on the model-view matrix.
void ProjectilePass();
