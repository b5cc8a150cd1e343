// PLACEHOLDER: replaced by the viewer's steering and flight.
#include "world/player_motion.h"

void MouseLook() {}
void ForwardFlight() {}
void RecentreOffset() {}
