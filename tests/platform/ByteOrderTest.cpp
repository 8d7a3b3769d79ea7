#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Bytes of 0F0E0D0C0B0A0908h..., read at an odd offset so that no aligned load can pass.
constexpr std::array<uint8_t, 11> kBytes = {0xEE, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xF0, 0xEE, 0xEE};

TEST(ByteOrderTest, LoadsTakeTheLowestByteFirstFromAnyOffset) {
  EXPECT_EQ(platform::LoadLe16(kBytes, 1), 0x0908);
  EXPECT_EQ(platform::LoadLe32(kBytes, 1), 0x0B0A0908u);
  EXPECT_EQ(platform::LoadLe64(kBytes, 1), 0xF00E0D0C0B0A0908u);
  // A set top bit stays a large unsigned number: no byte is widened through a signed type.
  EXPECT_EQ(platform::LoadLe32(kBytes, 5), 0xF00E0D0Cu);
  EXPECT_EQ(platform::LoadLe16(kBytes, 8), 0xEEF0);
}

TEST(ByteOrderTest, StoresWriteExactlyTheirBytesAndLoadBackTheValue) {
  std::array<uint8_t, 11> bytes{};
  bytes.fill(0xEE);
  platform::StoreLe64(bytes, 1, 0xF00E0D0C0B0A0908u);
  EXPECT_EQ(bytes, kBytes);

  bytes.fill(0xEE);
  platform::StoreLe32(bytes, 3, 0x80000001u);
  platform::StoreLe16(bytes, 7, 0xBEEF);
  EXPECT_EQ(bytes, (std::array<uint8_t, 11>{0xEE, 0xEE, 0xEE, 0x01, 0x00, 0x00, 0x80, 0xEF, 0xBE, 0xEE, 0xEE}));
  EXPECT_EQ(platform::LoadLe32(bytes, 3), 0x80000001u);
  EXPECT_EQ(platform::LoadLe16(bytes, 7), 0xBEEF);
}

}  // namespace
