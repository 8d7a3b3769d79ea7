// The texts of the RDT page over a block: settings rows, the pass or fail line, the run time,
// the highest-ECC table, the bad-block records in their groups of twenty and the counts per
// channel and chip enable.

#include "devinfo/RdtResultText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Gives a signed, finished block with its other fields at their defaults, so each test sets just
// the fields its texts depend on.
std::unique_ptr<RdtResultBlock> Block() {
  auto block = std::make_unique<RdtResultBlock>();
  *block = RdtResultBlock{};
  std::memcpy(block->Signature, kRdtSignature, 4);
  block->Finished = 1;
  return block;
}

TEST(RdtResultTextTest, PassOrFailWithTheReasonsInTheirOrder) {
  // 0x00F2 has five bits set and yields five reasons joined by commas. A flag without a reason
  // still counts as a fail, with nothing after the colon.
  const struct {
    uint16_t flags;
    const char* text;
  } cases[] = {
      {0x0000, "RDT Pass"},
      {0x00F2,
       "RDT Fail:Flash TimeOut,Total Fail Count Over TH,Erase Fail Count Over TH,Program Fail Count Over TH,Read Fail "
       "Count Over TH"},
      {0xC000, "RDT Fail:VDT Error,Temperature Over TH"},
      {0x0001, "RDT Fail:"},  // a bit without a reason
  };
  auto block = Block();
  for (const auto& test : cases) {
    block->FailFlags = test.flags;
    EXPECT_EQ(RdtPassFailText(*block), test.text) << test.flags;
  }
  block->FailFlags = 0x00F2;
  // The code is shown as four hex digits, so the leading zeros stay.
  EXPECT_EQ(RdtErrorCodeText(*block), "0x00F2");
}

TEST(RdtResultTextTest, RunTimeAndTemperature) {
  auto block = Block();
  block->RunHours = 2;
  // 3725 seconds are 62 minutes and 5 seconds. The minutes are not carried into the hours, so the
  // text is 2:62:05 and not 3:02:05.
  block->RunSecondsInHour = 3725;
  block->MaxTemperature = 7;
  EXPECT_EQ(RdtRunTimeText(*block), "2:62:05");
  // The temperature is padded to two places, hence the blank before the 7.
  EXPECT_EQ(RdtMaxTemperatureText(*block), " 7'C");
}

TEST(RdtResultTextTest, SettingRowsOfTheDrivesRdtSection) {
  auto block = Block();
  block->ReferenceMode = 1;
  block->SlcLoopCount = 3;
  block->SlcEccThreshold = 40;
  block->TlcLoopCount = 2;
  block->TlcEccThreshold = 60;
  // The program bit is left out, so that row must read "Disable" while erase and read are enabled.
  block->TestItems = kRdtTestErase | kRdtTestRead | kRdtWriteAllThenRead;
  block->TemperatureThreshold = 85;
  // Only the erase threshold is set; the total, program and read thresholds stay 0, which is shown
  // as "Don't Care".
  block->EraseFailThreshold = 12;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Ref Mode", "No Ref Mode"},
      {"SLC Loop", "3"},
      {"SLC ECC TH", "40 bits"},
      {"TLC Loop", "2"},
      {"TLC ECC TH", "60 bits"},
      {"Erase Mode", "Enable"},
      {"Program Mode", "Disable"},
      {"Read Mode", "Enable"},
      {"Test Mode", "Write All Block Then Read"},
      {"Temperature TH", "85'C"},
      {"Total Fail TH", "Don't Care"},
      {"Erase Fail TH", "12 Counts"},
      {"Program Fail TH", "Don't Care"},
      {"Read Fail TH", "Don't Care"},
  };
  EXPECT_EQ(RdtSettingRows(*block), expected);
  // 7 is a mode without a text: its row stays in the list with an empty value, so the row indexes
  // below do not shift.
  block->ReferenceMode = 7;
  block->TestItems = 0;
  block->TemperatureThreshold = 0;
  const auto rows = RdtSettingRows(*block);
  EXPECT_EQ(rows[0].second, "");
  EXPECT_EQ(rows[8].second, "One Block Write/Read");
  EXPECT_EQ(rows[9].second, "Don't Care");
}

TEST(RdtResultTextTest, EccTableAndRecordLines) {
  auto block = Block();
  // In the printed line the four groups are dies and the four columns of a group are channels, so
  // this value appears in the third column of the last group of the CE1 line.
  block->MaxEccBits[1][2][3] = 123;  // CE 1, channel 2, die 3
  block->TotalFailCount = 3;
  // The first three bytes are loop, fail type and mode: 1, 2, 2 reads as loop 1, Read Fail, TLC.
  // The packed bytes split by nibble: 0x31 is channel 3 and CE 1, 0x12 is Lun 1 and plane 2.
  block->BadBlocks[0] = {1, 2, 2, 0x31, 0x12, kRdtEccUncorrectable, 0x456, 291, 60, {}, 1, {}};
  // An erase failure shows "xx" for the page, although the record holds page 9.
  block->BadBlocks[1] = {0, 0, 0, 0x00, 0x00, 5, 77, 9, 25, {}, 0, {}};
  // The ECC value 255 is printed as a number, so UNC belongs to the one marker value and not to
  // large values in general.
  block->BadBlocks[2] = {3, 9, 1, 0xF7, 0x00, 255, 1, 2, 3, {}, 0, {}};  // channel 15, CE 7
  const RdtBadBlockText text = RdtEccAndBadBlockText(*block);
  ASSERT_EQ(text.EccLines.size(), 9u);
  EXPECT_EQ(text.EccLines[0], std::string(103, '-'));
  EXPECT_EQ(text.EccLines[5],
            "  CE1    0    0    0    0   CE1    0    0    0    0   CE1    0    0    0    0   CE1    0    0  123    0");
  EXPECT_EQ(text.EccLines[8], std::string(103, '-'));
  ASSERT_EQ(text.RecordGroups.size(), 1u);
  const std::string header =
      "Fail type          Seq   Loop  Mode    Block          Page           Max ECC  CH  CE  Lun  Plane   Temp  "
      "TimeOut";
  EXPECT_EQ(text.RecordGroups[0],
            "<<<   Bad Block Information   >>>\r\n" + header + "\r\n" + std::string(112, '-') + "\r\n" +
                "Read Fail 1           1     1  TLC     0x0456 / 1110  0x0123 / 291       UNC   3   1    1      2   60'C  Yes\r\n"
                "Erase Fail 1          2     0  SLC     0x004D / 77    xx                   5   0   0    0      0   25'C  No\r\n"
                "Unknown Fail 1        3     3  Unknown 0x0001 / 1     0x0002 / 2         255  15   7    0      0    3'C  No");
  // The record of channel 15 and CE 7 lies outside the table: listed, not counted.
  EXPECT_EQ(text.BadCounts[3][1], 1);
  // The counts are indexed by channel and then chip enable, the reverse of MaxEccBits, which
  // starts with the chip enable.
  EXPECT_EQ(text.BadCounts[0][0], 1);
  // The sum over the whole table shows that the third record was not counted in some other cell.
  int total = 0;
  for (const auto& channel : text.BadCounts) {
    for (int count : channel) total += count;
  }
  EXPECT_EQ(total, 2);
}

TEST(RdtResultTextTest, RecordsInGroupsOfTwenty) {
  // Exactly 20 records make one group with no empty second one, and 0 records still make one
  // group, which holds the heading without record lines.
  const struct {
    uint16_t records;
    std::vector<size_t> linesPerGroup;  // record lines per addition
  } cases[] = {
      {45, {20, 20, 5}},
      {20, {20}},
      {21, {20, 1}},
      {0, {0}},
      {5000, std::vector<size_t>(205, 20)},  // 4096 records: 204 full groups and 16
  };
  for (const auto& test : cases) {
    auto block = Block();
    block->TotalFailCount = test.records;
    const RdtBadBlockText text = RdtEccAndBadBlockText(*block);
    std::vector<size_t> expected = test.linesPerGroup;
    // The list was filled with 205 twenties, so its last entry is corrected to the remaining 16.
    if (test.records == 5000) expected.back() = 16;
    // Must stop the test on a mismatch, because the loop below indexes the groups by the expected
    // count.
    ASSERT_EQ(text.RecordGroups.size(), expected.size()) << test.records;
    for (size_t group = 0; group < expected.size(); ++group) {
      const std::string& added = text.RecordGroups[group];
      size_t records = 0;
      // The records are left at fail type 0, which prints as "Erase Fail", so counting that name
      // counts the record lines.
      for (size_t at = added.find("Erase Fail"); at != std::string::npos; at = added.find("Erase Fail", at + 1)) {
        ++records;
      }
      EXPECT_EQ(records, expected[group]) << test.records << " group " << group;
      // A later group begins after the two blanks that end the one before.
      if (group + 1 < expected.size()) {
        EXPECT_TRUE(added.ends_with("\r\n  ")) << group;
      }
      // Only the first group carries the heading, so the groups can be appended one after another
      // to form a single list.
      EXPECT_EQ(added.starts_with("<<<   Bad Block Information   >>>"), group == 0);
    }
  }
}

}  // namespace
