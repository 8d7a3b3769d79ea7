/*
 * Takes the global MPFileStore through allocation, a repeated allocation, a double free and a full
 * clear, checking that the ISP buffers start zeroed and survive the repeat.
 */
#include "engine/MPFileStore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool AllZero(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

TEST(MPFileStoreTest, IspBuffersAreAllocatedZeroedOnceAndFreedWithTheStore) {
  ClearMPFileStore();
  ASSERT_TRUE(AllocateIspImageBuffers(MPFileStore));
  uint8_t* const buffers[] = {MPFileStore.IspImageBuffer, MPFileStore.IspImageBufferA1, MPFileStore.IspImageBufferA2};
  for (uint8_t* buffer : buffers) EXPECT_TRUE(AllZero(buffer, kIspImageBufferSize));
  // The mark sits in the last byte, so a repeat call that cleared or replaced the buffer would
  // lose it.
  MPFileStore.IspImageBuffer[kIspImageBufferSize - 1] = 1;
  ASSERT_TRUE(AllocateIspImageBuffers(MPFileStore));  // a second call keeps what is there
  EXPECT_EQ(MPFileStore.IspImageBuffer, buffers[0]);
  EXPECT_EQ(MPFileStore.IspImageBuffer[kIspImageBufferSize - 1], 1);

  FreeIspImageBuffers(MPFileStore);
  EXPECT_FALSE(IspImageBuffersAllocated(MPFileStore));
  FreeIspImageBuffers(MPFileStore);  // nothing left to free

  ASSERT_TRUE(AllocateIspImageBuffers(MPFileStore));
  // A plain length is set beside the buffer pointers, since the clear must zero both.
  MPFileStore.MpIspLength = 5;
  ClearMPFileStore();
  EXPECT_TRUE(AllZero(reinterpret_cast<const uint8_t*>(&MPFileStore), sizeof MPFileStore));
}

}  // namespace
