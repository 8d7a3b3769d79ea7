/*
 * Checks two size calculations: bytes rounded up to whole 512-byte sectors, and the status table's
 * size in bytes as derived from a megabyte option.
 */
#include "engine/LibraryBuffers.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryBuffersTest, APartialSectorCountsWhole) {
  const std::pair<size_t, uint32_t> cases[] = {
      {0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {1000, 2},  // an MPISP image of 1000 bytes
      {262144, 512},                                            // the largest MPISP image
      {1024 + 2304, 7}, {1024 + 1536, 5}, {1024 + 8192, 18},     // card mode: parameter table and seed table
  };
  for (auto [bytes, sectors] : cases) EXPECT_EQ(SectorsFor(bytes), sectors) << bytes;
}

TEST(LibraryBuffersTest, StatusTableFollowsTheStationOption) {
  // Zero or less falls back to 1024000 bytes, which is not a full 1048576. The largest int32
  // shifted by 20 needs a 64-bit size_t.
  const std::pair<int32_t, size_t> cases[] = {
      {-1, 1024000}, {0, 1024000}, {1, 1048576}, {4, 4194304}, {0x7FFFFFFF, size_t{0x7FFFFFFF} << 20},
  };
  for (auto [megabytes, bytes] : cases) {
    __SYSTEM_INI options{};
    options.StatusBinSize = megabytes;
    EXPECT_EQ(StatusTableBytes(options), bytes) << megabytes;
  }
}

}  // namespace
