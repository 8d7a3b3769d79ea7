#include "engine/LibrarySectors.h"

#include <gtest/gtest.h>

namespace {

TEST(LibrarySectorsTest, APartialSectorCountsWhole) {
  const std::pair<size_t, uint32_t> cases[] = {
      {0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {1000, 2},  // an MPISP image of 1000 bytes
      {262144, 512},                                            // the largest MPISP image
      {1024 + 2304, 7}, {1024 + 1536, 5}, {1024 + 8192, 18},     // card mode: parameter table and seed table
  };
  for (auto [bytes, sectors] : cases) EXPECT_EQ(SectorsFor(bytes), sectors) << bytes;
}

}  // namespace
