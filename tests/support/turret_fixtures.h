// Turrets and random draws for tests: a turret placed by hand, and the generator's next draws
// looked at without taking them.
#pragma once

#include <cstdint>
#include <vector>

// The next n draws of the generator, leaving it where it was.
std::vector<int32_t> UpcomingDraws(int32_t n);

// The generator's state after n more draws, leaving it where it was.
uint32_t StateAfterDraws(int32_t n);

// True when a turret's draw makes it fire.
bool DrawFires(int32_t draw);

// Seeds the generator so that its next draw fires.
void SeedForAShot();

// A turret in use in this Turret slot.
void PlaceTurret(int32_t slot, int32_t x, int32_t y, int32_t z);

// Every Turret slot free and nothing in flight.
void RemoveTurretsAndShots();
