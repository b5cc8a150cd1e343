// Turret fire and projectile flight: turrets near the viewer shoot spinning cubes at the eye,
// which fly straight on through everything and vanish after their life is up.
#include "world/turrets.h"

#include <cmath>
#include <cstdlib>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "world/random.h"

constexpr float PROJECTILE_STEP = 0.1f;
constexpr double AIM_NORMALISER_OFFSET = 0.5;

// FrameCounter wraps after its largest value, so frame numbers are compared by their difference.
static int32_t FrameAfter(int32_t frame, int32_t frames) {
    return static_cast<int32_t>(static_cast<uint32_t>(frame) + static_cast<uint32_t>(frames));
}

static bool FrameIsPast(int32_t frame, int32_t now) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(frame)) > 0;
}

static void FireProjectile(Projectile& shot, const Turret& turret, int32_t turretSlot) {
    const CellCoord& eye = App.PlayerCell;
    const Vec3& offset = App.CellOffset;
    // The numerators are the turret's place relative to the eye; the normaliser subtracts the
    // offset and a further half cell, so a shot covers roughly one step per frame.
    const float towardX = turret.CellX + offset.X - eye.X;
    const float towardY = turret.CellY + offset.Y - eye.Y;
    const float towardZ = turret.CellZ + offset.Z - eye.Z;
    const double normaliser = std::fabs(turret.CellX - offset.X - eye.X - AIM_NORMALISER_OFFSET) +
                              std::fabs(turret.CellY - offset.Y - eye.Y - AIM_NORMALISER_OFFSET) +
                              std::fabs(turret.CellZ - offset.Z - eye.Z - AIM_NORMALISER_OFFSET);

    shot.InUse = 1;
    if (normaliser > 0.0) {
        shot.Velocity.X = static_cast<float>(PROJECTILE_STEP * towardX / normaliser);
        shot.Velocity.Y = static_cast<float>(PROJECTILE_STEP * towardY / normaliser);
        shot.Velocity.Z = static_cast<float>(PROJECTILE_STEP * towardZ / normaliser);
    } else {
        // Only with every offset at one half and the turret one cell diagonally ahead: the shot
        // would be infinite, so it stays at its turret instead.
        shot.Velocity = {0.0f, 0.0f, 0.0f};
    }
    shot.Position = {static_cast<float>(turret.CellX), static_cast<float>(turret.CellY),
                     static_cast<float>(turret.CellZ)};
    shot.State = 2;
    shot.OwnerTurret = turretSlot;
    shot.ExpiryFrame = FrameAfter(App.FrameCounter, PROJECTILE_LIFE_FRAMES);
}

void TurretFirePass() {
    if (App.TurretFireEnabled == 0) return;
    const CellCoord eye = App.PlayerCell;

    // Slots are only filled during the pass, never freed, so the search for the first free slot
    // can go on from where the last one stopped and still find the slot a scan from 1 would.
    int32_t firstFree = 1;
    for (int32_t t = 0; t < MAX_TURRETS; t++) {
        const Turret& turret = App.Turrets[t];
        if (turret.InUse != 1) continue;
        const int32_t distance = std::abs(static_cast<int32_t>(turret.CellX) - eye.X) +
                                 std::abs(static_cast<int32_t>(turret.CellY) - eye.Y) +
                                 std::abs(static_cast<int32_t>(turret.CellZ) - eye.Z);
        if (distance >= FIRING_RANGE) continue;

        while (firstFree < MAX_PROJECTILES && App.Projectiles[firstFree].InUse != 0) firstFree++;
        // A full pool stays full for the rest of the pass: no later turret draws or fires either.
        if (firstFree == MAX_PROJECTILES) return;

        if (RandomNext() % 100 >= FIRING_CHANCE_PERCENT) continue;
        FireProjectile(App.Projectiles[firstFree], turret, t);
    }
}

void ProjectilePass(ProjectileDrawer drawShot) {
    for (int32_t j = 1; j < MAX_PROJECTILES; j++) {
        Projectile& shot = App.Projectiles[j];
        if (shot.InUse != 1) continue;
        // Drawn before the move, so a shot is seen where it stood at the start of its step.
        drawShot(shot.Position);
        shot.Position.X -= shot.Velocity.X;
        shot.Position.Y -= shot.Velocity.Y;
        shot.Position.Z -= shot.Velocity.Z;
        if (FrameIsPast(shot.ExpiryFrame, App.FrameCounter)) shot.InUse = 0;
    }
}
