// The MP info display: the rows of small MP info areas, and the read through the ID-table page's
// button in both display forms, with the raw toggle and a failed read.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "device/VendorCommandBuilders.h"
#include "devinfo/MPInfoPrint.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoBlock.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using devinfo_test::IDTablePageTest;
using devinfo_test::kVendorRead;
using devinfo_test::NvmeFault;
using toolkit::Operator;

// A whole 8 KB block with bytes set at block offsets.
struct Patch {
  // Counted from the start of the whole block, not from the MP info area inside it.
  size_t offset;
  // A plain literal ends at its first NUL when it becomes a string; bytes that contain a zero need
  // the constructor with a length, as in std::string("B47R\0TLC", 8).
  std::string bytes;
};
// Later patches overwrite earlier ones. The copy is not range-checked, so offset plus length must
// stay within kMPInfoBlockSize.
std::vector<uint8_t> Block(const std::vector<Patch>& patches) {
  std::vector<uint8_t> block(kMPInfoBlockSize);
  for (const Patch& patch : patches) std::copy(patch.bytes.begin(), patch.bytes.end(), block.begin() + patch.offset);
  return block;
}

// XOR with the same mask undoes itself, so the printer gets the plain text back from these bytes.
// A zero in the text is stored as the mask, and a stored zero reads back as the mask.
std::string Scrambled(std::string_view text) {
  std::string bytes(text);
  for (char& c : bytes) c = static_cast<char>(c ^ mpinfo::kPsidScrambleMask);
  return bytes;
}

// Goes through MPInfoAreaOf, as the printer takes the area and not the block, so the tests can
// keep using block offsets.
IdTableRows Rows(const std::vector<uint8_t>& block) {
  IdTableRows rows;
  MPInfoDataPrint(MPInfoAreaOf(block), rows);
  return rows;
}

// The value of the row with that label (its note after the field name left out).
std::string Value(const IdTableRows& rows, const std::string& label) {
  // Compares just the start of the caption, and the first match wins. Continuation lines of the
  // tables have empty captions and cannot match a label.
  for (const IdTableRow& row : rows) {
    if (row.caption.compare(0, label.size(), label) == 0) return row.description;
  }
  return "(no row " + label + ")";
}

TEST(MPInfoPrintTest, AnAllZeroBlockShowsTheEmptyValues) {
  const IdTableRows rows = Rows(Block({}));
  // 13 fields and two tables. A table is 512 bytes at 16 a line, so 32 rows each and 77 in total.
  ASSERT_EQ(rows.size(), 13u + 32u + 32u);
  const std::vector<std::string> labels = {"Keep RDT Result",
                                           "Chip Version",
                                           "Check B1x Mixed",
                                           "Flash Part Name",
                                           "ePPID",
                                           "GUID",
                                           "MPISP Version",
                                           "BootISP A1 Version",
                                           "BootISP A2 Version",
                                           "HXPretest DLL Version",
                                           "RUReze Version",
                                           "MSID",
                                           "PSID"};
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(rows[i].caption.compare(0, labels[i].size(), labels[i]), 0) << rows[i].caption;
  }
  EXPECT_EQ(rows[0].caption, "Keep RDT Result(since V1.0.0)") << "a note without a blank before it";
  // Zero bytes show differently by kind: text fields are empty, the GUID is 16 bytes as 32 hex
  // digits, and the PSID is 32 mask characters, because its zeros are XORed with the mask before
  // they are shown.
  const std::vector<std::string> values = {"No",
                                           "00",
                                           "No",
                                           "",
                                           "",
                                           std::string(32, '0'),
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           std::string(32, static_cast<char>(mpinfo::kPsidScrambleMask))};
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(rows[i].description, values[i]) << rows[i].caption;
  EXPECT_EQ(rows[13].caption, "Driving Setting Table");
  EXPECT_EQ(rows[13].description, "0x000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(rows[14].caption, "");
  EXPECT_EQ(rows[44].description, "0x1F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(rows[45].caption, "Flash Database");
  EXPECT_EQ(rows[45].description, "0x000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  for (size_t row = 46; row < rows.size(); ++row) EXPECT_EQ(rows[row].caption, "");
}

TEST(MPInfoPrintTest, FieldsEndAtTheirNulOrTheirLimit) {
  struct Case {
    std::vector<Patch> patches;
    std::string label;
    std::string value;
  };
  // Exactly 32 characters, the full length of the field, so the scrambled form leaves no zero byte
  // that would show as a mask character.
  const std::string psid = "PSID0123456789ABCDEF0123456789AB";
  // An overlong text is cut at the field's length: 80 letters give 72 for the part name, 40 give
  // 32 for the ePPID. Such a patch may run into the next field, which is harmless as a case looks
  // at one label. A flag reads "Yes" for 2 as well as 1. The last case stores five bytes; the one
  // that unscrambles to zero is dropped, leaving four letters, and the 27 untouched bytes show as
  // the mask, 31 characters in all.
  const std::vector<Case> cases = {
      {{{0x1010, "\x02"}}, "Keep RDT Result", "Yes"},
      {{{0x1011, "\xAB"}}, "Chip Version", "AB"},
      {{{0x1012, "\x01"}}, "Check B1x Mixed", "Yes"},
      {{{0x10C0, std::string(80, 'F')}}, "Flash Part Name", std::string(72, 'F')},
      {{{0x10C0, std::string("B47R\0TLC", 8)}}, "Flash Part Name", "B47R"},
      {{{0x1290, std::string(40, 'P')}}, "ePPID", std::string(32, 'P')},
      {{{0x12B0, "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x10\x32\x54\x76\x98\xBA\xDC\xFE"}},
       "GUID",
       "0123456789ABCDEF1032547698BADCFE"},
      {{{0x1300, std::string(20, 'M')}}, "MPISP Version", std::string(16, 'M')},
      {{{0x1310, "A1-BOOT"}}, "BootISP A1 Version", "A1-BOOT"},
      {{{0x1320, std::string(16, '2') + "X"}}, "BootISP A2 Version", std::string(16, '2')},
      {{{0x1330, std::string(20, 'D')}}, "HXPretest DLL Version", std::string(16, 'D')},
      {{{0x1340, std::string(12, 'R')}}, "RUReze Version", std::string(8, 'R')},
      {{{0x13D0, std::string(16, ' ') + "MSID"}}, "MSID", std::string(16, ' ')},
      {{{0x13E0, Scrambled(psid)}}, "PSID", psid},
      // A byte that unscrambles to 0 adds nothing.
      {{{0x13E0, Scrambled(std::string("AB\0CD", 5))}},
       "PSID",
       "ABCD" + std::string(27, static_cast<char>(mpinfo::kPsidScrambleMask))},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(Rows(Block(c.patches)), c.label), c.value) << c.label;
}

TEST(MPInfoPrintTest, TheTablesAreHexLinesOfTheirOwnHalfKilobyte) {
  std::string table(0x400, '\0');
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i / 16);
  const IdTableRows rows = Rows(Block({{0x1400, table}}));
  EXPECT_EQ(rows[14].description, "0x010: 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01");
  EXPECT_EQ(rows[44].description, "0x1F0: 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F");
  EXPECT_EQ(rows[45].description, "0x000: 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20")
      << "the flash database starts at 1600h";
  EXPECT_EQ(rows.back().description, "0x1F0: 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F");
}

// Puts a known block on the simulated drive through the same vendor command path, so the button
// has something to read back.
class MPInfoButtonTest : public IDTablePageTest {
 protected:
  void SetUp() override {
    UseBench(devinfo_test::kThreeDriveBench);
    MapPorts({0});
    Page().ShowIDTableInit();
    // The "LS" at offset 0 lies in the first half of the block, outside the MP info area; it
    // should appear in the raw dump and not in the rows.
    std::vector<uint8_t> block = Block({{0x1010, "\x01"}, {0x10C0, "B47R_TLC"}, {0x0000, "LS"}});
    // A fatal failure in SetUp keeps the test body from running, so no test reads a drive on which
    // the block was not stored.
    ASSERT_EQ(ControllerObjects[0].SendVendorCommand(block.data(), kMPInfoBlockSize,
                                                     BuildVendorCommand(0xC1, kMPInfoBlockSize, 0x58)),
              0);
  }
};

TEST_F(MPInfoButtonTest, ReadsTheStoredBlockAsRowsOrAsAWholeDump) {
  // The button starts out hidden, so the test shows it itself before clicking.
  EXPECT_FALSE(Page().Button_GetMPInfo.Visible());
  Page().Button_GetMPInfo.Show();
  ASSERT_TRUE(Operator::Click(Page().Button_GetMPInfo));
  EXPECT_EQ(Page().IDTableShownPage, kShownMpInfo);
  // The expected rows are built without the "LS" patch and still match, which shows that the first
  // half does not reach the list.
  EXPECT_EQ(ListRows(), Rows(Block({{0x1010, "\x01"}, {0x10C0, "B47R_TLC"}})));
  EXPECT_TRUE(Page().ListView_IDTable.Visible());
  EXPECT_FALSE(Page().MM_Rawdata.Visible());

  // Ticking the raw view reads the block again and dumps all 8 KB, the light-switch half first.
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
  EXPECT_FALSE(Page().ListView_IDTable.Visible());
  ASSERT_EQ(Page().MM_Rawdata.LineCount(), 512);
  EXPECT_EQ(Page().MM_Rawdata.Line(0).substr(0, 10), "0000 4C 53");
  EXPECT_EQ(Page().MM_Rawdata.Line(0x101).substr(0, 7), "1010 01");
  // Unticking it reads again and shows the rows.
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 77);
  EXPECT_TRUE(Page().ListView_IDTable.Visible());
}

TEST_F(MPInfoButtonTest, AFailedReadSaysSoAndLeavesNothingOfTheEarlierPage) {
  // Fills the list with another page first; otherwise the empty list checked at the end would
  // prove nothing.
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetSmart));
  // Added after the SMART read, so that page loads normally and the fault meets the button's
  // vendor read.
  Bench().Faults().Add(NvmeFault(kVendorRead));
  Page().Button_GetMPInfo.Show();
  toolkit::ModalAnswers answers;
  // The answer is queued before the click because the message box opens and has to be closed while
  // the click is still being handled.
  answers.Next().Press("BTN_OK");
  ASSERT_TRUE(Operator::Click(Page().Button_GetMPInfo));
  // Exactly one box, and the entry read below must exist.
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "Command Error");
  EXPECT_EQ(answers.Shown()[0].text, "Read Lightswitch command fail!");
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
  // The shown page is reset along with the list, so the page does not go on claiming to show SMART
  // data.
  EXPECT_EQ(Page().IDTableShownPage, kShownNothing);
}

}  // namespace
