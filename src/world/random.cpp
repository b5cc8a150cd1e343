// The process-wide linear congruential generator. The dungeon, the backdrop noise and the turret
// fire all draw from this one sequence, so seed 24 always reproduces the same worlds.
#include "world/random.h"

#include "core/app_state.h"

void RandomSeed(uint32_t seed) { App.RandomState = seed; }

int32_t RandomNext() {
    App.RandomState = App.RandomState * 214013u + 2531011u;
    return static_cast<int32_t>((App.RandomState >> 16) & 0x7FFF);
}
