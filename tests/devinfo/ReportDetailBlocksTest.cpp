/*
 * Builds run summaries by hand, passes them to the functions that write the detail blocks of a
 * port's report, and compares the text character by character, padding and line breaks included.
 * Each test starts from a zeroed summary and sets the fields its block reads, so every other cell
 * shows the zero case. The functions append to a string the caller owns, which lets one test chain
 * two blocks. The per-die data is ordered by channel first and CE second, while the printed tables
 * have a row per CE and a column per channel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devinfo/ReportDetailBlocks.h"

namespace {

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ReportDetailBlocksTest, DieMapListsAndMarksTheDifferingDies) {
  // The index is channel * 4 + CE. The values 1 and 7 both give an X, so the mark stands for
  // nonzero and not for one particular value. The list above the map runs in index order and keeps
  // its ", " after the last die.
  PortRunSummary summary{};
  summary.StatusDetail[0 * 4 + 1] = 1;  // CH0 CE1
  summary.StatusDetail[2 * 4 + 0] = 7;  // CH2 CE0
  summary.StatusDetail[3 * 4 + 3] = 1;  // CH3 CE3
  std::string text;
  AppendDieMap(summary, text);
  EXPECT_EQ(text,
            "\r\nThe Below Dies are Different: Ch0_Ce1, Ch2_Ce0, Ch3_Ce3, \r\n\r\nCH/CE Die Map :\r\n"
            "    CH0    CH1    CH2    CH3\r\n"
            "CE0                X             \r\n"
            "CE1  X                           \r\n"
            "CE2                              \r\n"
            "CE3                       X      \r\n");
}

TEST(ReportDetailBlocksTest, SummariesOfPretestAndGoodBlocks) {
  PortRunSummary summary{};
  summary.PretestBadCount = 37;
  summary.SpareBlockCount = 1200;
  // The block reads the first six bytes of StatusDetail as three 16-bit numbers, low byte first:
  // 0x10, 0x27 is 0x2710, or 10000. The die map reads the same array as one byte per die, so the
  // meaning of its bytes depends on the block being written.
  const uint8_t counts[] = {0x10, 0x27, 0xE8, 0x03, 0x05, 0x00};  // 10000, 1000, 5
  std::memcpy(summary.StatusDetail, counts, sizeof counts);
  std::string text;
  AppendPretestBadSummary(summary, text);
  AppendGoodBlockSummary(summary, text);
  EXPECT_EQ(text,
            "Total Pretest Bad (FBlock) : 37\r\nTotal Spare FBlock         : 1200\r\n\r\n"
            "\r\nCurrent Device Good Block      : 10000\r\nFW Min. Require Good Block     : 1000\r\n"
            "Current Device Later Bad Block : 5\r\n");
}

TEST(ReportDetailBlocksTest, BadBlockMapWithAtMostFourPlanes) {
  PortRunSummary summary{};
  // Each die holds its own index, so swapping channel and CE would show: index 4 must appear under
  // CH1 in row CE0. Index 3 * 4 + 2 then gets 1234, which is wider than the three-digit minimum
  // and pushes the rest of its row to the right instead of being cut.
  for (int die = 0; die < 16; ++die) summary.BadBlocksPerChCe[die] = die;
  summary.BadBlocksPerChCe[3 * 4 + 2] = 1234;
  // The plane table is indexed plane * 16 + channel * 4 + CE, so the + 1 is CH0 CE1 of each plane.
  for (int plane = 0; plane < 4; ++plane) summary.BadBlocksPerPlane[plane * 16 + 1] = 100 + plane;
  std::string text;
  AppendBadBlockMap(summary, text, false);
  EXPECT_EQ(text,
            "\r\nEach CH/CE Total Physical Bad Block:\r\n"
            "     CH0     CH1     CH2     CH3\r\n"
            "CE0  000     004     008     012     \r\n"
            "CE1  001     005     009     013     \r\n"
            "CE2  002     006     010     1234     \r\n"
            "CE3  003     007     011     015     \r\n\r\n");

  summary.PlaneCount = 2;
  std::string twoPlanes;
  AppendBadBlockMap(summary, twoPlanes, true);
  // The table over all planes comes first and is the same as in the call without planes, so its
  // length is where the plane part begins.
  EXPECT_EQ(twoPlanes.substr(text.size()),
            "Each CH/CE Total Physical Bad Block by Plane:(2)\r\n"
            "Plane0\r\n     CH0     CH1     CH2     CH3\r\n"
            "CE0  000     000     000     000     \r\n"
            "CE1  100     000     000     000     \r\n"
            "CE2  000     000     000     000     \r\n"
            "CE3  000     000     000     000     \r\n\r\n"
            "Plane1\r\n     CH0     CH1     CH2     CH3\r\n"
            "CE0  000     000     000     000     \r\n"
            "CE1  101     000     000     000     \r\n"
            "CE2  000     000     000     000     \r\n"
            "CE3  000     000     000     000     \r\n\r\n");

  // The summary has room for four planes; the heading keeps the library's count.
  summary.PlaneCount = 5;
  std::string fivePlanes;
  AppendBadBlockMap(summary, fivePlanes, true);
  EXPECT_NE(fivePlanes.find("by Plane:(5)\r\n"), std::string::npos);
  EXPECT_NE(fivePlanes.find("Plane3\r\n     CH0"), std::string::npos);
  // A count of 5 still ends with Plane3, because entries for a fifth plane would lie past the 64
  // the summary holds.
  EXPECT_EQ(fivePlanes.find("Plane4"), std::string::npos);

  summary.PlaneCount = 0;
  std::string noPlanes;
  AppendBadBlockMap(summary, noPlanes, true);
  EXPECT_EQ(noPlanes, text + "Each CH/CE Total Physical Bad Block by Plane:(0)\r\n");
}

TEST(ReportDetailBlocksTest, SlcSpeedTableShowsDashesForNoValue) {
  PortRunSummary summary{};
  summary.SpeedRequirement = 40;
  // A speed is a 32-bit number at channel * 128 + ce * 32, so CH2 CE3 is at 352. It is copied in
  // as bytes in the machine's own order.
  const auto setSpeed = [&summary](int channel, int ce, uint32_t speed) {
    std::memcpy(summary.SlcSpeedTable + channel * 128 + ce * 32, &speed, sizeof speed);
  };
  for (int channel = 0; channel < 4; ++channel) {
    for (int ce = 0; ce < 4; ++ce) setSpeed(channel, ce, 45);
  }
  // The three special speeds cover the cell formats: 0 becomes dashes, 7 is padded to 007 and 1234
  // keeps its four digits.
  setSpeed(1, 0, 0);
  setSpeed(2, 3, 1234);
  setSpeed(3, 1, 7);
  std::string text;
  AppendSlcSpeedTable(summary, text);
  EXPECT_EQ(text,
            "\r\n\r\nProgram one SLC Block Speed for each CH/CE: \r\nTest Speed Requirement: 40 MB/S\r\n\r\n"
            "     CH0   CH1   CH2   CH3\r\n"
            "CE0  045   ---   045   045   \r\n"
            "CE1  045   045   045   007   \r\n"
            "CE2  045   045   045   045   \r\n"
            "CE3  045   045   1234   045   \r\n");
}

TEST(ReportDetailBlocksTest, ShallowEraseFixMapDashesTheDiesTheDriveLacks) {
  PortRunSummary summary{};
  // Both bytes are bit masks: 0x07 has bits 0 to 2 set, and 0x0B has bits 0, 1 and 3. A die exists
  // only if its channel bit and its CE bit are both set, so all of CE2 and all of CH3 are dashes.
  summary.DriveInfo[16] = 0x07;  // channels 0 to 2
  summary.DriveInfo[17] = 0x0B;  // CEs 0, 1 and 3
  // The offset is channel * 32 + CE * 8. A 1 prints O and a 2 prints N, while 0 and the unlisted 9
  // both print X. The 1 stored for CH3 CE0 shows that an absent die stays a dash whatever the map
  // holds.
  summary.ShallowEraseFixMap[0 * 32 + 0 * 8] = 1;
  summary.ShallowEraseFixMap[1 * 32 + 1 * 8] = 2;
  summary.ShallowEraseFixMap[2 * 32 + 3 * 8] = 9;
  summary.ShallowEraseFixMap[3 * 32 + 0 * 8] = 1;  // CH3 is absent
  std::string text;
  AppendShallowEraseFixMap(summary, text);
  EXPECT_EQ(text,
            "\r\n\r\nShallow Erase Fixed for each CH/CE: \r\n"
            "     CH0   CH1   CH2   CH3\r\n"
            "CE0   O     X     X     -    \r\n"
            "CE1   X     N     X     -    \r\n"
            "CE2   -     -     -     -    \r\n"
            "CE3   X     X     X     -    \r\n"
            "\r\nN : Read Fail\r\nO : Fixed\r\nX : Not Fixed\r\n");
}

TEST(ReportDetailBlocksTest, GradeDieMapInBothForms) {
  PortRunSummary summary{};
  // The long form prints the first five bytes in hex, so the sixth, 0x66, must not appear.
  const uint8_t grade[] = {0x10, 0x22, 0x33, 0x44, 0x55, 0x66};
  for (int die = 0; die < 16; ++die) std::memcpy(summary.GradeDieMap + (die / 4) * 64 + (die % 4) * 16, grade, 6);
  // Two X bytes together mean no grade and print "--". CH2 CE2 has only the first, so it is
  // printed as an ordinary grade, with 'X' as its hex code 58.
  uint8_t* noGrade = summary.GradeDieMap + 1 * 64 + 0 * 16;  // CH1 CE0
  noGrade[0] = 'X';
  noGrade[1] = 'X';
  uint8_t* firstX = summary.GradeDieMap + 2 * 64 + 2 * 16;  // CH2 CE2: only byte 0 is X
  firstX[0] = 'X';

  std::string longForm;
  AppendGradeDieMap(summary, longForm);
  EXPECT_EQ(longForm,
            "\r\n\r\nDifferent Grade Die: \r\n"
            "     CH0           CH1           CH2           CH3\r\n"
            "CE0  1022334455    --            1022334455    1022334455    \r\n"
            "CE1  1022334455    1022334455    1022334455    1022334455    \r\n"
            "CE2  1022334455    1022334455    5822334455    1022334455    \r\n"
            "CE3  1022334455    1022334455    1022334455    1022334455    \r\n");

  // This drive info byte switches the same summary to the short form, a single decimal per die.
  // The number follows byte 0: 0x10 gives 62 and 'X', which is 72 higher, gives 134.
  summary.DriveInfo[240] = 0x89;
  std::string shortForm;
  AppendGradeDieMap(summary, shortForm);
  EXPECT_EQ(shortForm,
            "\r\n\r\nDifferent Grade Die: \r\n"
            "     CH0  CH1  CH2  CH3\r\n"
            "CE0  62   --   62   62   \r\n"
            "CE1  62   62   62   62   \r\n"
            "CE2  62   62   134   62   \r\n"
            "CE3  62   62   62   62   \r\n");
}

TEST(ReportDetailBlocksTest, RdtFailDescriptionNamesTheSetReasonsInOrder) {
  struct Case {
    uint16_t flags;
    const char* reasons;
  };
  // Commas stand only between reasons, so a single reason has none. With all 16 bits set, just
  // seven reasons appear.
  const Case cases[] = {
      {0, ""},
      {1 << 6, "Program Fail Count Over TH"},
      {1 << 14 | 1 << 1, "Flash TimeOut,Temperature Over TH"},
      // Bits without a reason add nothing.
      {1 << 0 | 1 << 2 | 1 << 3 | 1 << 8 | 1 << 13, ""},
      {0xFFFF,
       "Flash TimeOut,VDT Error,Total Fail Count Over TH,Erase Fail Count Over TH,Program Fail Count Over TH,"
       "Read Fail Count Over TH,Temperature Over TH"},
  };
  for (const Case& c : cases) {
    PortRunSummary summary{};
    summary.RdtFailFlags = c.flags;
    std::string text;
    AppendRDTFailDescription(summary, text);
    EXPECT_EQ(text, std::string("\r\nRDT Fail Description:") + c.reasons) << std::hex << c.flags;
    // The one line break is the leading one; the block does not end its own line, even with no
    // reasons.
    EXPECT_EQ(Occurrences(text, "\r\n"), 1);
  }
}

}  // namespace
