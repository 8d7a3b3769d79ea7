// The Identify Controller rows and the power state descriptor rows, on small fixtures.

#include "devinfo/IdentifyControllerPrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devinfo/PowerStatePrint.h"
#include "tests/devinfo/IdTableRowsTesting.h"

namespace {

using devinfo_test::SentencesAfter;
using devinfo_test::Structure;
using devinfo_test::ValueOf;
using Strings = std::vector<std::string>;

// The decoder appends to a list that starts empty here, so the tests can index rows from 0.
// Passing {} value-initialises the array, which is how a test gets an all-zero structure.
IdTableRows ControllerRows(const std::array<uint8_t, sizeof(IdentifyController)>& data) {
  IdTableRows rows;
  IdentifyControllerPrint(data, rows);
  return rows;
}

// Zero input still gives sentences: a clear bit or a zero size can have its own text, and this
// test pins which ones appear, in row order.
TEST(IdentifyControllerPrintTest, AnAllZeroStructureGivesItsFieldsTheClearSentencesAndEveryPowerState) {
  const IdTableRows rows = ControllerRows({});
  // The 53 captioned field rows and 10 sentence rows come first, then 32 power states of 15 rows
  // each: one captioned row with the raw value and the 14 sentences of PowerStateDetailPrint. That
  // makes 543. ASSERT ends the test on a mismatch because the fixed indexes below rely on this
  // layout.
  ASSERT_EQ(rows.size(), 53u + 10u + 32u * 15u);
  Strings sentences;
  // The scan stops before row 63, the first power state, whose sentences also have empty captions
  // and would otherwise join the list.
  for (size_t i = 0; i < 53 + 10; ++i) {
    if (rows[i].caption.empty()) sentences.push_back(rows[i].description);
  }
  EXPECT_EQ(sentences, (Strings{"Controller requires a reset for firmware to be activated",
                                "Controller supports 0x0 firmware slots", "First firmware slot (slot 1) is read/write",
                                "Does not support extended data for Get Log Page",
                                "All Admin Vendor Specific Commands use Vendor Specific Format",
                                "Max Submission Queue entry size = 0x0 when using NVM Command Set",
                                "Required Submission Queue entry size = 0x0 when using NVM Command Set",
                                "Max Completion Queue entry size = 0x0 when using NVM Command Set",
                                "Required Completion Queue entry size = 0x0 when using NVM Command Set",
                                "The format of all NVM Vendor Commands are vendor specific"}));
  EXPECT_EQ(rows.front(), (IdTableRow{"Byte 1-0 PCI Vendor ID(VID)", "0x0000"}));
  // An empty value is not the same as a missing row, for which ValueOf returns "(no row)", so this
  // also proves that the row exists.
  EXPECT_EQ(ValueOf(rows, "Byte 23-4 Serial Number(SN)"), "");
  EXPECT_EQ(ValueOf(rows, "Byte 295-280 Total NVM Capacity(TNVMCAP)"), "0x00000000 00000000 00000000 00000000");
  EXPECT_EQ(ValueOf(rows, "Byte 75-73 IEEE OUI Identifier(IEEE)"), "0x00 0x00 0x00");
  EXPECT_EQ(rows[63].caption, "Byte 2079-2048 Power State 0 Descriptor(PSD0)");
  // Counted from the end, [0] to [13] are the 14 sentences of the last descriptor, so [14] is its
  // captioned row. Its range starts at 2048 + 31 * 32 = 3040.
  EXPECT_EQ(rows.rbegin()[14].caption, "Byte 3071-3040 Power State 31 Descriptor(PSD31)");
}

// One field under test: the bytes to set, the full caption of the row to look up, its exact value
// text, and the exact sentences that follow it before the next captioned row. An empty sentence
// list demands that the next row is a captioned one or the end.
struct ControllerCase {
  const char* what;
  std::vector<devinfo_test::BytePatch> patches;
  std::string label;
  std::string value;
  Strings sentences;
};

class ControllerFieldTest : public testing::TestWithParam<ControllerCase> {};

// The value is checked along with the sentences because a mistyped label gives an empty sentence
// list, which would match a case that expects none; ValueOf then returns "(no row)" and fails the
// case.
TEST_P(ControllerFieldTest, ShowsTheFieldAndItsSentences) {
  std::array<uint8_t, sizeof(IdentifyController)> data{};
  // Structure takes an initializer list and the parameter holds a vector, so the patches are
  // applied by hand. The index is not range-checked: offsets must stay below
  // sizeof(IdentifyController), and a later patch of the same offset wins.
  for (const auto& [offset, value] : GetParam().patches) data[offset] = value;
  const IdTableRows rows = ControllerRows(data);
  EXPECT_EQ(ValueOf(rows, GetParam().label), GetParam().value);
  EXPECT_EQ(SentencesAfter(rows, GetParam().label), GetParam().sentences);
}

// Builds patches for a run of letters that starts again after 26, so a long run stays within the
// alphabet. Filled(4, 20, 'A') sets bytes 4 to 23 to 'A' to 'T'.
std::vector<devinfo_test::BytePatch> Filled(size_t offset, size_t count, uint8_t first) {
  std::vector<devinfo_test::BytePatch> patches;
  for (size_t i = 0; i < count; ++i) patches.emplace_back(offset + i, static_cast<uint8_t>(first + i % 26));
  return patches;
}

// Numbers are stored low byte first and shown high byte first: 00 03 01 at bytes 80 to 82 reads
// 0x00010300. Sentences run from the highest bit down, and a bit without a sentence adds none:
// ONCS 0x0145 has bits 8, 6, 2 and 0 set but gives three. FRMW 0x19 is 11001b: bit 4 is activation
// without reset, bits 3 to 1 give 4 slots, bit 0 is the read-only slot. Case names use the index
// because a test name cannot hold the blanks of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Fields, ControllerFieldTest,
    testing::Values(
        ControllerCase{"version 1.3", {{80, 0x00}, {81, 0x03}, {82, 0x01}}, "Byte 83-80 Version(VER)", "0x00010300", {}},
        ControllerCase{"twenty serial characters", Filled(4, 20, 'A'), "Byte 23-4 Serial Number(SN)",
                       "ABCDEFGHIJKLMNOPQRST", {}},
        ControllerCase{"a three-letter model", {{24, 'Q'}, {25, 'V'}, {26, 'X'}}, "Byte 63-24 Model Name(MN)", "QVX", {}},
        ControllerCase{"trailing blanks stay", {{64, 'F'}, {65, ' '}, {66, ' '}}, "Byte 71-64 Firmware Revision(FR)", "F  ",
                       {}},
        ControllerCase{"IEEE bytes high to low", {{73, 0x11}, {74, 0x22}, {75, 0x33}},
                       "Byte 75-73 IEEE OUI Identifier(IEEE)", "0x33 0x22 0x11", {}},
        ControllerCase{"OACS 0106h",
                       {{256, 0x06}, {257, 0x01}},
                       "Byte 257-256 Optional Admin Command Support(OACS)",
                       "0x0106",
                       {"Supports Doorbell Buffer Config commands",
                        "Supports Firmware Commit and Firmware Image Download commands", "Supports Format NVM command"}},
        ControllerCase{"OACS 0080h", {{256, 0x80}}, "Byte 257-256 Optional Admin Command Support(OACS)", "0x0080", {}},
        ControllerCase{"OAES bits of byte 93",
                       {{93, 0x03}},
                       "Byte 95-92 Optional Asynchronous Events Supported(OAES)",
                       "0x00000300",
                       {"Supports sending Firmware Activation Notices",
                        "Supports sending Namespace Attribute Notices and associated Changed Namespace List log page"}},
        ControllerCase{"four slots, read-only slot 1, activation without reset",
                       {{260, 0x19}},
                       "Byte 260 Firmware Updates(FRMW)",
                       "0x19",
                       {"Supports firmware activation without a reset", "Controller supports 0x4 firmware slots",
                        "First firmware slot (slot 1) is read only"}},
        ControllerCase{"LPA bits 3 to 0",
                       {{261, 0x0F}},
                       "Byte 261 Log Page Attributes(LPA)",
                       "0x0F",
                       {"Supports Telemetry Host-Initiated and Telemetry Controller-Initiated log page",
                        "Supports extended data for Get Log Page", "Supports Command Effects log page",
                        "Supports SMART/Health information log page on per namespace basis"}},
        ControllerCase{"queue entry sizes", {{512, 0x66}}, "Byte 512 Submission Queue Entry Size (SQES)", "0x66",
                       {"Max Submission Queue entry size = 0x6 when using NVM Command Set",
                        "Required Submission Queue entry size = 0x6 when using NVM Command Set"}},
        ControllerCase{"NVSCC 01h", {{530, 0x01}}, "Byte 530 NVM Vendor Command Configuration(NVSCC)", "0x01",
                       {"All NVM Vendor Commands use the format defined in spec."}},
        ControllerCase{"VWC 00h", {{530, 0x01}}, "Byte 525 Volatile Write Cache(VWC)", "0x00", {}},
        ControllerCase{"ONCS bits 6 to 0 in order",
                       {{520, 0x45}, {521, 0x01}},
                       "Byte 521-520 Optional NVM Command Support(ONCS)",
                       "0x0145",
                       {"Supports Timestamp feature", "Supports Dataset Management command", "Supports Compare command"}},
        ControllerCase{"SANICAP", {{328, 0x05}}, "Byte 331-328 Sanitize Capabilities (SANICAP)", "0x00000005",
                       {"Supports Overwrite sanitize operation", "Supports Crypto Erase sanitize operation"}},
        ControllerCase{"sixteen bytes in groups of four",
                       {{280, 0x01}, {284, 0x02}, {295, 0xAB}},
                       "Byte 295-280 Total NVM Capacity(TNVMCAP)",
                       "0xAB000000 00000000 00000002 00000001",
                       {}}),
    [](const testing::TestParamInfo<ControllerCase>& info) { return "case" + std::to_string(info.index); });

// The name fills its 256 bytes and leaves no room for a terminating NUL, so the decoder has to
// stop at the field's length. A read that went on to the next NUL would pick up the 'X'.
TEST(IdentifyControllerPrintTest, ASubsystemNameOfAllItsBytesShowsExactlyThose) {
  std::array<uint8_t, sizeof(IdentifyController)> data{};
  std::fill(data.begin() + 768, data.begin() + 1024, uint8_t{'n'});
  data[1024] = 'X';  // the byte after the field is not part of it
  EXPECT_EQ(ValueOf(ControllerRows(data), "Byte 1023-768 NVM Subsystem NVMe Qualified Name(SUBNQN)"),
            std::string(256, 'n'));
}

// Descriptor k starts at 2048 + 32 * k, so descriptor 5 covers bytes 2208 to 2239, the range in
// its caption.
TEST(IdentifyControllerPrintTest, EachPowerStateRowHoldsItsOwnDescriptor) {
  std::array<uint8_t, sizeof(IdentifyController)> data{};
  data[2048 + 5 * 32] = 0xC4;  // descriptor 5, maximum power
  data[2048 + 5 * 32 + 1] = 0x09;
  const IdTableRows rows = ControllerRows(data);
  const std::string label = "Byte 2239-2208 Power State 5 Descriptor(PSD5)";
  // The 32 bytes are printed from the last to the first, so the two lowest, C4 and 09, end up in
  // the last group as 000009C4. The blank at the end belongs to the text.
  EXPECT_EQ(ValueOf(rows, label), "0x00000000 00000000 00000000 00000000 00000000 00000000 00000000 000009C4 ");
  EXPECT_EQ(SentencesAfter(rows, label).back(), "Maximum Power (MP): 0x09C4");
  // The neighbour must stay zero; a wrong stride or an index off by one would move the value into
  // another state's rows.
  EXPECT_EQ(SentencesAfter(rows, "Byte 2207-2176 Power State 4 Descriptor(PSD4)").back(), "Maximum Power (MP): 0x0000");
}

struct DescriptorCase {
  std::vector<devinfo_test::BytePatch> patches;
  Strings expected;  // sentences that must be among the fourteen
};

class PowerStateDetailTest : public testing::TestWithParam<DescriptorCase> {};

// Calls the detail printer on its own, without the captioned raw-value row that stands before
// these sentences in the controller listing.
TEST_P(PowerStateDetailTest, DecodesTheDescriptorFields) {
  std::array<uint8_t, sizeof(PowerStateDescriptor)> descriptor{};
  for (const auto& [offset, value] : GetParam().patches) descriptor[offset] = value;
  IdTableRows rows;
  PowerStateDetailPrint(descriptor, rows);
  ASSERT_EQ(rows.size(), 14u);
  Strings sentences;
  for (const IdTableRow& row : rows) {
    // The empty caption marks a row as a sentence; SentencesAfter stops at the first row that has
    // one.
    EXPECT_EQ(row.caption, "");
    sentences.push_back(row.description);
  }
  for (const std::string& expected : GetParam().expected) {
    // Looks for each sentence anywhere in the list, so the order is not checked here. The message
    // names the one that is missing.
    EXPECT_NE(std::find(sentences.begin(), sentences.end(), expected), sentences.end()) << expected;
  }
}

// Several fields share a byte. In byte 22 the top two bits are the scale and the low three the
// workload: 0x42 is 01 and 010, giving 0.0001W and Workload #2, while 0xC5 is 11 and 101, both
// reserved. The latency and throughput bytes 12 to 15 keep their low five bits, so 0xFF shows as
// 0x1F and 0x21 as 0x01. Bytes 4 to 7 and 8 to 11 are two separate latencies, low byte first.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, PowerStateDetailTest,
    testing::Values(
        DescriptorCase{{},
                       {"Active Power Scale (APS): Not reported", "Active Power Workload(APW): No Workload",
                        "Active Power (ACTP): 0x0000", "Idle Power Scale (IPS): Not reported", "Idle Power (IDLP): 0x0000",
                        "Relative Write Latency (RWL): 0x00", "Exit Latency (EXLAT): 0x00000000",
                        "Entry Latency (ENLAT): 0x00000000", "Controller process I/O commands in this power state",
                        "The scale of the Maximum Power field is in 0.01W", "Maximum Power (MP): 0x0000"}},
        DescriptorCase{{{22, 0xC5}}, {"Active Power Scale (APS): Reserved", "Active Power Workload(APW): Reserved"}},
        DescriptorCase{{{22, 0x42}, {18, 0x80}},
                       {"Active Power Scale (APS): 0.0001W", "Active Power Workload(APW): Workload #2",
                        "Idle Power Scale (IPS): 0.01W"}},
        DescriptorCase{{{15, 0xFF}, {14, 0x21}, {13, 0x3F}, {12, 0x05}},
                       {"Relative Write Latency (RWL): 0x1F", "Relative Write Throughput (RWT): 0x01",
                        "Relative Read Latency (RRL): 0x1F", "Relative Read Throughput (RRT): 0x05"}},
        DescriptorCase{{{3, 0x03}},
                       {"Controller does not process I/O commands in this power state",
                        "The scale of the Maximum Power field is in 0.0001W"}},
        DescriptorCase{{{0, 0xC4}, {1, 0x09}, {4, 0x01}, {7, 0x02}, {8, 0x10}, {11, 0x20}, {20, 0x34}, {21, 0x12}},
                       {"Maximum Power (MP): 0x09C4", "Entry Latency (ENLAT): 0x02000001",
                        "Exit Latency (EXLAT): 0x20000010", "Active Power (ACTP): 0x1234"}}));

TEST(PowerStateRawValueTest, EightGroupsFromTheHighestByteEachEndingInABlank) {
  std::array<uint8_t, sizeof(PowerStateDescriptor)> descriptor{};
  // Each byte holds its own offset, so the text shows directly which byte landed where.
  for (size_t i = 0; i < descriptor.size(); ++i) descriptor[i] = static_cast<uint8_t>(i);
  std::string text;
  PowerStateRawValuePrint(descriptor, text);
  EXPECT_EQ(text, "0x1F1E1D1C 1B1A1918 17161514 13121110 0F0E0D0C 0B0A0908 07060504 03020100 ");
  // Two characters for "0x" and eight groups of eight digits and a blank: 2 + 8 * 9 = 74.
  EXPECT_EQ(text.size(), 74u);
  std::string zero = "kept";
  // The printer appends to the string it is given; a caller that wants the value alone must pass
  // an empty one.
  PowerStateRawValuePrint(Structure<sizeof(PowerStateDescriptor)>({}), zero);
  EXPECT_EQ(zero, "kept0x00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 ");
}

}  // namespace
