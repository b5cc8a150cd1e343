// The viewer: the cursor steers while a mouse button is held, the left button flies forward, and
// whole cells move between CellOffset and PlayerCell so that the picture never jumps.
#include "world/player_motion.h"

#include <cmath>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"

namespace {

constexpr float FLIGHT_STEP = 0.1f;  // cells per frame

}  // namespace

void MouseLook() {
    if (!IsKeyDown(VKEY_LBUTTON) && !IsKeyDown(VKEY_MBUTTON) && !IsKeyDown(VKEY_RBUTTON)) return;
    const int32_t q = App.MouseX / App.ZoomFactor;
    const int32_t r = App.MouseY / App.ZoomFactor;
    // The centre of the 320 x 240 picture looks level along Yaw 340; the angles are not wrapped.
    App.Yaw = static_cast<float>(2 * q + 180 - 160);
    App.Pitch = static_cast<float>(r + 90 - 120);
}

void ForwardFlight() {
    if (!IsKeyDown(VKEY_LBUTTON)) return;
    // The angles are taken in double precision and every step is rounded to float where it is
    // stored, in this order, so that a flight lands on the same offsets on every build.
    float stepX = static_cast<float>(-sin((static_cast<double>(App.Yaw) + 180) * DEG_TO_RAD) * FLIGHT_STEP);
    float stepY = static_cast<float>(-cos((static_cast<double>(App.Yaw) + 180) * DEG_TO_RAD) * FLIGHT_STEP);
    const float stepZ = static_cast<float>(-sin((static_cast<double>(App.Pitch) - 90) * DEG_TO_RAD) * FLIGHT_STEP);
    App.CellOffset.Z = App.CellOffset.Z + stepZ;
    const float f = static_cast<float>(-sin(static_cast<double>(App.Pitch) * DEG_TO_RAD));
    stepX = f * stepX;
    stepY = f * stepY;
    App.CellOffset.X = App.CellOffset.X - stepX;
    App.CellOffset.Y = App.CellOffset.Y + stepY;
}

void RecentreOffset() {
    // The eye sits at PlayerCell - CellOffset; each correction keeps that point where it is.
    Vec3& offset = App.CellOffset;
    CellCoord& cell = App.PlayerCell;
    if (offset.X > 1.0f) { cell.X -= 1; offset.X -= 1.0f; }
    if (offset.Y > 1.0f) { cell.Y -= 1; offset.Y -= 1.0f; }
    if (offset.X < 0.0f) { cell.X += 1; offset.X += 1.0f; }
    if (offset.Y < 0.0f) { cell.Y += 1; offset.Y += 1.0f; }
    if (offset.Z > 1.0f) { cell.Z -= 1; offset.Z -= 1.0f; }
    if (offset.Z < 0.0f) { cell.Z += 1; offset.Z += 1.0f; }
}
