// The status lines drawn in white over every frame: the viewer's cell and the turret count at the
// bottom left, the title and the key legend at the top left.
#include "text/hud.h"

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "text/text.h"

// The bottom line of the status block, for someone who has just started the program.
const char HUD_NOTICE[] = "Hold mouse button to look, left flies";

struct HudLine {
    const char* Text;
    int32_t X, Y;
};

// Lines without values, in drawing order after the status block.
static const HudLine FIXED_LINES[] = {
    {"TORVAKR011 (ESC CLOSE) (MOVE WITH M)", 6, 239},
    {"F1 320x240", 6, 218},
    {"F2 640x480", 6, 206},
    {"F3 960x720", 6, 194},
    {"F4 1280x960", 6, 182},
    {"F5 CASTLE", 6, 158},
    {"F6 BRICKOLD2", 6, 146},
    {"F7 PAVENT", 6, 134},
    {"F8 4_VG", 6, 122},
    {"F9 BRICKOLD3", 6, 110},
};

static void DrawWhiteLine(int32_t x, int32_t y) { DrawLargeText(x, y, 255, 255, 255); }

void DrawHud() {
    const CellCoord& cell = App.PlayerCell;
    FormatText("SX=%d,SY=%d,SZ=%d turret=%d", cell.X, cell.Y, cell.Z, App.TurretEnd);
    DrawWhiteLine(9, 42);
    FormatText("OpenGL 320x240 viewport scaning.");
    DrawWhiteLine(9, 30);
    FormatText("%s", HUD_NOTICE);
    DrawWhiteLine(9, 18);
    // Outside the interior the cell may lie off the grid, so the DungeonMap is not read at all.
    if (IsInteriorCell(cell.X, cell.Y, cell.Z)) {
        const int rock = App.DungeonMap[CellIndex(cell.X, cell.Y, cell.Z)];
        FormatText("block=%d view=%d 1-2, T, [] and click", rock, App.ViewRadius);
        DrawWhiteLine(9, 54);
    }
    for (const HudLine& line : FIXED_LINES) {
        FormatText("%s", line.Text);
        DrawWhiteLine(line.X, line.Y);
    }
}
