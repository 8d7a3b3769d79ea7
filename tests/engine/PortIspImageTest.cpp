/*
 * Prepares a port's ISP image in place and checks it at the borders of its parts: core 1 first,
 * core 0 from 0x20000, the option block 0x10000 before the end and the authentication block just
 * behind it. The fixture fills each source with its own byte value, so one byte tells where the
 * data came from. Prepare returns false with a refusal text when lengths or offsets do not fit.
 * The images stay in the fixture's vectors; the port and the store only refer to them.
 */
#include "engine/PortIspImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Sha256Digest.h"

namespace {

class PortIspImageTest : public ::testing::Test {
 protected:
  PortIspImageTest() {
    port_.Image = image_;
    // The two core lengths add up to the total: 0x20000 + 0xA0000 = 0xC0000.
    port_.Core1Length = 0x20000;
    port_.Core0Length = 0xA0000;
    port_.TotalLength = 0xC0000;
    std::fill_n(image_.begin(), port_.TotalLength, 0x11);
    // The halves differ so that the test can tell which 4 KB is used as the option block; it
    // expects the first, 0x0B.
    std::fill_n(mpInfo_.begin(), 4096, 0x0B);
    std::fill_n(mpInfo_.begin() + 4096, 4096, 0x0C);
    port_.MPInfoBlock = mpInfo_;
    // The vectors own these buffers; the store gets only pointers, so the vectors must not be
    // resized during a test.
    store_->IspImageBufferA1 = a1_.data();
    store_->IspImageBufferA2 = a2_.data();
    store_->IspA1Length = 0x1000;
    store_->IspA2Length = 0x2000;
  }
  bool Prepare() { return PreparePortIspImage(port_, *store_, authentication_, options_, refusal_); }
  uint8_t At(size_t offset) const { return image_[offset]; }

  std::vector<uint8_t> image_ = std::vector<uint8_t>(kIspImageBufferSize);
  std::vector<uint8_t> mpInfo_ = std::vector<uint8_t>(8192);
  PortIspImage port_;
  std::unique_ptr<RunFileStore> store_ = std::make_unique<RunFileStore>();
  std::vector<uint8_t> a1_ = std::vector<uint8_t>(kIspImageBufferSize, 0xA1);
  std::vector<uint8_t> a2_ = std::vector<uint8_t>(kIspImageBufferSize, 0xA2);
  std::array<uint8_t, kAuthOffsetCount> offsets_{};
  PortIspAuthentication authentication_{false, offsets_};
  __SYSTEM_INI options_{};
  std::string refusal_;
};

TEST_F(PortIspImageTest, TheCore0OfTheDrivesRomWithTheOptionBlockBeforeTheEnd) {
  for (bool romIsA1 : {true, false}) {
    // Prepare changes the image in place, so without this refill the second pass could find the
    // option block of the first.
    std::fill_n(image_.begin(), port_.TotalLength, 0x11);
    port_.RomIsA1 = romIsA1;
    ASSERT_TRUE(Prepare()) << refusal_;
    // A1 and A2 differ in length as well as in content, so taking the wrong length shows at the
    // end of the copy.
    const size_t length = romIsA1 ? 0x1000 : 0x2000;
    EXPECT_EQ(At(0x1FFFF), 0x11);  // core 1 untouched
    EXPECT_EQ(At(0x20000), romIsA1 ? 0xA1 : 0xA2);
    EXPECT_EQ(At(0x20000 + length - 1), romIsA1 ? 0xA1 : 0xA2);
    EXPECT_EQ(At(0x20000 + length), 0x11);
    EXPECT_EQ(At(0xC0000 - 0x10000 - 1), 0x11);
    EXPECT_EQ(At(0xC0000 - 0x10000), 0x0B);
    EXPECT_EQ(At(0xC0000 - 0x10000 + 4095), 0x0B);
    EXPECT_EQ(At(0xC0000 - 0x10000 + 4096), 0x11);
  }
}

TEST_F(PortIspImageTest, NoCore0CopyWithoutAnImageOrForTheRdtFirmware) {
  port_.RomIsA1 = true;
  // A negative length is not an error: Prepare succeeds but writes neither core 0 nor the option
  // block at 0xB0000.
  store_->IspA1Length = -1;  // could not be read
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(At(0x20000), 0x11);
  EXPECT_EQ(At(0xB0000), 0x11);
  store_->IspA1Length = 0x1000;
  port_.ProgramRDT = true;
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(At(0x20000), 0x11);
}

TEST_F(PortIspImageTest, ACore0ImageThatDoesNotFitIsRefused) {
  port_.RomIsA1 = true;
  // Core 0 starts at 0x20000, so an image as long as the whole buffer would run 0x20000 bytes past
  // its end. The refusal must come before any byte is copied.
  store_->IspA1Length = static_cast<int32_t>(kIspImageBufferSize);
  EXPECT_FALSE(Prepare());
  EXPECT_NE(refusal_.find("A1"), std::string::npos);
  EXPECT_EQ(At(0x20000), 0x11);
}

TEST_F(PortIspImageTest, LargeCore1DigestOutsideTheRdtFirmware) {
  options_.LargeCore1Isp = true;
  store_->IspA2Length = 0;
  const uint32_t header = 0x400, from = 0x1000, length = 0x3000;
  // Offset 0x290 holds the header's position. The header gives the start of the hashed range at
  // +4, its length at +8, and takes the digest at +0x10, here 0x410.
  std::memcpy(image_.data() + 0x290, &header, 4);
  std::memcpy(image_.data() + header + 4, &from, 4);
  std::memcpy(image_.data() + header + 8, &length, 4);
  std::array<uint8_t, kSha256DigestSize> expected{};
  // The range 0x1000 to 0x3FFF does not contain the digest field, so storing the digest leaves the
  // hashed bytes unchanged.
  Sha256Digest(std::span<const uint8_t>(image_.data() + from, length), expected);
  ASSERT_TRUE(Prepare()) << refusal_;
  EXPECT_EQ(std::memcmp(image_.data() + header + 0x10, expected.data(), expected.size()), 0);

  // Removes the digest of the first run, so that a zero afterwards proves none was written.
  std::fill_n(image_.data() + header + 0x10, 32, 0);
  port_.ProgramRDT = true;
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(At(header + 0x10), 0);

  port_.ProgramRDT = false;
  // The digest field of this header would begin at 0xC0000, exactly where the image ends.
  const uint32_t pastTheImage = 0xBFFF0;
  std::memcpy(image_.data() + 0x290, &pastTheImage, 4);
  EXPECT_FALSE(Prepare());
  EXPECT_NE(refusal_.find("digest"), std::string::npos);
}

TEST(IspDownloadSectorsTest, APartialLastSectorIsNotCounted) {
  // Rounds down, unlike the MPISP download: 1023 bytes count as one sector and 0xC01FF still gives
  // 0x600. Negative lengths give 0.
  const std::pair<int32_t, uint32_t> cases[] = {{0, 0}, {-1, 0}, {511, 0}, {1023, 1}, {0xC0000, 0x600}, {0xC01FF, 0x600}};
  for (auto [length, sectors] : cases) EXPECT_EQ(IspDownloadSectors(length), sectors) << length;
}

TEST_F(PortIspImageTest, LengthsOutsideTheBufferAreRefused) {
  // In turn: a total one byte over the buffer, a negative core 1, and a core 1 longer than the
  // total.
  for (auto [core1, total] : {std::pair{0x20000, int32_t(kIspImageBufferSize) + 1}, std::pair{-1, 0xC0000},
                              std::pair{0xD0000, 0xC0000}}) {
    port_.Core1Length = core1;
    port_.TotalLength = total;
    EXPECT_FALSE(Prepare()) << core1 << " " << total;
  }
}

}  // namespace

namespace {

TEST_F(PortIspImageTest, TheAuthenticationBlockNeedsTheOptionAndTheConfiguration) {
  const auto blockWritten = [this] {
    // Looks at the 256 bytes right behind the total length, which are zero until a block is
    // written.
    return std::any_of(image_.begin() + 0xC0000, image_.begin() + 0xC0000 + 256, [](uint8_t b) { return b != 0; });
  };
  for (auto [option, configured] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    // Clears what an earlier case may have left behind the image, so each combination is judged on
    // its own.
    std::fill(image_.begin() + 0xC0000, image_.end(), 0);
    port_.FWAuthentication = option;
    authentication_.Enabled = configured;
    ASSERT_TRUE(Prepare()) << refusal_;
    EXPECT_EQ(blockWritten(), option && configured);
  }
}

}  // namespace
