/*
 * Builds random texts and byte tables by drawing one number from the platform's random source for
 * each character or swap.
 */
#include "device/RandomHelpers.h"

#include <algorithm>
#include <array>

#include "platform/Random.h"

std::string MakeRandomString(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    uint32_t r = platform::RandomBelow(36);
    text.push_back(r < 26 ? static_cast<char>('A' + r) : static_cast<char>('0' + (r - 26)));
  }
  return text;
}

std::vector<uint8_t> MakeRandomPermutation(int range, int count) {
  count = std::clamp(count, 0, 512);
  if (range < 1) range = 1;
  std::array<uint8_t, 512> table;
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i % 256);
  for (int i = 0; i < count; ++i) {
    uint32_t j = platform::RandomBelow(static_cast<uint32_t>(range));
    // With a range above 512 the draw can fall outside the table; that swap is then skipped,
    // though its draw is used up.
    if (j < table.size()) std::swap(table[static_cast<size_t>(i)], table[j]);
  }
  return std::vector<uint8_t>(table.begin(), table.begin() + count);
}
