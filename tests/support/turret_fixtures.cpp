// Turrets and random draws for tests.
#include "support/turret_fixtures.h"

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "world/random.h"
#include "world/turrets.h"
#include "world/world.h"

std::vector<int32_t> UpcomingDraws(int32_t n) {
    // The draws are really taken and the saved state is put back, so the code under test will get
    // the same numbers again.
    const uint32_t state = App.RandomState;
    std::vector<int32_t> draws;
    for (int32_t i = 0; i < n; i++) draws.push_back(RandomNext());
    App.RandomState = state;
    return draws;
}

uint32_t StateAfterDraws(int32_t n) {
    const uint32_t state = App.RandomState;
    for (int32_t i = 0; i < n; i++) RandomNext();
    const uint32_t after = App.RandomState;
    App.RandomState = state;
    return after;
}

// A draw of 250 counts as 50 and fires only if the chance is above 50.
bool DrawFires(int32_t draw) { return draw % 100 < FIRING_CHANCE_PERCENT; }

void SeedForAShot() {
    // Seeds are tried from 1 up, so every call settles on the same one. UpcomingDraws rewinds,
    // leaving the firing draw still to come.
    for (uint32_t seed = 1;; seed++) {
        RandomSeed(seed);
        if (DrawFires(UpcomingDraws(1)[0])) return;
    }
}

void PlaceTurret(int32_t slot, int32_t x, int32_t y, int32_t z) {
    // The leading 1 marks the slot as used; coordinates are cut to 16 bits.
    App.Turrets[slot] = Turret{1, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z),
                               10.0f, 10.0f};
}

void RemoveTurretsAndShots() {
    for (int32_t t = 0; t < MAX_TURRETS; t++) App.Turrets[t] = Turret{};
    ResetProjectiles();
}
