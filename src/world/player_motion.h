// The viewer: mouse steering, forward flight and keeping the cell offset inside its cell.
#pragma once

constexpr double DEG_TO_RAD = 3.141592653 / 180;

// While a mouse button is held, the cursor position sets Yaw and Pitch.
void MouseLook();

// While the left button is held, the eye moves 0.1 cell along the view direction.
void ForwardFlight();

// Moves whole cells between CellOffset and PlayerCell so each offset stays within 0 .. 1.
void RecentreOffset();
