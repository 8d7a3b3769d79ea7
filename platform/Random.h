#pragma once
// The station's one source of random numbers, seeded by the system at start; tests may seed
// it to repeat a sequence. Safe to use from any thread.

#include <cstdint>
#include <span>

namespace platform {

uint32_t Random32();
// A value from 0 to bound - 1 without bias; 0 for a bound of 0.
uint32_t RandomBelow(uint32_t bound);
void RandomBytes(std::span<uint8_t> out);
void SeedRandom(uint64_t seed);

}  // namespace platform
