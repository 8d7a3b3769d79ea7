/*
 * Checks the random texts and byte permutations for length, permitted characters and repeats, and
 * checks that threads started together do not draw the same values.
 */
#include "device/RandomHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "platform/NamedMutex.h"
#include "platform/Thread.h"

namespace {

TEST(RandomHelpersTest, RandomStringsUseLettersAndDigits) {
  std::string text = MakeRandomString(20);
  ASSERT_EQ(text.size(), 20u);
  for (char c : text) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
  EXPECT_EQ(MakeRandomString(0), "");
}

TEST(RandomHelpersTest, PermutationsHoldEveryValueOnce) {
  std::vector<uint8_t> all = MakeRandomPermutation(256, 256);
  std::vector<uint8_t> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);

  std::vector<uint8_t> offsets = MakeRandomPermutation(256, 32);
  EXPECT_EQ(offsets.size(), 32u);
  // A set drops repeats, so 32 remaining entries prove 32 different values out of the 256 possible
  // ones.
  EXPECT_EQ(std::set<uint8_t>(offsets.begin(), offsets.end()).size(), 32u);
}

TEST(RandomHelpersTest, WorkersStartingTogetherGetDifferentValues) {
  std::vector<std::string> serials(12);
  std::vector<std::vector<uint8_t>> permutations(12);
  std::vector<std::unique_ptr<platform::Thread>> workers;
  for (size_t i = 0; i < 12; ++i) {
    // The index is captured by value because it changes with the loop; each worker writes only its
    // own element of the presized vectors, so no lock is needed.
    workers.push_back(std::make_unique<platform::Thread>([&, i] {
      serials[i] = MakeRandomString(16);
      permutations[i] = MakeRandomPermutation(256, 256);
    }));
  }
  // All workers exist before the first is resumed, which brings their starts close together; a
  // seed from a coarse clock alone could then repeat.
  for (auto& worker : workers) worker->Resume();
  for (auto& worker : workers) ASSERT_TRUE(worker->WaitFor(platform::INFINITE));
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 12u);
  EXPECT_EQ(std::set<std::vector<uint8_t>>(permutations.begin(), permutations.end()).size(), 12u);
}

}  // namespace
