// Turrets fire spinning cubes at the viewer; projectiles fly and expire.
#pragma once

#include "core/zul_defs.h"

constexpr int FIRING_RANGE = 30;
constexpr int FIRING_CHANCE_PERCENT = 5;
constexpr int PROJECTILE_LIFE_FRAMES = 300;

// Each turret in use and in range may fire into the first free projectile slot.
void TurretFirePass();

// Draws a projectile where it stands; the world itself draws nothing (render/ does).
using ProjectileDrawer = void (*)(const Vec3& position);

// For every projectile in flight, in slot order: hands it to drawShot where it stands at the start
// of its step, moves it one step and retires it once its time is up.
void ProjectilePass(ProjectileDrawer drawShot);
