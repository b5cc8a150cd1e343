// Floats that the system fixes exactly are compared by their bit patterns, not within a tolerance.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}
