// The pretest's bad-block bookkeeping: the counts per channel, CE and plane, the spare count,
// the too-much-bad report and the list form of a bad-block status buffer.

#include "engine/BadBlockStatistics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "device/CommonServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(BadBlockCountTest, EachChannelAndCeGroupSummedWholeAndByPlane) {
  // Each channel and CE has a group of 32 bytes at channel * 128 + CE * 32, which makes a table of
  // 512 bytes. All 32 count towards the die's total, but only the first 16 towards the planes,
  // where byte i belongs to plane i % 4: plane 0 of CH2 CE1 is 1 + 5 + 9 + 13 = 28.
  Bytes counts(2048, 0);
  // Channel 2, CE 1: the group at 128 x 2 + 32 = 288.
  for (size_t i = 0; i < 32; ++i) counts[288 + i] = static_cast<uint8_t>(i + 1);
  counts[0] = 200;  // channel 0, CE 0, plane 0
  counts[31] = 7;   // channel 0, CE 0, beyond the plane bytes
  // 3 * 128 + 3 * 32 + 31 = 511, the last byte of the table. It must reach the total of CH3 CE3
  // but none of its planes.
  counts[511] = 255;  // channel 3, CE 3, last byte
  counts[512] = 99;   // outside the table
  std::array<uint32_t, kBadBlocksPerChCeCount> perChCe{};
  std::array<uint32_t, kBadBlocksPerPlaneCount> perPlane{};
  SumBadBlocksPerChCe(counts, perChCe, perPlane);
  EXPECT_EQ(perChCe[ChCeIndex(2, 1)], 528u);  // 1 + ... + 32
  EXPECT_EQ(perChCe[ChCeIndex(0, 0)], 207u);
  EXPECT_EQ(perChCe[ChCeIndex(3, 3)], 255u);
  EXPECT_EQ(perChCe[ChCeIndex(1, 2)], 0u);
  struct Plane {
    size_t plane, channel, ce;
    uint32_t count;
  } planes[] = {{0, 2, 1, 1 + 5 + 9 + 13}, {1, 2, 1, 2 + 6 + 10 + 14}, {3, 2, 1, 4 + 8 + 12 + 16},
                {0, 0, 0, 200},          {3, 3, 3, 0},               {1, 1, 2, 0}};
  for (const Plane& p : planes) EXPECT_EQ(perPlane[PlaneChCeIndex(p.plane, p.channel, p.ce)], p.count) << p.plane;
}

TEST(SpareBlockCountTest, DifferenceOfTheStatusDetailCounts) {
  struct Case {
    // The subtraction wraps at 16 bits: 20 - 100 is -80, which becomes 65536 - 80 = 65456.
    uint16_t total, used, spare;
  } cases[] = {{100, 20, 80}, {20, 20, 0}, {20, 100, 65456}, {0xFFFF, 1, 0xFFFE}};
  for (const Case& c : cases) {
    Bytes detail(64);
    // The total is in bytes 0 and 1 and the used count in bytes 2 and 3, low byte first.
    detail[0] = static_cast<uint8_t>(c.total);
    detail[1] = static_cast<uint8_t>(c.total >> 8);
    detail[2] = static_cast<uint8_t>(c.used);
    detail[3] = static_cast<uint8_t>(c.used >> 8);
    EXPECT_EQ(SpareBlockCount(detail), c.spare) << c.total << "-" << c.used;
  }
}

std::array<uint32_t, kBadBlocksPerChCeCount> SomeCounts() {
  std::array<uint32_t, kBadBlocksPerChCeCount> perChCe{};
  perChCe[ChCeIndex(0, 0)] = 5;
  perChCe[ChCeIndex(1, 0)] = 12;
  perChCe[ChCeIndex(3, 2)] = 1234;
  return perChCe;
}

// Close to the bad block map of the port report but not the same: here a space precedes the colon,
// and no empty lines surround the table.
constexpr const char* kReport =
    "Each CH/CE Total Physical Bad Block :\r\n"
    "     CH0     CH1     CH2     CH3\r\n"
    "CE0  005     012     000     000     \r\n"
    "CE1  000     000     000     000     \r\n"
    "CE2  000     000     000     1234     \r\n"
    "CE3  000     000     000     000     \r\n";

TEST(TooMuchBadReportTest, OneRowPerCeAndOneColumnPerChannel) { EXPECT_EQ(TooMuchBadReportText(SomeCounts()), kReport); }

class TooMuchBadReportFileTest : public test_support::StationFolderTest {
 protected:
  // The report goes below AppDir into "Log File", which the writer does not create itself, so the
  // fixture has to.
  TooMuchBadReportFileTest() {
    AppDir = Folder();
    std::filesystem::create_directories(InFolder("Log File"));
  }
  ~TooMuchBadReportFileTest() override { AppDir.clear(); }
};

TEST_F(TooMuchBadReportFileTest, AppendedUnderThePortAndSerial) {
  WriteTooMuchBadReport(3, "SN123", SomeCounts());
  WriteTooMuchBadReport(3, "SN123", SomeCounts());
  // The second call adds to the file and keeps the first report.
  EXPECT_EQ(ReadFile("Log File/Port3_SN123_TooMuchBad.txt"), std::string(kReport) + kReport);
}

TEST_F(TooMuchBadReportFileTest, SerialStaysInsideTheLogFolder) {
  // Each of the six dots and slashes becomes an underscore. With the one after the port number,
  // that makes seven in the file name.
  WriteTooMuchBadReport(0, "../../x", SomeCounts());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), Folder()).string());
  }
  // The search covers the whole test folder, so a file written next to the log folder would fail
  // the match.
  EXPECT_THAT(files, ::testing::ElementsAre("Log File/Port0_______x_TooMuchBad.txt"));
}

TEST_F(TooMuchBadReportFileTest, MissingFolderSkippedSilently) {
  std::filesystem::remove_all(InFolder("Log File"));
  WriteTooMuchBadReport(1, "SN", SomeCounts());
  EXPECT_FALSE(std::filesystem::exists(InFolder("Log File")));
}

TEST(BadBlockListTest, CountBigEndianThenOneEntryPerFlag) {
  // The list starts with the flag count, followed by four bytes per flag: the block number, high
  // byte first, then the position. There are 64 status bytes per block, so 0x85 is block 2, offset
  // 5. The offset's two-bit parts 0, 1, 1 and the bit number 2 give 0x01, 0x12.
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // status byte, its value
    size_t listBytes;
    Bytes list;
  } cases[] = {
      {"bit 2 of byte 85h", {{0x85, 0x04}}, 16, {0, 0, 0, 1, 0x00, 0x02, 0x01, 0x12, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"high bits are no flags", {{0x10, 0xF0}}, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"scan order, block 300", {{0, 0x09}, {300 * 64 + 63, 0x01}}, 16,
       {0, 0, 0, 3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x2C, 0x33, 0x30}},
      {"more flags than fit", {{0, 0x0F}, {64, 0x01}}, 11, {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"no room for an entry", {{0, 0x01}}, 4, {0, 0, 0, 1}},
      {"no room for the count", {{0, 0x01}}, 3, {0xAA, 0xAA, 0xAA}},
  };
  for (const Case& c : cases) {
    Bytes bitmap(0x40000);
    uint32_t flags = 0;
    for (auto [at, value] : c.bytes) {
      bitmap[at] = value;
      // Only the low four bits of a status byte are flags. The function returns the full number
      // even if the list is too short for the entries or for the count itself.
      flags += static_cast<uint32_t>(__builtin_popcount(value & 0x0F));
    }
    // A list too short for the four-byte count is filled with 0xAA to show that it stays
    // untouched.
    Bytes list(c.listBytes, c.listBytes < 4 ? 0xAA : 0);
    EXPECT_EQ(BadBlockBitmapToList(bitmap, list), flags) << c.name;
    EXPECT_EQ(list, c.list) << c.name;
  }
}

}  // namespace
