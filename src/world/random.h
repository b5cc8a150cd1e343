// The one process-wide random generator: a 32-bit linear congruential state giving 15-bit values.
#pragma once

#include <cstdint>

void RandomSeed(uint32_t seed);

// 0 .. 32767.
int32_t RandomNext();
