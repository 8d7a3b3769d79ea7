#include "platform/ZeroFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Every byte of the span reads zero, the bytes around it keep what they held, and the zeroed
// pages take writes again; spans that start and end inside pages, small and large.
TEST(ZeroFillTest, ClearsExactlyTheSpanWhateverItsSizeAndPlace) {
  constexpr size_t kBuffer = 3 * 1024 * 1024;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBuffer]);
  for (const auto& [from, length] : {std::pair<size_t, size_t>{100, kBuffer - 300}, {4096, 2 * 1024 * 1024},
                                    {7, 5000}, {0, 65536}, {12345, 70000}}) {
    std::fill_n(buffer.get(), kBuffer, uint8_t{0xA5});
    platform::ZeroFill(std::span(buffer.get() + from, length));
    uint8_t* const first = buffer.get() + from;
    EXPECT_TRUE(std::all_of(buffer.get(), first, [](uint8_t b) { return b == 0xA5; })) << from;
    EXPECT_TRUE(std::all_of(first, first + length, [](uint8_t b) { return b == 0; })) << from;
    EXPECT_TRUE(std::all_of(first + length, buffer.get() + kBuffer, [](uint8_t b) { return b == 0xA5; })) << from;
    buffer[from + length / 2] = 0x5A;
    EXPECT_EQ(buffer[from + length / 2], 0x5A);
  }
}

// Memory that held other bytes before reads zero once allocated again, below and above the size
// from which pages are given back.
TEST(ZeroFillTest, NewZeroedGivesZeroedBytes) {
  for (const size_t size : {size_t{1000}, size_t{2 * 1024 * 1024 + 100}}) {
    std::fill_n(std::unique_ptr<uint8_t[]>(new uint8_t[size]).get(), size, uint8_t{0xA5});
    const std::unique_ptr<uint8_t[]> bytes(platform::NewZeroed(size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::all_of(bytes.get(), bytes.get() + size, [](uint8_t b) { return b == 0; })) << size;
  }
}

}  // namespace
