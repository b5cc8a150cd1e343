// The grids and pools, allocated once at start-up and never freed.
#include "world/world.h"

#include <cstdlib>

#include "core/app_state.h"
#include "core/zul_defs.h"

bool CreateWorld() {
    App.DungeonMap = static_cast<uint8_t*>(malloc(WORLD_CELLS));
    App.FlagMap = static_cast<uint8_t*>(malloc(WORLD_CELLS));
    // Made here, with the grids, so that a map load never allocates.
    App.LoadBackup = static_cast<uint8_t*>(malloc(2 * static_cast<size_t>(WORLD_CELLS)));
    App.Projectiles = static_cast<Projectile*>(calloc(MAX_PROJECTILES, sizeof(Projectile)));
    if (!App.DungeonMap || !App.FlagMap || !App.LoadBackup || !App.Projectiles) return false;
    ResetProjectiles();
    App.Turrets = static_cast<Turret*>(calloc(MAX_TURRETS, sizeof(Turret)));
    if (!App.Turrets) return false;
    for (int32_t t = 0; t < MAX_TURRETS; t++) App.Turrets[t].InUse = 0;
    return true;
}

void ResetProjectiles() {
    for (int32_t p = 0; p < MAX_PROJECTILES; p++) {
        Projectile& projectile = App.Projectiles[p];
        projectile.InUse = 0;
        projectile.SlotIndex = p;
        projectile.State = 0;
        projectile.Position = Vec3{0.0f, 0.0f, 0.0f};
        projectile.Velocity = Vec3{0.0f, 0.0f, 0.0f};
        projectile.OwnerTurret = 0;
    }
}
