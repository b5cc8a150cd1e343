// PLACEHOLDER: replaced by the HUD lines.
#include "text/hud.h"

void DrawHud() {}
