// The barcode entry of the main window: the dialog lists the selected ports, takes scanned codes
// one after the other or for one chosen port, refuses incomplete rows and codes given to two
// ports, and on Finish fills the engine's barcode tables per UI port; Cancel leaves them empty.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/PortMap.h"
#include "engine/BarcodeInput.h"
#include "platform/Format.h"
#include "station/TFM_Barcode.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

// A slot as the tables keep it: the code at its place among blanks, then a NUL.
std::string Slot(const std::string& code, size_t width, size_t start = 0) {
  // Starts from blanks and writes the code over them, so Slot("ABC", 20, 17) is 17 blanks, ABC and
  // a NUL, 21 characters in all. The width holds as long as start plus the code's length does not
  // exceed it.
  std::string slot(width, ' ');
  slot.replace(start, code.size(), code);
  return slot + '\0';
}
// The size is passed explicitly so that the blanks and the closing NUL are compared too; a string
// built from the pointer alone would end at the first NUL.
std::string SlotOf(const char* table, size_t size) { return std::string(table, size); }

// A test creates the windows, selects ports and queues its answers, and only then calls
// ShowBarcodeInput: that call returns after the dialog is answered, so the tables can be checked
// right behind it.
class BarcodeEntryTest : public test_support::MainFormTest {
 protected:
  // The station's windows with these options of System.ini.
  TMainForm& Create(const std::string& options = "") {
    // Written before CreateForms so that the options are in place when the windows are built. They
    // are whole lines, each with its own line end, and fall under [OPTION].
    WriteFile("System.ini", "[OPTION]\r\n" + options);
    return CreateForms();
  }
  // The dialog's answer: `scan`, then a press of the button.
  static void AnswerBarcodes(toolkit::ModalAnswers& answers, const std::function<void()>& scan,
                             const char* lastPress = "Button_InputFinish") {
    // The scan runs while the dialog is open, and the button is pressed after it. Message boxes
    // that the scan provokes take the answers queued behind this one, so a test adds its BTN_OK
    // presses after this call.
    answers.Next().Inspect([scan](toolkit::ModalTarget&) { scan(); }).Press(lastPress);
  }
  static void ShowBarcodeInput(TMainForm& form) { form.Button_ShowBarcodeInputClick(form.Button_ShowBarcodeInput); }
  // The carriage return completes the code. A failed ASSERT leaves only this helper, not the
  // calling test, which then goes on with the next scan.
  static void Scan(const std::string& code) { ASSERT_TRUE(Operator::Type(FM_Barcode->Edit_BarcodeInput, code + "\r")); }
  // Sub-items count from 0 behind the port caption: 0 is the SN and, where those columns are
  // shown, 1 is the PPID and 2 the PSID.
  static std::string Cell(int row, int subItem) { return FM_Barcode->ListView_Barcode.SubItem(row, subItem); }
};

TEST_F(BarcodeEntryTest, TwelvePortsOneAfterTheOtherWithACodeGivenTwiceRefused) {
  TMainForm& form = Create();
  // Bits 0 to 11, one for each of the twelve ports.
  SelectedPortMask = 0xFFF;
  toolkit::ModalAnswers answers;
  AnswerBarcodes(answers, [] {
    toolkit::ListView& list = FM_Barcode->ListView_Barcode;
    ASSERT_EQ(list.ItemCount(), 12);
    EXPECT_EQ(list.ItemCaption(0), "Port 0");
    EXPECT_EQ(list.ItemCaption(11), "Port 11");
    EXPECT_EQ(list.ColumnCount(), 2);
    toolkit::ComboBox& modes = FM_Barcode->ComboBox_ChangeOption;
    // One item for the input in sequence and one for each of the twelve ports, which puts port 6
    // at index 7.
    ASSERT_EQ(modes.ItemCount(), 13);
    EXPECT_EQ(modes.Text(), "Input [Serial Number]");
    EXPECT_EQ(modes.Item(7), "Update Port 6");
    // Port 6 gets SN05, the code port 5 already has. The row takes it; the duplicate is refused
    // only at Finish.
    for (int port = 0; port < 12; ++port) Scan(platform::Format("SN%02d", port == 6 ? 5 : port));
    EXPECT_EQ(FM_Barcode->LB_BarcodeInputLen.Caption(), "4");
    Scan("SN12");  // one more than ports
    ASSERT_TRUE(Operator::Click(FM_Barcode->Button_InputFinish));
    EXPECT_EQ(Cell(6, 0), "SN05");
    // The refused Finish left the dialog open. In the mode for a single port the next code
    // replaces that row's SN, which removes the duplicate before the last press of Finish.
    ASSERT_TRUE(Operator::Choose(modes, 7));
    Scan("SN06");
  });
  // Two boxes come up during the scan, in this order: the thirteenth code, then the duplicate.
  answers.Next().Press("BTN_OK");
  answers.Next().Press("BTN_OK");
  ShowBarcodeInput(form);
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[0].caption, "Barcode");
  EXPECT_EQ(answers.Shown()[1].text, "Input SN is Over Port Number");
  EXPECT_EQ(answers.Shown()[2].text, "Please Check Duplicated SN!!");
  EXPECT_TRUE(BarcodeInputDone);
  for (int port = 0; port < 12; ++port) {
    EXPECT_EQ(SlotOf(BarcodeSN[port], 21), Slot(platform::Format("SN%02d", port), 20)) << port;
  }
}

// The twelve-port fixture numbers its ports from 1; each code still lands in its UI port's slot.
TEST_F(BarcodeEntryTest, OnTheTwelvePortFixtureTheRowsCountFromOne) {
  UseBench(test_support::kTwelvePortFixture);
  TMainForm& form = Create();
  ShowMainForm();
  // This test does not set the mask itself; showing the main window has to leave all twelve ports
  // selected.
  ASSERT_EQ(SelectedPortMask, 0xFFFu);
  toolkit::ModalAnswers answers;
  AnswerBarcodes(answers, [] {
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ItemCaption(0), "Port 1");
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ItemCaption(11), "Port 12");
    // Index 12 is the last port in either numbering, but here it reads Port 12 and not Port 11.
    EXPECT_EQ(FM_Barcode->ComboBox_ChangeOption.Item(12), "Update Port 12");
    for (int port = 0; port < 12; ++port) Scan(platform::Format("FX%02d", port));
  });
  ShowBarcodeInput(form);
  EXPECT_TRUE(BarcodeInputDone);
  for (int port = 0; port < 12; ++port) {
    // FX00 was scanned into the row called Port 1 and is expected in slot 0: the caption's offset
    // must not reach the tables.
    EXPECT_EQ(SlotOf(BarcodeSN[port], 21), Slot(platform::Format("FX%02d", port), 20)) << port;
  }
}

TEST_F(BarcodeEntryTest, OnlyTheSelectedPortsAreListed) {
  TMainForm& form = Create();
  // Bits 0, 2 and 11, so rows 0, 1 and 2 stand for ports 0, 2 and 11.
  SelectedPortMask = 0b1000'0000'0101;
  toolkit::ModalAnswers answers;
  AnswerBarcodes(answers, [] {
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ItemCount(), 3);
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ItemCaption(2), "Port 11");
    for (const char* code : {"A", "B", "C"}) Scan(code);
  });
  ShowBarcodeInput(form);
  EXPECT_TRUE(BarcodeInputDone);
  // The tables are indexed by port and not by row: B from row 1 belongs in slot 2, C from row 2 in
  // slot 11.
  EXPECT_EQ(SlotOf(BarcodeSN[2], 21), Slot("B", 20));
  EXPECT_EQ(SlotOf(BarcodeSN[11], 21), Slot("C", 20));
}

TEST_F(BarcodeEntryTest, WithPpidAndPsidTheCodesOfARowFollowOneAnother) {
  TMainForm& form = Create("EnablePPID=1\r\nShowSupportPSID=1\r\n");
  SelectedPortMask = 0b11;
  const std::string psid0(32, 'P'), psid1(32, 'Q');
  toolkit::ModalAnswers answers;
  AnswerBarcodes(answers, [&] {
    EXPECT_EQ(FM_Barcode->Width(), 830);
    EXPECT_EQ(FM_Barcode->ListView_Barcode.Width(), 802);
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ColumnCaption(2), "PPID");
    EXPECT_EQ(FM_Barcode->ListView_Barcode.ColumnWidth(3), 255);
    EXPECT_EQ(FM_Barcode->ComboBox_ChangeOption.Item(0), "Input [Serial Number]/[PPID]/[PSID]");
    struct Step {
      std::string code;
      const char* nextPrompt;
      int nextLimit;
    } steps[] = {{"SN-A", "PPID:", 32}, {"PPID-A", "PSID:", 32}, {psid0, "SN:", 20}, {"SN-B", "PPID:", 32}};
    // After each code the prompt and the length limit are those of the code expected next. The
    // PSID ends row 0, so the prompt returns to SN with its limit of 20, now for row 1.
    for (const Step& step : steps) {
      Scan(step.code);
      EXPECT_EQ(FM_Barcode->Label_SN.Caption(), step.nextPrompt) << step.code;
      EXPECT_EQ(FM_Barcode->Edit_BarcodeInput.MaxLength(), step.nextLimit) << step.code;
    }
    EXPECT_EQ(Cell(0, 2), psid0);
    ASSERT_TRUE(Operator::Click(FM_Barcode->Button_InputFinish));  // row 1 has no PPID yet
    Scan("PPID-A");
    // Row 1 now has two faults, a PPID equal to row 0's and a PSID of 5 characters. The box that
    // follows names the length, so that check comes before the one for duplicates.
    Scan("SHORT");
    ASSERT_TRUE(Operator::Click(FM_Barcode->Button_InputFinish));  // row 1's PSID is short
    ASSERT_TRUE(Operator::Choose(FM_Barcode->ComboBox_ChangeOption, 2));  // "Update Port 1"
    for (const std::string& code : {std::string("SN-B"), std::string("PPID-A"), psid1}) Scan(code);
    ASSERT_TRUE(Operator::Click(FM_Barcode->Button_InputFinish));  // PPID-A given twice
    // The mode is still the one for Port 1, so three more codes fill the same row again from its
    // SN.
    for (const std::string& code : {std::string("SN-B"), std::string("PPID-B"), psid1}) Scan(code);
    EXPECT_EQ(Cell(1, 1), "PPID-B");
  });
  for (int box = 0; box < 3; ++box) answers.Next().Press("BTN_OK");
  ShowBarcodeInput(form);
  ASSERT_EQ(answers.Shown().size(), 4u);
  EXPECT_EQ(answers.Shown()[1].text, "Please Check Whether Inputted PPID!!");
  EXPECT_EQ(answers.Shown()[2].text, "Please Check PSID Length!!");
  EXPECT_EQ(answers.Shown()[3].text, "Please Check Duplicated PPID!!");
  EXPECT_TRUE(BarcodeInputDone);
  EXPECT_EQ(SlotOf(BarcodeSN[1], 21), Slot("SN-B", 20));
  EXPECT_EQ(SlotOf(BarcodePPID[0], 33), Slot("PPID-A", 32));
  EXPECT_EQ(SlotOf(BarcodePPID[1], 33), Slot("PPID-B", 32));
  // A PSID of 32 characters fills its slot, leaving no blanks before the NUL.
  EXPECT_EQ(SlotOf(BarcodePSID[0], 33), psid0 + '\0');
  EXPECT_EQ(SlotOf(BarcodePSID[1], 33), psid1 + '\0');
  EXPECT_TRUE(form.psidPanel.CB_PsidSet.Checked());
}

TEST_F(BarcodeEntryTest, ABlankCodeIsRefusedAndCancelOrTheFrameLeaveTheTablesBlank) {
  TMainForm& form = Create();
  SelectedPortMask = 0b1;
  // Table and flag start with the opposite of what is expected, so the blanks and the false below
  // must come from this opening of the dialog.
  std::memset(BarcodeSN, 'x', sizeof BarcodeSN);
  BarcodeInputDone = true;
  toolkit::ModalAnswers answers;
  AnswerBarcodes(
      answers,
      [] {
        Scan("   ");
        EXPECT_EQ(Cell(0, 0), "");
        ASSERT_TRUE(Operator::Click(FM_Barcode->Button_InputFinish));
        // The row is complete now, so Cancel throws away an entry that has a valid code.
        Scan("SN1");
      },
      "Button_Cancel");
  answers.Next().Press("BTN_OK");
  answers.Next().Press("BTN_OK");
  ShowBarcodeInput(form);
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[1].text, "Please Input Value, It Cannot be Empty!!");
  EXPECT_EQ(answers.Shown()[2].text, "Please Check Whether Inputted SN!!");
  EXPECT_FALSE(BarcodeInputDone);
  EXPECT_EQ(BarcodeSN[0][0], ' ');

  // The same again with a valid code, but closed by the window's frame instead of a button.
  answers.Next().Inspect([](toolkit::ModalTarget&) { Scan("SN1"); }).Close();
  ShowBarcodeInput(form);
  EXPECT_FALSE(BarcodeInputDone);
  EXPECT_EQ(BarcodeSN[0][0], ' ');
}

TEST_F(BarcodeEntryTest, ARightJustifiedSerialNumberEndsAtTheSerialLength) {
  TMainForm& form = Create("BarcodeSNRightJustify=1\r\n");
  SelectedPortMask = 0b1;
  // The start is the serial length less the code's length, and 0 where that would be negative: 12
  // - 10 = 2, 20 - 3 = 17, 8 - 10 gives 0.
  struct Case {
    int32_t serialLength;
    const char* code;
    size_t start;
  } cases[] = {
      {12, "0123456789", 2},
      {10, "0123456789", 0},
      {20, "ABC", 17},
      {8, "0123456789", 0},  // longer than the serial: kept whole from the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serialLength);
    MPParameter.SerialLength = static_cast<uint32_t>(c.serialLength);
    toolkit::ModalAnswers answers;
    AnswerBarcodes(answers, [&c] { Scan(c.code); });
    ShowBarcodeInput(form);
    // One window serves all cases, so the whole slot is compared: for ABC, blanks must have
    // replaced the digits the case before left there.
    EXPECT_EQ(SlotOf(BarcodeSN[0], 21), Slot(c.code, 20, c.start));
  }
}

}  // namespace
