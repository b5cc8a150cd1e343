// The status lines drawn over every frame.
#pragma once

void DrawHud();
