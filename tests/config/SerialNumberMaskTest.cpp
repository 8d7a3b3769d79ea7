/*
 * Checks how a mask shapes serial numbers: which positions are fixed text, which count and which
 * show the date. Some tests hand plain strings to the mask and counting functions; the others fill
 * MPParameter, show the parameter page and read the edit boxes back after a click, a typed key or
 * a change of focus. Both ways also depend on SystemIniSetting.SN16 and the test clock, which are
 * not passed as arguments, so a test sets them before the call that uses them.
 */
#include "config/SerialNumberMask.h"

#include <gtest/gtest.h>

#include <string>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "tests/config/MainWindowPagesTest.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Operator.h"

namespace {

using platform::CopyToField;
using platform::FieldText;
using toolkit::Operator;

// Moments far enough from the next minute and day that the clock keeps them while a case runs:
// the page tests use the date only.
constexpr platform::SystemTime kMarch9 = {2026, 3, 1, 9, 7, 5, 0, 0};
// The third value is the weekday, so the day is the fourth. Month 11 and day 30 look different in
// hexadecimal, 0B and 1E, which lets a case tell the two notations apart.
constexpr platform::SystemTime kNovember30 = {2026, 11, 1, 30, 10, 0, 0, 0};
// Hour 23 and minute 59 become 17 and 3B in hexadecimal.
constexpr platform::SystemTime kNovember30Late = {2026, 11, 1, 30, 23, 59, 0, 0};

// The page is built once per test and the clock is given back at the end, so a date set by one
// test does not reach the next.
class SerialNumberMaskTest : public test_support::MainWindowPagesTest {
 protected:
  SerialNumberMaskTest() { InitParameterPage(); }
  ~SerialNumberMaskTest() override { test_support::ResetTestClock(); }

  // A record with the serial-number page of one product, shown.
  void Show(const char* begin, const char* end, const char* mask, int32_t length, bool autoDate = false,
            const char* startPos = "1", const char* endPos = "20", const char* hexChar = "") {
    CopyToField(MPParameter.SERIALBEGIN, begin);
    CopyToField(MPParameter.SERIALEND, end);
    CopyToField(MPParameter.SERIALMASK, mask);
    // The length list starts at 4 characters, so its index is the length minus 4: a length of 10
    // is entry 6.
    MPParameter.SNINDEX = length - 4;
    MPParameter.SerialLength = length;
    MPParameter.EnableAutoDateMask = autoDate ? 1 : 0;
    CopyToField(MPParameter.MaskStartPos, startPos);
    CopyToField(MPParameter.MaskEndPos, endPos);
    CopyToField(MPParameter.HexChar, hexChar);
    // Showing the page copies the record into the controls and applies the mask, so every field
    // above has to be set by then.
    Pages().parameterPage.UpdateParameterPageUI(Window());
  }
  // These three read the edit boxes, not the record, so a test sees what the operator would see.
  std::string Begin() const { return Pages().serialNumberFields.EDT_SNStart.Text(); }
  std::string End() const { return Pages().serialNumberFields.EDT_SNEnd.Text(); }
  std::string Mask() const { return Pages().serialNumberFields.EDT_SNMask.Text(); }
};

TEST_F(SerialNumberMaskTest, MaskRewritesTheSerialNumber) {
  struct Case {
    const char* what;
    const char* serial;
    const char* mask;
    // The result stops at this length or at the end of the mask, whichever comes first. Letters
    // past it are not counted either: YYYY cut to 2 gives 26, the last two digits of the year, not
    // 20.
    int32_t length;
    bool autoDate;
    // Positions count from 1 and both ends belong to the range. With 3 to 6, YYMMDD keeps its two
    // Y as text and turns only MMDD into 0309.
    int32_t startPos, endPos;
    // Stands in at a counting position whose character is missing or does not count, such as the X
    // in AA12X4.
    char fill;
    // Names the date kinds written in hexadecimal, in either case; kinds not named stay decimal.
    const char* hexLetters;
    bool sn16;
    platform::SystemTime now;
    // Date digits are aligned to the right over all letters of one kind: 2026 gives 26 for two Y,
    // 02026 for five, and EA in hexadecimal, the end of 7EA. Letters of a kind need not stand
    // together: YMYM spreads 26 and 03 over its positions as 2, 0, 6, 3.
    const char* expected;
  } cases[] = {
      {"fixed text overwrites, counting digits stay", "12345678", "AA######", 8, false, 1, 20, '0', "", false, kMarch9,
       "AA345678"},
      {"a non-digit at a counting position takes the fill", "AA12X4", "AA####", 6, false, 1, 20, '0', "", false, kMarch9,
       "AA1204"},
      {"... the end number's fill 9", "AA12X4", "AA####", 6, false, 1, 20, '9', "", false, kMarch9, "AA1294"},
      {"... and F with SN16", "AA12X4", "AA####", 6, false, 1, 20, 'F', "", true, kMarch9, "AA12F4"},
      {"SN16 keeps A to F but not a to f", "0AbF", "####", 4, false, 1, 20, '0', "", true, kMarch9, "0A0F"},
      {"decimal counting replaces hexadecimal letters", "0AbF", "####", 4, false, 1, 20, '9', "", false, kMarch9,
       "0999"},
      {"date letters in range", "XXXXXX0001", "YYMMDD####", 10, true, 1, 6, '0', "", false, kMarch9, "2603090001"},
      {"year letters outside the range stay letters", "XXXXXX0001", "YYMMDD####", 10, true, 3, 6, '0', "", false,
       kMarch9, "YY03090001"},
      {"date letters with the date mask off stay letters", "XXXXXX0001", "YYMMDD####", 10, false, 1, 20, '0', "", false,
       kMarch9, "YYMMDD0001"},
      {"either case", "XXXXXX", "yymmdd", 6, true, 1, 20, '0', "", false, kMarch9, "260309"},
      {"hexadecimal month", "XX", "MM", 2, true, 1, 20, '0', "M", false, kNovember30, "0B"},
      {"hexadecimal named in lower case", "XX", "MM", 2, true, 1, 20, '0', "m", false, kNovember30, "0B"},
      {"one month letter keeps the last digit", "X", "M", 1, true, 1, 20, '0', "", false, kNovember30, "1"},
      {"five year letters are padded", "XXXXX", "YYYYY", 5, true, 1, 20, '0', "", false, kMarch9, "02026"},
      {"hexadecimal year", "XX", "YY", 2, true, 1, 20, '0', "Y", false, kMarch9, "EA"},
      {"hour and minute", "XXXX", "HHNN", 4, true, 1, 20, '0', "", false, kMarch9, "0705"},
      {"hexadecimal hour and minute", "XXXX", "HHNN", 4, true, 1, 20, '0', "HN", false, kNovember30Late, "173B"},
      {"a kind's letters take its digits in position order", "XXXX", "YMYM", 4, true, 1, 20, '0', "", false, kMarch9,
       "2063"},
      {"counter letters are zeros", "XXX", "CCC", 3, true, 1, 20, '0', "", false, kMarch9, "000"},
      {"a mask shorter than the length ends the number", "AA123456", "AA##", 8, false, 1, 20, '0', "", false, kMarch9,
       "AA12"},
      {"a number shorter than the length is filled", "A", "A#####", 6, false, 1, 20, '9', "", false, kMarch9, "A99999"},
      {"mask letters past the length do not count", "XXXX", "YYYY", 2, true, 1, 20, '0', "", false, kMarch9, "26"},
      {"start position 0 counts from the first", "XX", "DD", 2, true, 0, 2, '0', "", false, kMarch9, "09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The function has no argument for hexadecimal counting or for the time, so both are set up
    // anew for each case.
    SystemIniSetting.SN16 = c.sn16 ? 1 : 0;
    platform::SetLocalTime(c.now);
    // The number is rewritten in place, so each case works on its own copy.
    std::string serial = c.serial;
    UpdateMaskSerialNumber(serial, c.mask, c.length, c.startPos, c.endPos, c.autoDate, c.fill, c.hexLetters);
    EXPECT_EQ(serial, c.expected);
  }
}

TEST_F(SerialNumberMaskTest, ShowingAppliesTheDateMaskToBothNumbers) {
  platform::SetLocalTime(kMarch9);
  Show("AAAAAA0001", "ZZZZZZ9999", "YYMMDD####", 10, true, "1", "6");
  EXPECT_EQ(Begin(), "2603090001");
  EXPECT_EQ(End(), "2603099999");
  EXPECT_EQ(Mask(), "YYMMDD####");

  // Unticking the box turns the letters back into fixed text and disables the date settings.
  ShowPage(Pages().parameterPage.TS_Parameter);
  // The mask is applied again to the number already dated: 260309 is overwritten by the letters as
  // fixed text, while the counting digits 0001 stay.
  ASSERT_TRUE(Operator::Click(Pages().serialNumberFields.CheckBox_AutoDateMask));
  EXPECT_EQ(+MPParameter.EnableAutoDateMask, 0);
  EXPECT_EQ(Begin(), "YYMMDD0001");
  EXPECT_EQ(End(), "YYMMDD9999");
  for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
           &Pages().serialNumberFields.Edit_MaskStartPos, &Pages().serialNumberFields.Label_MaskStart,
           &Pages().serialNumberFields.Edit_MaskEndPos, &Pages().serialNumberFields.Label_MaskEnd,
           &Pages().serialNumberFields.Edit_HexChar, &Pages().serialNumberFields.Label_HexChar}) {
    EXPECT_FALSE(control->Enabled()) << control->Name();
  }
  ASSERT_TRUE(Operator::Click(Pages().serialNumberFields.CheckBox_AutoDateMask));
  EXPECT_EQ(+MPParameter.EnableAutoDateMask, 1);
  EXPECT_TRUE(Pages().serialNumberFields.Edit_HexChar.Enabled());
  // The date returns because it is made from the mask and the clock, not from what the number held
  // before.
  EXPECT_EQ(Begin(), "2603090001");

  // The hexadecimal letters take effect as they are typed.
  platform::SetLocalTime(kNovember30);
  Pages().serialNumberFields.Edit_HexChar.Clear();
  // Capital M and small d both count, and the year is not named: 26 stays decimal, November
  // becomes 0B and the 30th becomes 1E.
  ASSERT_TRUE(Operator::Type(Pages().serialNumberFields.Edit_HexChar, "Md"));
  EXPECT_EQ(FieldText(MPParameter.HexChar), "Md");
  EXPECT_EQ(Begin(), "260B1E0001");
}

TEST_F(SerialNumberMaskTest, TheDateBoxEnablesNothingWhileItIsLocked) {
  Show("SN0001", "SN9999", "SN####", 6);
  Pages().serialNumberFields.CheckBox_AutoDateMask.SetEnabled(false);
  // Setting the tick from code still reaches the record, but the date settings must stay disabled
  // as long as the box itself is.
  Pages().serialNumberFields.CheckBox_AutoDateMask.SetChecked(true);
  EXPECT_EQ(+MPParameter.EnableAutoDateMask, 1);
  EXPECT_FALSE(Pages().serialNumberFields.Edit_MaskStartPos.Enabled());
  EXPECT_FALSE(Pages().serialNumberFields.Edit_HexChar.Enabled());
}

TEST_F(SerialNumberMaskTest, TypingTheMaskOrLeavingTheEndNumberRewritesTheNumbers) {
  Show("AA0001", "AA9999", "AA####", 6);
  ShowPage(Pages().parameterPage.TS_Parameter);
  // Selects the one character after the first, so the typed B replaces the second A and the mask
  // keeps its six characters.
  Pages().serialNumberFields.EDT_SNMask.SetSelection(1, 1);
  ASSERT_TRUE(Operator::Type(Pages().serialNumberFields.EDT_SNMask, "B"));
  EXPECT_EQ(Mask(), "AB####");
  EXPECT_EQ(Begin(), "AB0001");
  EXPECT_EQ(End(), "AB9999");

  // The end number typed with a letter at a counting position gets the fill once it is left.
  Pages().serialNumberFields.EDT_SNEnd.SetFocus();
  Pages().serialNumberFields.EDT_SNEnd.Clear();
  ASSERT_TRUE(Operator::Type(Pages().serialNumberFields.EDT_SNEnd, "AB12X4"));
  // While the operator is still typing, the X is left alone.
  EXPECT_EQ(End(), "AB12X4");
  Pages().serialNumberFields.EDT_SNStart.SetFocus();
  // The X stands at a counting position and takes the end number's fill, 9; the begin number would
  // take 0.
  EXPECT_EQ(End(), "AB1294");
}

TEST_F(SerialNumberMaskTest, LengthListPadsOrCutsTheMaskAndNamesTheFirstRule) {
  Show("AA01", "AA99", "AA##", 4);
  // A choice other than the first entry shows whether renaming that entry disturbs the selection.
  Pages().serialNumberFields.CMB_UpdateSN.SetItemIndex(1);  // "No Increase"
  ShowPage(Pages().parameterPage.TS_Parameter);
  ASSERT_TRUE(Operator::Choose(Pages().serialNumberFields.ComboBox_SNLength, 12 - 4));
  EXPECT_EQ(+MPParameter.SerialLength, 12);
  // A longer mask is padded with counting positions, eight here; the fixed AA stays in front.
  EXPECT_EQ(Mask(), "AA##########");
  EXPECT_EQ(Pages().serialNumberFields.CMB_UpdateSN.Item(0), "12 Bytes");
  EXPECT_EQ(Pages().serialNumberFields.CMB_UpdateSN.ItemIndex(), 1);
  for (toolkit::Label* label :
       {&Pages().serialNumberFields.Label_BeginSNLen, &Pages().serialNumberFields.Label_EndSNLen,
        &Pages().serialNumberFields.Label_SNMaskLen}) {
    EXPECT_EQ(label->Caption(), "12") << label->Name();
  }
  for (toolkit::Edit* edit : {&Pages().serialNumberFields.EDT_SNStart, &Pages().serialNumberFields.EDT_SNEnd,
                              &Pages().serialNumberFields.EDT_SNMask}) {
    EXPECT_EQ(edit->MaxLength(), 12) << edit->Name();
  }
  // The numbers follow the changed mask: new counting positions take the fills.
  EXPECT_EQ(Begin(), "AA0100000000");
  EXPECT_EQ(End(), "AA9999999999");

  ASSERT_TRUE(Operator::Choose(Pages().serialNumberFields.ComboBox_SNLength, 0));
  // A shorter length cuts from the right, so the numbers go back to their first four characters.
  EXPECT_EQ(Mask(), "AA##");
  EXPECT_EQ(Pages().serialNumberFields.CMB_UpdateSN.Item(0), "4 Bytes");
  EXPECT_EQ(Pages().serialNumberFields.CMB_UpdateSN.ItemIndex(), 1);
  EXPECT_EQ(Begin(), "AA01");
  EXPECT_EQ(End(), "AA99");
}

TEST_F(SerialNumberMaskTest, TheLengthStaysOneThePageOffers) {
  Show("AA0001", "AA9999", "AA####", 6);
  // No length selected: the shortest length, also for the stored index.
  Pages().serialNumberFields.ComboBox_SNLength.SetItemIndex(-1);
  // With nothing selected the index is -1, and adding 4 would give a length of 3, which the list
  // does not offer.
  Pages().serialNumberFields.ComboBox_SNLengthChange(Pages().serialNumberFields.ComboBox_SNLength);
  EXPECT_EQ(+MPParameter.SerialLength, 4);
  Pages().parameterPage.UpdateParameterFromPageUI();
  EXPECT_EQ(+MPParameter.SNINDEX, 0);
  EXPECT_EQ(+MPParameter.SerialLength, 4);

  // A record asking for more than 20 characters works with 20.
  for (int32_t asked : {99, 21, -3, 0}) {
    MPParameter.SerialLength = asked;
    // Values above 20 work as 20 and those below 4 as 4. The simple choice in the expectation
    // holds only because no value in the list lies between them.
    EXPECT_EQ(SerialLengthInUse(), asked > 20 ? 20 : 4) << asked;
  }
  MPParameter.SerialLength = 99;
  Pages().serialNumberFields.EDT_SNMask.SetText(std::string(20, '#'));
  Pages().serialNumberFields.EDT_SNStart.SetText(std::string(25, '7'));
  Pages().serialNumberFields.RefreshSerialNumberFields();
  // The record still says 99, yet 25 digits are cut to 20.
  EXPECT_EQ(Begin(), std::string(20, '7'));
}

TEST_F(SerialNumberMaskTest, TakingThePageBackStoresTodaysDate) {
  platform::SetLocalTime(kMarch9);
  Show("000000-01", "999999-99", "YYMMDD-##", 9, true, "1", "6");
  // The day changes while the page is open. Taking the page back applies the mask again, so the
  // record gets 261130 and not the 260309 that was shown.
  platform::SetLocalTime(kNovember30);
  Pages().parameterPage.UpdateParameterFromPageUI();
  EXPECT_EQ(FieldText(MPParameter.SERIALBEGIN), "261130-01");
  EXPECT_EQ(FieldText(MPParameter.SERIALEND), "261130-99");
  // The mask keeps its letters, which is what allows the date to be worked out anew each time.
  EXPECT_EQ(FieldText(MPParameter.SERIALMASK), "YYMMDD-##");
}

// Counting adds one at the last # and carries left from one # to the next, skipping what lies
// between: under A#B#, 1819 counts 89 up to 90 and becomes 1910. Past the highest value it wraps
// to zeros and leaves the fixed text alone, so AA99 becomes AA00. With SN16, F follows 9 and A to
// E before it carries.
TEST_F(SerialNumberMaskTest, BeginNumberCountsOverTheMasksCountingPositions) {
  struct Case {
    bool sn16;
    const char* mask;
    const char* begin;
    const char* next;
  } cases[] = {
      {false, "AA##", "AA19", "AA20"},         {false, "AA##", "AA99", "AA00"}, {false, "A#B#", "1819", "1910"},
      {true, "####", "00A9", "00AA"},           {true, "####", "00AF", "00B0"},  {true, "####", "FFFF", "0000"},
      {false, "YYMMDD####", "2603090009", "2603090010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + c.begin);
    SystemIniSetting.SN16 = c.sn16 ? 1 : 0;
    Pages().serialNumberFields.EDT_SNMask.SetText(c.mask);
    // The begin number is set after the mask, because a change of mask can rewrite the numbers.
    Pages().serialNumberFields.EDT_SNStart.SetText(c.begin);
    Pages().serialNumberFields.IncrementBeginSerialNumber();
    EXPECT_EQ(Begin(), c.next);
    // The same count on a number and mask handed over as data, as a run's port snapshot holds them.
    std::string begin = c.begin;
    IncrementBeginSerialNumber(begin, c.mask);
    EXPECT_EQ(begin, c.next);
  }
}

// The numbers are compared position by position from the left as character codes, up to the serial
// length; equal numbers are accepted. For AA0000 against AA00 the fifth position compares "0" with
// 0, so the end is lower and is refused.
TEST_F(SerialNumberMaskTest, OverflowCheckRefusesAnEndBelowTheBegin) {
  struct Case {
    // The C1h case is written as two joined literals because A is a hexadecimal digit and would
    // otherwise become part of the escape.
    const char* begin;
    const char* end;
    int32_t length;
    bool accepted;
  } cases[] = {
      {"AA0009", "AA0010", 6, true},  {"AA0010", "AA0009", 6, false}, {"AA0010", "AA0010", 6, true},
      {"AA0000", "AA00", 6, false},   // a position past the end's text counts as 0
      {"AA01X", "AA01", 4, true},     // positions past the length are not compared
      {"\xC1" "A", "AA", 2, true},    // codes compare as signed bytes: C1h is below "A"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.begin) + " / " + c.end);
    MPParameter.SerialLength = c.length;
    Pages().serialNumberFields.EDT_SNStart.SetText(c.begin);
    Pages().serialNumberFields.EDT_SNEnd.SetText(c.end);
    bool accepted = false;
    // An accepted pair must bring up no message box and a refused one exactly one.
    const auto told =
        OkEachMessage(c.accepted ? 0 : 1, [&] { accepted = Pages().serialNumberFields.CheckSNOverFlow(); });
    EXPECT_EQ(accepted, c.accepted);
    // An accepted pair leaves the list empty, and front() needs at least one entry.
    if (!told.empty()) {
      EXPECT_EQ(told.front(), "SN Overflow!\r\nEnd SN < Begin SN, please check SN setting!");
    }
  }
}

}  // namespace
