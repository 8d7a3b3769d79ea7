// The SMART / Health rows and the vendor log page C6h rows, on small fixtures.

#include "devinfo/LogPagePrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/devinfo/IdTableRowsTesting.h"

namespace {

using devinfo_test::ValueOf;

// Decodes a zeroed page with the given bytes set and returns the rows in a fresh list. Offsets
// must stay below sizeof(SmartHealthLog).
IdTableRows SmartRows(const std::vector<devinfo_test::BytePatch>& patches) {
  std::array<uint8_t, sizeof(SmartHealthLog)> page{};
  for (const auto& [offset, value] : patches) page[offset] = value;
  IdTableRows rows;
  SmartDataPrint(page, rows);
  return rows;
}

TEST(SmartDataPrintTest, AnAllZeroPageGivesTwentyFiveFieldRows) {
  const IdTableRows rows = SmartRows({});
  ASSERT_EQ(rows.size(), 25u);
  // This page has no sentence rows: each row is a field with a caption, so a row index is also a
  // field index.
  for (const IdTableRow& row : rows) EXPECT_FALSE(row.caption.empty());
  EXPECT_EQ(rows[0], (IdTableRow{"Byte 0 Critical Warning", "0x00 (0)"}));
  // A sixteen-byte counter is shown as four hex groups with no decimal in brackets, unlike the
  // shorter fields around it.
  EXPECT_EQ(rows[5], (IdTableRow{"Byte 47-32 Data Units Read", "0x00000000 00000000 00000000 00000000"}));
  // The eight sensors take rows 17 to 24. Sensor n is at bytes 200 + 2 * (n - 1) and up, so sensor
  // 8 starts at 214.
  EXPECT_EQ(rows[17], (IdTableRow{"Byte 201-200 Temperature Sensor 1", "0x0000 (0)"}));
  EXPECT_EQ(rows[24], (IdTableRow{"Byte 215-214 Temperature Sensor 8", "0x0000 (0)"}));
}

struct SmartCase {
  std::vector<devinfo_test::BytePatch> patches;
  std::string label;
  std::string value;
};

class SmartFieldTest : public testing::TestWithParam<SmartCase> {};

// A label that matches no caption gives "(no row)", so a mistyped case fails instead of passing
// unseen.
TEST_P(SmartFieldTest, ShowsTheField) {
  EXPECT_EQ(ValueOf(SmartRows(GetParam().patches), GetParam().label), GetParam().value);
}

// Values are stored low byte first: 0x10 and 0x27 at bytes 196 and 197 make 0x2710, shown with its
// decimal 10000. Four set bytes print as -1 and two as 65535, so the decimal is signed for the
// four-byte times but not for the sensors. In the power cycles, byte 127 leads the first group,
// byte 120 ends the second and byte 112 ends the last.
INSTANTIATE_TEST_SUITE_P(
    Fields, SmartFieldTest,
    testing::Values(SmartCase{{{1, 0x41}, {2, 0x01}}, "Byte 2-1 Composite Temperature", "0x0141 (321)"},
                    SmartCase{{{0, 0x1F}}, "Byte 0 Critical Warning", "0x1F (31)"},
                    SmartCase{{{3, 0xFF}}, "Byte 3 Available Spare", "0xFF (255)"},
                    SmartCase{{{192, 0xFF}, {193, 0xFF}, {194, 0xFF}, {195, 0xFF}},
                              "Byte 195-192 Warning Composite Temperature Time", "0xFFFFFFFF (-1)"},
                    SmartCase{{{196, 0x10}, {197, 0x27}}, "Byte 199-196 Critical Composite Temperature Time",
                              "0x00002710 (10000)"},
                    SmartCase{{{212, 0x34}, {213, 0x01}}, "Byte 213-212 Temperature Sensor 7", "0x0134 (308)"},
                    SmartCase{{{200, 0xFF}, {201, 0xFF}}, "Byte 201-200 Temperature Sensor 1", "0xFFFF (65535)"},
                    SmartCase{{{112, 0x05}, {120, 0x01}, {127, 0x80}}, "Byte 127-112 Power Cycles",
                              "0x80000000 00000001 00000000 00000005"}),
    [](const testing::TestParamInfo<SmartCase>& info) { return "case" + std::to_string(info.index); });

// The first counter occupies bytes 8 to 15 and the last bytes 600 to 607, each low byte first.
// Setting the lowest byte of one and the highest byte of the other checks both ends of the layout
// and the byte order. Byte 16 directly follows the first counter, so a decoder that took the
// second one from there would show FF in rows[1].
TEST(C6PageDataPrintTest, TenCountersInTheirOrderAsEightBytes) {
  std::array<uint8_t, sizeof(VendorLogC6)> page{};
  page[8] = 0x01;
  page[600 + 7] = 0xA5;  // the last byte of the last counter
  page[16] = 0xFF;       // beside the counters: not shown
  IdTableRows rows;
  C6PageDataPrint(page, rows);
  const std::vector<std::string> labels = {"Reallocated Sector Count",     "Total Host Write Sector Count",
                                           "Total Host Read Sector Count", "Total TLC Write Sector Count",
                                           "Total SLC Write Sector Count", "Average Erase Count",
                                           "Max Erase Count",              "Min Erase Count",
                                           "WAI Integer",                  "WAI Decimal"};
  // Must hold before the loop, which indexes rows by the number of labels.
  ASSERT_EQ(rows.size(), labels.size());
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(rows[i].caption, labels[i]);
  EXPECT_EQ(rows[0].description, "0x00000000 00000001");
  EXPECT_EQ(rows[1].description, "0x00000000 00000000");
  EXPECT_EQ(rows[9].description, "0xA5000000 00000000");
}

}  // namespace
