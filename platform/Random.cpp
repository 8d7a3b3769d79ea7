/*
 * Serves random words, bounded values and bytes from one 64-bit Mersenne Twister, built on first
 * use; each public function holds its mutex while it touches the engine.
 */
#include "platform/Random.h"

#include <mutex>
#include <random>

namespace platform {

namespace {

struct RandomState {
  std::mutex mutex;
  std::mt19937_64 engine{SystemSeed()};

  static uint64_t SystemSeed() {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
  }
};

RandomState& State() {
  static RandomState state;
  return state;
}

}  // namespace

uint32_t Random32() {
  RandomState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<uint32_t>(state.engine() >> 32);
}

uint32_t RandomBelow(uint32_t bound) {
  if (bound == 0) return 0;
  RandomState& state = State();
  std::lock_guard lock(state.mutex);
  // Bound 6 gives 0 to 5; bound 0 would wrap here, hence the early return.
  return std::uniform_int_distribution<uint32_t>(0, bound - 1)(state.engine);
}

void RandomBytes(std::span<uint8_t> out) {
  RandomState& state = State();
  std::lock_guard lock(state.mutex);
  // Each byte costs one engine step, so four bytes advance the sequence by four.
  for (auto& byte : out) byte = static_cast<uint8_t>(state.engine() >> 56);
}

void SeedRandom(uint64_t seed) {
  RandomState& state = State();
  std::lock_guard lock(state.mutex);
  state.engine.seed(seed);
}

}  // namespace platform
