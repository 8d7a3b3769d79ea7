// The Identify Namespace rows and the LBA format rows, on small fixtures.

#include "devinfo/IdentifyNamespacePrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/devinfo/IdTableRowsTesting.h"

namespace {

using devinfo_test::SentencesAfter;
using devinfo_test::ValueOf;
using Strings = std::vector<std::string>;

// Decodes a zeroed structure with the given bytes set. Offsets are not range-checked and must stay
// below sizeof(IdentifyNamespace); an empty list leaves the structure all zero.
IdTableRows NamespaceRows(const std::vector<devinfo_test::BytePatch>& patches) {
  std::array<uint8_t, sizeof(IdentifyNamespace)> data{};
  for (const auto& [offset, value] : patches) data[offset] = value;
  IdTableRows rows;
  IdentifyNameSpacePrint(data, rows);
  return rows;
}

// The three sentences that follow an LBA format row of four zero bytes, in their order. The blanks
// at the end of the last two are part of the decoder's text, and the comparisons fail without
// them.
const Strings kZeroLbaFormat = {"Relative Performance (RP): Best performance", "LBA Data Size (LBADS): 2^0 ",
                                "Metadata Size (MS): 0x0000 "};

TEST(IdentifyNamespacePrintTest, AnAllZeroStructureGivesItsFieldsAndSixteenLbaFormats) {
  const IdTableRows rows = NamespaceRows({});
  // 39 captioned rows, of which 16 are the LBA formats, then 3 sentences from the other fields and
  // 3 for each format: 90 rows. ASSERT protects the indexing further down.
  ASSERT_EQ(rows.size(), 39u + 3u + 16u * 3u);
  Strings sentences;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].caption.empty()) sentences.push_back(rows[i].description);
  }
  // These three come from fields whose zero value has a sentence of its own; they stand before the
  // formats because the rows follow the byte order of the structure.
  Strings expected = {"Protection information is not enabled",
                      "Namespace is formatted with the format specified by the FLBAS and DPS fields in the data structure",
                      "A deallocated logical block and its metadata not reported"};
  // A zero format still gives its three sentences, so the block is repeated once for each of the
  // 16 format rows.
  for (int k = 0; k < 16; ++k) expected.insert(expected.end(), kZeroLbaFormat.begin(), kZeroLbaFormat.end());
  EXPECT_EQ(sentences, expected);
  EXPECT_EQ(rows.front(), (IdTableRow{"Byte 7-0 Namespace Size(NSZE)", "0x00000000 00000000"}));
  EXPECT_EQ(ValueOf(rows, "Byte 63-48 NVM Capacity(NVMCAP)"), "0x00000000 00000000 00000000 00000000");
  // The last three rows are the sentences of format 15, so the fourth from the end is its
  // captioned row. Format k starts at byte 128 + 4 * k, which gives 188 for the last.
  EXPECT_EQ(rows.rbegin()[3].caption, "Byte 191-188 LBA Format 15 Support(LBAF15)");
}

// The bytes to set, the exact caption to look up, and the value and sentences expected there. The
// value is the whole field with its high byte first: 0x10 in byte 1 and 0x01 in byte 7 of the
// eight-byte size give 0x01000000 00001000.
struct NamespaceCase {
  std::vector<devinfo_test::BytePatch> patches;
  std::string label;
  std::string value;
  Strings sentences;
};

class NamespaceFieldTest : public testing::TestWithParam<NamespaceCase> {};

// Both lookups use the same label. SentencesAfter returns an empty list for an unknown label, so
// the value check is what catches a wrong caption in a case without sentences.
TEST_P(NamespaceFieldTest, ShowsTheFieldAndItsSentences) {
  const IdTableRows rows = NamespaceRows(GetParam().patches);
  EXPECT_EQ(ValueOf(rows, GetParam().label), GetParam().value);
  EXPECT_EQ(SentencesAfter(rows, GetParam().label), GetParam().sentences);
}

// Small fields are cut out of shared bytes. The performance of a format is the low two bits of its
// last byte, so 0x07 in byte 191 reads as 3, degraded. DPS 0x0B is 1011b: bit 3 puts the
// information first, and the low bits 011 are Type 3. FPI 0x85 is bit 7 plus 5 percent. DLFEAT
// 0x1A is 11010b: bits 4 and 3 have a sentence each, and the low 010 selects FFh. The literals
// with \x56 are split because a hex escape takes in each hex digit that follows, and the 'A' of
// "All" is one.
INSTANTIATE_TEST_SUITE_P(
    Fields, NamespaceFieldTest,
    testing::Values(
        NamespaceCase{{{130, 0x09}},
                      "Byte 131-128 LBA Format 0 Support(LBAF0)",
                      "0x00090000",
                      {"Relative Performance (RP): Best performance", "LBA Data Size (LBADS): 2^9 ",
                       "Metadata Size (MS): 0x0000 "}},
        NamespaceCase{{{135, 0x02}, {132, 0x08}, {133, 0x01}},
                      "Byte 135-132 LBA Format 1 Support(LBAF1)",
                      "0x02000108",
                      {"Relative Performance (RP): Good performance", "LBA Data Size (LBADS): 2^0 ",
                       "Metadata Size (MS): 0x0108 "}},
        NamespaceCase{{{191, 0x07}, {190, 0x0C}},
                      "Byte 191-188 LBA Format 15 Support(LBAF15)",
                      "0x070C0000",
                      {"Relative Performance (RP): Degraded performance", "LBA Data Size (LBADS): 2^12 ",
                       "Metadata Size (MS): 0x0000 "}},
        NamespaceCase{{{29, 0x0B}},
                      "Byte 29 End-to-end Data Protection Type Settings(DPS)",
                      "0x0B",
                      {"Protection information, if enabled, is transferred as the first 8 bytes of metadata",
                       "Protection information is enabled, Type 3"}},
        NamespaceCase{{{32, 0x85}},
                      "Byte 32 Format Progress Indicator(FPI)",
                      "0x85",
                      {"Supports Format Progress Indicator defined by bits 6:0 in this field",
                       "5 percentage of the namespace that remains to be formatted"}},
        NamespaceCase{{{33, 0x1A}},
                      "Byte 33 Deallocate Logical Block Features (DLFEAT)",
                      "0x1A",
                      {"Guard field for deallocated logical blocks that contain protection information is set to the "
                       "CRC for the value read from the deallocated logical block and its metadata",
                       "Supports Deallocate bit in the Write Zeros command for this namespace",
                       "A deallocated logical block and its metadata all bytes set to FFh"}},
        NamespaceCase{{{33, 0x01}},
                      "Byte 33 Deallocate Logical Block Features (DLFEAT)",
                      "0x01",
                      {"A deallocated logical block and its metadata all bytes set to 00h"}},
        NamespaceCase{{{33, 0x05}},
                      "Byte 33 Deallocate Logical Block Features (DLFEAT)",
                      "0x05",
                      {"A deallocated logical block and its metadata reserved"}},
        NamespaceCase{{{24, 0x07}},
                      "Byte 24 Namespace Features(NSFEAT)",
                      "0x07",
                      {"Supports Deallocated or Unwritten Logical Block error for this namespace",
                       "NAWUN, NAWUPF and NACWU for this namespace instead of the identify controller",
                       "The namespace supports thin provisioning."}},
        NamespaceCase{{{28, 0x1F}},
                      "Byte 28 End-to-end Data Protection Capabilities(DPC)",
                      "0x1F",
                      {"Supports protection information transferred as the last 8 bytes of metadata",
                       "Supports protection information transferred as the first 8 bytes of metadata",
                       "Supports Protection Information Type 3", "Supports Protection Information Type 2",
                       "Supports Protection Information Type 1"}},
        NamespaceCase{{{31, 0xFF}},
                      "Byte 31 Reservation Capabilities(RESCAP)",
                      "0xFF",
                      {"Ignore Existing Key is used as defined in revision 1.3 or later of this specification",
                       "Supports the Exclusive Access \xA1\x56" "All Registrants reservation type",
                       "Supports the Write Exclusive \xA1\x56" "All Registrants reservation type",
                       "Supports the Exclusive Access \xA1\x56" "Registrants Only reservation type",
                       "Supports the Write Exclusive \xA1\x56" "Registrants Only reservation type",
                       "Supports the Exclusive Access reservation type", "Supports the Write Exclusive reservation type",
                       "Supports the Persist Through Power Loss capability"}},
        NamespaceCase{{{0, 0x00}, {1, 0x10}, {7, 0x01}},
                      "Byte 7-0 Namespace Size(NSZE)",
                      "0x01000000 00001000",
                      {}},
        NamespaceCase{{{120, 0xEE}, {127, 0x11}}, "Byte 127-120 IEEE Extended Unique Identifier(EUI64)",
                      "0x11000000 000000EE", {}}),
    [](const testing::TestParamInfo<NamespaceCase>& info) { return "case" + std::to_string(info.index); });

// Byte 25 does not limit the listing: with 0 and with 3 there, the decoder still gives the 16
// format rows.
TEST(IdentifyNamespacePrintTest, SixteenLbaFormatsWhateverTheCountSays) {
  for (uint8_t nlbaf : {uint8_t{0}, uint8_t{3}}) {
    const IdTableRows rows = NamespaceRows({{25, nlbaf}});
    int formats = 0;
    // The search text ends in a blank, so it fits captions such as "LBA Format 0 Support" but
    // would not count one that says "LBA Formats".
    for (const IdTableRow& row : rows) formats += row.caption.find("LBA Format ") != std::string::npos ? 1 : 0;
    // A uint8_t would be streamed as a character, and 0 and 3 are unprintable; the int shows the
    // number in the failure message.
    EXPECT_EQ(formats, 16) << int{nlbaf};
  }
}

}  // namespace
