// PLACEHOLDER: replaced by turret fire and projectiles.
#include "world/turrets.h"

void TurretFirePass() {}
void ProjectilePass() {}
