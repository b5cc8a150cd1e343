// The status lines drawn over every frame.
#pragma once

// The fixed notice line at the bottom of the status block.
extern const char HUD_NOTICE[];

// Formats and draws every status line into the FrameBuffer; TextBuffer keeps the last one.
void DrawHud();
