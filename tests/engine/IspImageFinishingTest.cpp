/*
 * Checks the last changes made to a firmware image: the authentication block with the image's
 * SHA-256 digest, and the flash vendor command record. The tests keep a copy of the image from
 * before the call, compute the expected digest from that copy and compare the bytes around the
 * change as well. Refused calls must leave the image unchanged. Part of the block is random, so it
 * is checked by its properties instead of by fixed values.
 */
#include "engine/IspImageFinishing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "platform/Files.h"
#include "platform/Sha256.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Offsets = std::array<uint8_t, kAuthOffsetCount>;

// The product i * 31 alone would repeat every 256 bytes. Adding i >> 8 makes neighbouring
// stretches differ, so data moved by a multiple of 256 is noticed too.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return bytes;
}

// Neighbouring positions for the digest bytes: a first value of 100 puts digest byte i at block
// position 100 + i.
Offsets Sequential(uint8_t first) {
  Offsets offsets;
  std::iota(offsets.begin(), offsets.end(), first);
  return offsets;
}

// Hashes the bytes from the first position up to, but not including, the second. Callers pass the
// copy made before the build, since the block can lie inside the hashed range.
platform::Sha256Digest DigestOf(const Bytes& image, size_t from, size_t to) {
  return platform::Sha256Of(std::span(image).subspan(from, to - from));
}

class IspImageFinishingTest : public test_support::StationFolderTest {
 protected:
  IspImageFinishingTest() {
    AppDir = Folder();
    platform::CreateDirectory(InFolder("Firmware"));
    platform::CreateDirectory(InFolder("File For Linux Tool"));
  }
  ~IspImageFinishingTest() override { AppDir.clear(); }

  bool Build(Bytes& image, size_t total, const Offsets& offsets, bool a2 = false, bool files = false) {
    return BuildIspPackageAuth(image, total, offsets, a2, files, options_, refusal_);
  }

  __SYSTEM_INI options_{};
  std::string refusal_;
};

// The block holds the digest at the configured positions and a permutation of the byte values
// at the others.
void ExpectBlock(std::span<const uint8_t> block, const Offsets& offsets, const platform::Sha256Digest& digest) {
  std::array<int, kAuthBlockSize> lastDigestByte;
  // -1 marks a position without a digest byte. The loop below lets a later index overwrite an
  // earlier one, which is the rule the block itself follows for equal offsets.
  lastDigestByte.fill(-1);
  for (size_t i = 0; i < offsets.size(); ++i) lastDigestByte[offsets[i]] = static_cast<int>(i);
  std::set<uint8_t> randomValues;
  size_t randomPositions = 0;
  for (size_t at = 0; at < kAuthBlockSize; ++at) {
    if (lastDigestByte[at] >= 0) {
      EXPECT_EQ(block[at], digest[static_cast<size_t>(lastDigestByte[at])]) << "block byte " << at;
    } else {
      randomValues.insert(block[at]);
      ++randomPositions;
    }
  }
  // The values differ from run to run, so only their being distinct can be tested: a permutation
  // has no value twice, and the set is then as large as the number of positions.
  EXPECT_EQ(randomValues.size(), randomPositions) << "the other positions keep distinct values of the permutation";
}

TEST_F(IspImageFinishingTest, BlockAfterTheImageWithAPackageOf1024BytesMore) {
  const size_t total = 0x5000;
  Bytes image = Pattern(0x6000, 1);
  const Bytes before = image;
  const Offsets offsets = Sequential(0);
  ASSERT_TRUE(Build(image, total, offsets, false, true)) << refusal_;
  const platform::Sha256Digest digest = DigestOf(before, 0, total);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), image.begin() + total)) << "the block starts with the digest";
  ExpectBlock(std::span(image).subspan(total, kAuthBlockSize), offsets, digest);
  // Outside the 256 bytes of the block the buffer keeps its contents, both in the image before it
  // and in the room behind it.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + total, image.begin()));
  EXPECT_TRUE(std::equal(before.begin() + total + 256, before.end(), image.begin() + total + 256));

  for (const char* folder : {"File For Linux Tool/", "Firmware/"}) {
    const auto package = platform::ReadFileBytes(InFolder(std::string(folder) + "5813RN_ISP_Package_Auth.bin"));
    ASSERT_TRUE(package) << folder;
    EXPECT_EQ(*package, Bytes(image.begin(), image.begin() + total + 1024)) << folder;
  }
  // The separate digest file depends on SaveSHA256, which is off here.
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/Sha256.bin")));
}

TEST_F(IspImageFinishingTest, TwoChannelPlacements) {
  const size_t total = 0x9000;
  struct Case {
    int32_t largeCore1;
    size_t hashedFrom;
    size_t blockAt;
  };
  // With the large core 1 the first 16384 bytes are left out of the hash and the block goes to
  // 0x2A0 within them. Otherwise the whole image is hashed and the block lands at 0x9000 - 0x4000
  // = 0x5000, inside the hashed range, so the digest describes the image before the block was
  // written.
  for (const Case& c : {Case{1, 16384, 0x2A0}, Case{0, 0, total - 16384}}) {
    SCOPED_TRACE(c.largeCore1);
    options_.ChannelFW2 = 1;
    options_.LargeCore1Isp = c.largeCore1;
    Bytes image = Pattern(total, 2);  // no room after the image is needed
    const Bytes before = image;
    const Offsets offsets = Sequential(100);
    ASSERT_TRUE(Build(image, total, offsets, true, true)) << refusal_;
    const platform::Sha256Digest digest = DigestOf(before, c.hashedFrom, total);
    ExpectBlock(std::span(image).subspan(c.blockAt, kAuthBlockSize), offsets, digest);
    const auto package = platform::ReadFileBytes(InFolder("Firmware/5813RN_ISP_Package_Auth_A2.bin"));
    ASSERT_TRUE(package);
    // The block lies inside the image, so the package is exactly the image, without the 1024 extra
    // bytes of the other placement.
    EXPECT_EQ(*package, image);
    EXPECT_FALSE(platform::FileExists(InFolder("Firmware/5813RN_ISP_Package_Auth.bin")));
  }
}

TEST_F(IspImageFinishingTest, EqualOffsetsLetTheLaterDigestByteWin) {
  Offsets offsets = Sequential(10);
  // Offsets 10 to 41 become 31 different positions: digest byte 20 moves from 30 to 15 and
  // replaces byte 5 there, while position 30 keeps its random value.
  offsets[20] = offsets[5];  // both at position 15
  Bytes image = Pattern(0x2000, 3);
  const Bytes before = image;
  ASSERT_TRUE(Build(image, 0x1000, offsets)) << refusal_;
  const platform::Sha256Digest digest = DigestOf(before, 0, 0x1000);
  const std::span<const uint8_t> block = std::span(image).subspan(0x1000, kAuthBlockSize);
  EXPECT_EQ(block[15], digest[20]);
  ExpectBlock(block, offsets, digest);  // 225 positions keep values of the permutation
  EXPECT_EQ(std::set<uint8_t>(offsets.begin(), offsets.end()).size(), 31u);
}

TEST_F(IspImageFinishingTest, ImagesWithoutRoomForTheBlockAreRefusedUnchanged) {
  struct Case {
    int32_t channelFw2;
    int32_t largeCore1;
    size_t total;
    size_t capacity;
  };
  const Case cases[] = {
      {0, 0, 0x1000, 0x1000 + 1023},  // the package reaches past the buffer
      {0, 0, 0x2000, 0x1000},         // the total is larger than the buffer
      {1, 0, 16383, 0x8000},          // the block would start before the image
      {1, 1, 16383, 0x8000},          // nothing would be hashed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    options_.ChannelFW2 = c.channelFw2;
    options_.LargeCore1Isp = c.largeCore1;
    // Saving is switched on so that the missing files at the end prove that a refusal comes before
    // any writing.
    options_.SaveSHA256 = 1;
    Bytes image = Pattern(c.capacity, 4);
    const Bytes before = image;
    refusal_.clear();
    EXPECT_FALSE(Build(image, c.total, Sequential(0), false, true));
    EXPECT_THAT(refusal_, ::testing::HasSubstr("authentication block"));
    EXPECT_EQ(image, before);
  }
  EXPECT_FALSE(platform::FileExists(InFolder("Firmware/5813RN_ISP_Package_Auth.bin")));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/Sha256.bin")));
}

TEST_F(IspImageFinishingTest, SavedDigestIsWholeWhenWorkersWriteItAtOnce) {
  options_.SaveSHA256 = 1;
  constexpr int kWorkers = 12;
  std::vector<Bytes> images;
  std::set<Bytes> digests;
  for (int i = 0; i < kWorkers; ++i) {
    images.push_back(Pattern(0x20000, static_cast<uint8_t>(i)));
    // Computed once per image although each worker builds five times: the block is written at
    // 0x1F000, behind the hashed bytes, so the digest stays the same.
    const platform::Sha256Digest digest = DigestOf(images.back(), 0, 0x1F000);
    digests.insert(Bytes(digest.begin(), digest.end()));
  }
  test_support::RunOnStationThreads(kWorkers, [&](int i) {
    // Each worker has its own refusal text, because the fixture's string would be written by
    // several threads at once.
    std::string refusal;
    for (int repeat = 0; repeat < 5; ++repeat) {
      EXPECT_TRUE(BuildIspPackageAuth(images[static_cast<size_t>(i)], 0x1F000, Sequential(0), true, false, options_,
                                      refusal));
    }
  });
  const auto saved = platform::ReadFileBytes(InFolder("File For Linux Tool/Sha256.bin"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 32u);
  EXPECT_TRUE(digests.count(*saved)) << "one worker's whole digest";
  // Nothing but the finished file may remain in the folder, so no temporary file is left behind.
  EXPECT_EQ(platform::ListFolder(InFolder("File For Linux Tool"), "*", platform::ListKind::Files),
            std::vector<std::string>{"Sha256.bin"});
}

// The flash vendor command record by the firmware kind, the customer mode and the part name.
TEST_F(IspImageFinishingTest, FlashVendorCommandRecord) {
  constexpr size_t kCore0 = 0xA0000;
  constexpr std::array<uint8_t, 6> kDa = {0xDA, 3, 3, 1, 3, 2};
  constexpr std::array<uint8_t, 6> kDaLarge = {0xDA, 3, 3, 1, 2, 3};
  constexpr std::array<uint8_t, 6> kA2 = {0xA2, 3, 7, 1, 3, 2};
  struct Case {
    const char* name;
    int32_t fw2;
    int32_t large;
    bool halvard;
    std::optional<std::array<uint8_t, 6>> head;  // none: nothing written
    size_t at;                                     // in the core-0 image
  };
  // Without Fw2Firmware the part name decides, and a name without a row, such as N18_other, leaves
  // the image unchanged yet succeeds. The Halvard mode has different results: Hynix_V4 gets no
  // record there. With Fw2Firmware the name does not matter, only the large-core option. Both of
  // these cases place the record at 0xA0000 - 0x20000 + 0x17E0 = 0x817E0.
  const Case cases[] = {
      {"Samsung_V4_512Gb", 0, 0, false, kDa, 0x617E0},
      {"Micron_Toshiba", 0, 0, false, kDa, 0x617E0},  // the first row that matches
      {"Intel_B16", 0, 0, false, kDa, 0x617E0},
      {"Toshiba_bics4", 0, 0, false, kA2, 0x617E0},
      {"N18_other", 0, 0, false, std::nullopt, 0x617E0},
      {"Sandisk_bics3", 0, 0, true, kA2, kCore0 - 0x20000 + 0x17E0},
      {"Hynix_V4", 0, 0, true, std::nullopt, kCore0 - 0x20000 + 0x17E0},
      {"anything", 1, 1, false, kDaLarge, kCore0 - 0x20000 + 0x17E0},
      {"Toshiba", 1, 0, true, kDa, kCore0 - 0x20000 + 0x17E0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_.Fw2Firmware = c.fw2;
    options_.LargeCore1Isp = c.large;
    Bytes image(kCore0 + 0x400, 0xEE);  // room after the core-0 image, as in the ISP buffer
    const Bytes before = image;
    ASSERT_TRUE(PatchIspFlashVendorCmd(c.halvard, c.name, image, kCore0, options_, refusal_)) << refusal_;
    if (!c.head) {
      EXPECT_EQ(image, before);
      continue;
    }
    Bytes expected = before;
    std::copy(c.head->begin(), c.head->end(), expected.begin() + static_cast<std::ptrdiff_t>(c.at));
    // The record spans 11 bytes: six of the head, one left as it was, and four zeros.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(c.at + 7), 4, 0);  // byte 6 stays
    EXPECT_EQ(image, expected);
  }
}

TEST_F(IspImageFinishingTest, CoreImagesTooSmallForTheRecordAreRefused) {
  struct Case {
    int32_t fw2;
    bool halvard;
    size_t core0;
  };
  // The record at 0x617E0 ends at 0x617EB, so the first size is one byte short. The other two are
  // below 0x20000, and the position counted back from the core's end would fall before its start.
  for (const Case& c : {Case{0, false, 0x617EA}, Case{1, false, 0x1FFFF}, Case{0, true, 0x1000}}) {
    SCOPED_TRACE(c.core0);
    options_.Fw2Firmware = c.fw2;
    // The buffer is larger than each of the core sizes, so the refusal depends on the core-0
    // length and not on the buffer.
    Bytes image(0x80000, 0xEE);
    const Bytes before = image;
    refusal_.clear();
    EXPECT_FALSE(PatchIspFlashVendorCmd(c.halvard, "Sandisk_Micron", image, c.core0, options_, refusal_));
    EXPECT_THAT(refusal_, ::testing::HasSubstr("too small for the flash vendor command record"));
    EXPECT_EQ(image, before);
  }
}

}  // namespace
