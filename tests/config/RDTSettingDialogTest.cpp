/*
 * Exercises the RDT setting dialog against a configuration file, the options in SystemIniSetting
 * and the global record MPParameter. Options decide which rows exist, so they must be set and
 * OptionInit called before the dialog is shown. Showing loads the [RDT] section into the controls
 * within the loader's limits; saving writes the visible rows to both the file and the record. The
 * tests follow values along that path, and also check the layout, the key filters of the number
 * edits and the refusal of an empty loop list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TFM_RDTSetting.h"
#include "config/TestProcedure.h"
#include "platform/FixedText.h"
#include "tests/config/SettingsDialogTest.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

// Pointers to the members of SystemIniSetting that switch the optional rows, so that a loop can
// set them together. An option missing here would keep its old value when SetOptionalRows runs.
constexpr int32_t __SYSTEM_INI::*kOptionalRows[] = {
    &__SYSTEM_INI::ShowRXBIST,          &__SYSTEM_INI::ShowRDTDisableThermalThrottle, &__SYSTEM_INI::ShowRdtTestMode,
    &__SYSTEM_INI::ShowRdtRetryEnable,  &__SYSTEM_INI::ShowRdtNandDelayMin,           &__SYSTEM_INI::ShowRDTDebugSetting,
    &__SYSTEM_INI::ShowTProg,
};

class RDTSettingDialogTest : public test_support::SettingsDialogTest {
 protected:
  // The dialog is a global object reused by the tests, so what it shows depends on the last
  // OptionInit and the last showing.
  TFM_RDTSetting& Dialog() const { return *FM_RDTSetting; }
  // Lays the dialog out anew for the options, as a start of the program with them would.
  void SetOptionalRows(bool shown) const {
    // Setting the options alone does not move or hide a row; OptionInit has to run afterwards to
    // lay the dialog out.
    for (auto option : kOptionalRows) SystemIniSetting.*option = shown ? 1 : 0;
    Dialog().OptionInit();
  }
  // The step runs while the dialog is open, before the save button is pressed. Without a step, the
  // loaded values are saved as they stand.
  void ShowAndSave(const std::function<void(TFM_RDTSetting&)>& step = [](TFM_RDTSetting&) {}) {
    ShowAndAnswer<TFM_RDTSetting>(Dialog(), step, "Button_SaveRDTSetting");
  }
};

// What the controls show, in the order of the keys.
struct Shown {
  // The struct is filled by position, both in ShownBy and in the expected lists, so a new or moved
  // field has to be changed in all of these places. The integers are list positions, where -1
  // means no selection.
  int refMode, slcLoop, tlcLoop, slcEcc, tlcEcc, sequence;
  bool erase, program, read, readEnabled;
  int temperature, totalFail, eraseFail, programFail, readFail;
  bool rxBist, thermal;
  std::string thermalTemperature;
  bool testMode;
  std::string testModeLoop;
  bool retry;
  std::string slcDelay, tlcDelay, blockCount;
  bool slcTProg, tlcTProg;
  std::string slcBlocks, tlcBlocks;
};

// Neighbouring values often share a type, so the compiler would not notice two of them swapped
// here. The order has to be that of the fields in Shown.
Shown ShownBy(const TFM_RDTSetting& d) {
  return {d.ComboBox_RDTReferenceMode.ItemIndex(), d.ComboBox_RDTSLCLoop.ItemIndex(), d.ComboBox_RDTTLCLoop.ItemIndex(),
          d.ComboBox_RDT_SLC_ECCTH.ItemIndex(), d.ComboBox_RDT_TLC_ECCTH.ItemIndex(),
          d.RadioGroup_RDTReadWriteSeq.ItemIndex(), d.CheckBox_RDTErase.Checked(), d.CheckBox_RDTProgram.Checked(),
          d.CheckBox_RDTRead.Checked(), d.CheckBox_RDTRead.Enabled(), d.ComboBox_RDTTemperatureTH.ItemIndex(),
          d.ComboBox_RDTTotalFailTH.ItemIndex(), d.ComboBox_RDTEraseFailTH.ItemIndex(),
          d.ComboBox_RDTProgramFailTH.ItemIndex(), d.ComboBox_RDTReadFailTH.ItemIndex(),
          d.CheckBox_EnableRXBist.Checked(), d.CheckBox_DisableRDTThermalThrottle.Checked(),
          d.EDT_DisableRDTThermalThrottle.Text(), d.CB_RdtTestMode.Checked(), d.EDT_BypassReadLoop.Text(),
          d.CB_RetryEnable.Checked(), d.EDT_SlcDelayMin.Text(), d.EDT_TlcDelayMin.Text(),
          d.Edit_RDTTestBlockCount.Text(), d.CB_SlcTProg.Checked(), d.CB_TlcTProg.Checked(), d.EDT_SlcBlkNum.Text(),
          d.EDT_TlcBlkNum.Text()};
}

// Comparing field by field makes a failure name the control that is wrong, which a single
// comparison of two structs would not.
void ExpectShown(const Shown& actual, const Shown& expected) {
  EXPECT_EQ(actual.refMode, expected.refMode);
  EXPECT_EQ(actual.slcLoop, expected.slcLoop);
  EXPECT_EQ(actual.tlcLoop, expected.tlcLoop);
  EXPECT_EQ(actual.slcEcc, expected.slcEcc);
  EXPECT_EQ(actual.tlcEcc, expected.tlcEcc);
  EXPECT_EQ(actual.sequence, expected.sequence);
  EXPECT_EQ(actual.erase, expected.erase);
  EXPECT_EQ(actual.program, expected.program);
  EXPECT_EQ(actual.read, expected.read);
  EXPECT_EQ(actual.readEnabled, expected.readEnabled);
  EXPECT_EQ(actual.temperature, expected.temperature);
  EXPECT_EQ(actual.totalFail, expected.totalFail);
  EXPECT_EQ(actual.eraseFail, expected.eraseFail);
  EXPECT_EQ(actual.programFail, expected.programFail);
  EXPECT_EQ(actual.readFail, expected.readFail);
  EXPECT_EQ(actual.rxBist, expected.rxBist);
  EXPECT_EQ(actual.thermal, expected.thermal);
  EXPECT_EQ(actual.thermalTemperature, expected.thermalTemperature);
  EXPECT_EQ(actual.testMode, expected.testMode);
  EXPECT_EQ(actual.testModeLoop, expected.testModeLoop);
  EXPECT_EQ(actual.retry, expected.retry);
  EXPECT_EQ(actual.slcDelay, expected.slcDelay);
  EXPECT_EQ(actual.tlcDelay, expected.tlcDelay);
  EXPECT_EQ(actual.blockCount, expected.blockCount);
  EXPECT_EQ(actual.slcTProg, expected.slcTProg);
  EXPECT_EQ(actual.tlcTProg, expected.tlcTProg);
  EXPECT_EQ(actual.slcBlocks, expected.slcBlocks);
  EXPECT_EQ(actual.tlcBlocks, expected.tlcBlocks);
}

TEST_F(RDTSettingDialogTest, ListsAreFilledOnceWithTheirItems) {
  const TFM_RDTSetting& d = Dialog();
  struct List {
    const toolkit::ComboBox& list;
    int count;
    const char* first;
    const char* second;
    const char* last;
  };
  // Item 0 is the "off" entry, so a list that counts up to n has n + 1 items: 127 loops give 128,
  // and 66 bits give 67. The position is then the stored number itself. The reference mode has two
  // items, so its second is also its last.
  for (const List& l : std::vector<List>{
           {d.ComboBox_RDTReferenceMode, 2, "0. Ref Total Bad", "1. No Ref Mode", "1. No Ref Mode"},
           {d.ComboBox_RDTSLCLoop, 128, "Disable", "1", "127"},
           {d.ComboBox_RDTTLCLoop, 128, "Disable", "1", "127"},
           {d.ComboBox_RDT_SLC_ECCTH, 67, "Disable", "1 bits", "66 bits"},
           {d.ComboBox_RDT_TLC_ECCTH, 131, "Disable", "1 bits", "130 bits"},
           {d.ComboBox_RDTTemperatureTH, 101, "Don't Care", "1 'C", "100 'C"},
           {d.ComboBox_RDTTotalFailTH, 256, "Don't Care", "1 Counts", "255 Counts"},
           {d.ComboBox_RDTReadFailTH, 256, "Don't Care", "1 Counts", "255 Counts"},
       }) {
    SCOPED_TRACE(l.list.Name());
    EXPECT_EQ(l.list.Style(), toolkit::ComboStyle::DropDownList);
    // The count is asserted rather than expected, because the indexes below rely on it.
    ASSERT_EQ(l.list.ItemCount(), l.count);
    EXPECT_EQ(l.list.Item(0), l.first);
    EXPECT_EQ(l.list.Item(1), l.second);
    EXPECT_EQ(l.list.Item(l.count - 1), l.last);
  }
  EXPECT_EQ(d.RadioGroup_RDTReadWriteSeq.Item(1), "Write All Block then Read");
  EXPECT_EQ(d.Caption(), "RDT Setting");
}

TEST_F(RDTSettingDialogTest, AMissingFileShowsTheLoadersDefaults) {
  SetOptionalRows(true);
  // No file is written before this. The values that are not plain zero or off are the loops at 1,
  // the ECC limits at 30 and 100, the ticked erase, program and read, the temperature 25, the read
  // loops 2 and the block numbers 1.
  ShowAndAnswer<TFM_RDTSetting>(Dialog(), [](TFM_RDTSetting& d) {
    ExpectShown(ShownBy(d), {0, 1, 1, 30, 100, 0, true, true, true, true, 0, 0, 0, 0, 0, false, false, "25", false,
                             "2", false, "0", "0", "0", false, false, "1", "1"});
  });
}

TEST_F(RDTSettingDialogTest, StoredValuesAreShownWithTheLoadersLimits) {
  SetOptionalRows(true);
  // The values are chosen to hit one limit each. SLCLoop=200 and TLCLoop=-3 both become 1,
  // SLCECCBitTH=70 lies past the last position 66 and selects nothing, and 0x10 is read as
  // hexadecimal 16. Read=1 is shown unticked and disabled because Program=0. A flag counts as set
  // for 2 as well, while "yes" falls back to off.
  WriteConfig(
      "[RDT]\nRefMode=1\nSLCLoop=200\nTLCLoop=-3\nSLCECCBitTH=70\nTLCECCBitTH=0x10\nReadWriteSeq=5\nErase=0\n"
      "Program=0\nRead=1\nTemperatureTH=85\nTotalFailTH=255\nEraseFailTH=3\nProgramFailTH=4\nReadFailTH=5\n"
      "EnableRXBIST=1\nDisableThermalThrottle=1\nDisableThermalThrottleTemperature=10\nRdtTestMode=1\n"
      "RdtTestModeLoop=300\nRdtRetryEnable=1\nRdtSlcDelayMin=65535\nRdtTlcDelayMin=7\nTestBlockCnt=123\n"
      "SLCTProgEnable=yes\nTLCTProgEnable=2\nSLCBlockNum=9999\nTLCBlockNum=0\n");
  ShowAndAnswer<TFM_RDTSetting>(Dialog(), [](TFM_RDTSetting& d) {
    // Loops beyond 0 to 127 show 1, a list position beyond its list none, a sequence beyond the
    // radio group its last item; the temperatures and read loops keep to their limits; a flag
    // that is no number shows its default.
    ExpectShown(ShownBy(d), {1, 1, 1, -1, 16, 1, false, false, false, false, 85, 255, 3, 4, 5, true, true, "25", true,
                             "255", true, "65535", "7", "123", false, true, "9999", "0"});
  });
  // These reach the opposite ends. A negative sequence selects nothing, where 5 took the last
  // item; 120 comes down to 90, where 10 went up to 25; and a read loop of 1 goes up to 2.
  WriteConfig("[RDT]\nReadWriteSeq=-2\nDisableThermalThrottleTemperature=120\nRdtTestModeLoop=1\n");
  ShowAndAnswer<TFM_RDTSetting>(Dialog(), [](TFM_RDTSetting& d) {
    EXPECT_EQ(d.RadioGroup_RDTReadWriteSeq.ItemIndex(), -1);
    EXPECT_EQ(d.EDT_DisableRDTThermalThrottle.Text(), "90");
    EXPECT_EQ(d.EDT_BypassReadLoop.Text(), "2");
  });
}

TEST_F(RDTSettingDialogTest, SaveWritesEveryShownKeyInOrderIntoFileAndRecord) {
  SetOptionalRows(true);
  // The file starts with four keys out of the dialog's order and with values that the dialog
  // cannot show as they are, so the save has to correct them in place.
  WriteConfig("[RDT]\nSLCECCBitTH=70\nReadWriteSeq=5\nProgram=0\nRead=1\n");
  ShowAndSave([](TFM_RDTSetting& d) {
    Operator::Choose(d.ComboBox_RDTTLCLoop, 127);
    Operator::Choose(d.ComboBox_RDTReadFailTH, 9);
    // Both boxes start unticked, since the file has no key for them, so one click turns each of
    // them on.
    Operator::Click(d.CheckBox_EnableRXBist);
    Operator::Click(d.CB_TlcTProg);
    d.EDT_SlcDelayMin.SetText("15");
    d.Edit_RDTTestBlockCount.SetText("77");
  });
  // The file's own keys keep their places; the others follow in the dialog's order.
  EXPECT_EQ(KeysOf("RDT"),
            (std::vector<std::string>{"SLCECCBitTH", "ReadWriteSeq", "Program", "Read", "RefMode", "SLCLoop",
                                      "TLCLoop", "TLCECCBitTH", "Erase", "TemperatureTH", "TotalFailTH",
                                      "EraseFailTH", "ProgramFailTH", "ReadFailTH", "EnableRXBIST",
                                      "DisableThermalThrottle", "DisableThermalThrottleTemperature", "RdtTestMode",
                                      "RdtTestModeLoop", "RdtRetryEnable", "RdtSlcDelayMin", "RdtTlcDelayMin",
                                      "TestBlockCnt", "SLCTProgEnable", "TLCTProgEnable", "SLCBlockNum",
                                      "TLCBlockNum"}));
  const platform::IniFile ini(ConfigPath());
  // The stored 70 is lost here: the list had no selection after loading, and its position -1 is
  // what gets written.
  EXPECT_EQ(ini.ReadString("RDT", "SLCECCBitTH", ""), "-1");  // no selection
  EXPECT_EQ(ini.ReadString("RDT", "ReadWriteSeq", ""), "1");
  EXPECT_EQ(ini.ReadString("RDT", "Read", ""), "0");  // never Read without Program
  EXPECT_EQ(ini.ReadString("RDT", "TLCLoop", ""), "127");
  EXPECT_EQ(ini.ReadString("RDT", "ReadFailTH", ""), "9");
  EXPECT_EQ(ini.ReadString("RDT", "EnableRXBIST", ""), "1");
  EXPECT_EQ(ini.ReadString("RDT", "TLCTProgEnable", ""), "1");
  EXPECT_EQ(ini.ReadString("RDT", "RdtSlcDelayMin", ""), "15");
  EXPECT_EQ(ini.ReadString("RDT", "TestBlockCnt", ""), "77");
  // The temperature is written although its check box is off, with the default that the edit
  // showed.
  EXPECT_EQ(ini.ReadString("RDT", "DisableThermalThrottleTemperature", ""), "25");
  // The record holds what the file holds.
  const _TestProcedureStruct& r = MPParameter;
  // The unary plus passes a promoted copy instead of a reference to the record's field. The
  // expected literals are signed or unsigned to match the promoted type.
  EXPECT_EQ(+r.SLCECCBitTH, -1);
  EXPECT_EQ(+r.ReadWriteSeq, 1);
  EXPECT_EQ(+r.Read, 0u);
  EXPECT_EQ(+r.TLCLoop, 127);
  EXPECT_EQ(+r.SLCLoop, 1);
  EXPECT_EQ(+r.ReadFailTH, 9);
  EXPECT_EQ(+r.EnableRXBIST, 1u);
  EXPECT_EQ(+r.TLCTProgEnable, 1u);
  EXPECT_EQ(+r.SLCBlockNum, 1);
  EXPECT_EQ(+r.RdtSlcDelayMin, 15);
  EXPECT_EQ(+r.DisableThermalThrottleTemperature, 25);
  // TestBlockCnt is kept as text in the record, unlike the numbers around it, and so is read
  // through FieldText.
  EXPECT_EQ(platform::FieldText(r.TestBlockCnt), "77");
  EXPECT_EQ(+r.Erase, 1u);
}

TEST_F(RDTSettingDialogTest, HiddenRowsAreNeitherReadNorWritten) {
  SetOptionalRows(false);
  for (const char* name : {"CheckBox_EnableRXBist", "PL_DisableThermal", "PL_BypassReadLoop", "GB_tProg",
                           "GB_TestBlockCount", "CB_RetryEnable", "PL_SlcDelayMin", "PL_TlcDelayMin"}) {
    EXPECT_FALSE(Dialog().Find<toolkit::Control>(name).Visible()) << name;
  }
  WriteConfig("[RDT]\nSLCLoop=4\nSLCTProgEnable=1\nSLCBlockNum=77\nTestBlockCnt=9\nRdtRetryEnable=1\n");
  // The record is given values that differ from the file, 5 against 77 and 0 against 1. Reading a
  // hidden row would change the record, and writing it would change the file, so either mistake
  // shows.
  MPParameter.SLCBlockNum = 5;
  MPParameter.RdtRetryEnable = 0;
  ShowAndSave();
  // The hidden keys that the file already had keep their places. Those it lacked, such as
  // TLCBlockNum, are not added.
  EXPECT_EQ(KeysOf("RDT"), (std::vector<std::string>{"SLCLoop", "SLCTProgEnable", "SLCBlockNum", "TestBlockCnt",
                                                     "RdtRetryEnable", "RefMode", "TLCLoop", "SLCECCBitTH",
                                                     "TLCECCBitTH", "ReadWriteSeq", "Erase", "Program", "Read",
                                                     "TemperatureTH", "TotalFailTH", "EraseFailTH", "ProgramFailTH",
                                                     "ReadFailTH"}));
  const platform::IniFile ini(ConfigPath());
  EXPECT_EQ(ini.ReadString("RDT", "SLCBlockNum", ""), "77");
  EXPECT_EQ(ini.ReadString("RDT", "TestBlockCnt", ""), "9");
  EXPECT_EQ(+MPParameter.SLCBlockNum, 5);
  EXPECT_EQ(+MPParameter.RdtRetryEnable, 0u);
  // The visible row, in contrast, goes from the file through its list into the record.
  EXPECT_EQ(+MPParameter.SLCLoop, 4);
}

TEST_F(RDTSettingDialogTest, RowsStackInTheirColumnsAndTheDialogFitsThem) {
  struct Case {
    std::vector<int32_t __SYSTEM_INI::*> shown;
    int buttonTop;
  };
  // The buttons sit below the longer column but never above 184, the place they have with no
  // optional row. With the delays, 172 + 56 + 12 = 240 is lower than that and wins.
  for (const Case& c : std::vector<Case>{
           {{}, 184},                                        // below the right column's start
           {{&__SYSTEM_INI::ShowRdtNandDelayMin}, 240},      // below the delays: 172 + 56 + 12
           {{&__SYSTEM_INI::ShowTProg, &__SYSTEM_INI::ShowRDTDebugSetting}, 264},  // 172 + 68 + 46 - 22
       }) {
    // The options are first cleared as a group, so that rows switched on by the previous case do
    // not take up space in this one.
    for (auto option : kOptionalRows) SystemIniSetting.*option = 0;
    for (auto option : c.shown) SystemIniSetting.*option = 1;
    Dialog().OptionInit();
    EXPECT_EQ(Dialog().Button_SaveRDTSetting.Top(), c.buttonTop);
    EXPECT_EQ(Dialog().Button_RDTCancel.Top(), c.buttonTop);
    // The group box ends 32 below the top of the buttons, so it is 216 high in the first case.
    EXPECT_EQ(Dialog().GroupBox_RDTTestOption.Height(), c.buttonTop + 32);
  }
  // The dialog still has the layout of the last case here: the tProg group starts at 172 and,
  // being 68 high, pushes the block count group to 240.
  EXPECT_EQ(Dialog().GB_tProg.Top(), 172);
  EXPECT_EQ(Dialog().GB_TestBlockCount.Top(), 240);
  SetOptionalRows(true);
  EXPECT_EQ(Dialog().PL_BypassReadLoop.Top(), 224);
  EXPECT_EQ(Dialog().GB_TestBlockCount.Top(), 320);
  EXPECT_EQ(Dialog().PL_TlcDelayMin.Top(), 224);
  // The same sum holds with the rows above it shown: the block count group starts at 320, and 320
  // + 46 - 22 = 344.
  EXPECT_EQ(Dialog().Button_SaveRDTSetting.Top(), 344);
}

TEST_F(RDTSettingDialogTest, ReadIsPossibleOnlyWhileProgramIsTicked) {
  ShowAndAnswer<TFM_RDTSetting>(
      Dialog(),
      [](TFM_RDTSetting& d) {
        // There is no configuration file, so the box starts ticked by default. Without this the
        // later checks could pass with nothing having changed.
        ASSERT_TRUE(d.CheckBox_RDTRead.Checked());
        Operator::Click(d.CheckBox_RDTProgram);
        EXPECT_FALSE(d.CheckBox_RDTRead.Checked());
        EXPECT_FALSE(d.CheckBox_RDTRead.Enabled());
        Operator::Click(d.CheckBox_RDTProgram);
        EXPECT_TRUE(d.CheckBox_RDTRead.Enabled());
        // Ticking Program again only makes Read available; the tick that was taken away does not
        // come back.
        EXPECT_FALSE(d.CheckBox_RDTRead.Checked());
      },
      "Button_RDTCancel");
}

TEST_F(RDTSettingDialogTest, ShowingTakesTheTProgSettingsIntoTheRecordEvenWhenCancelled) {
  // Only this option is set here, and OptionInit must follow it so that the tProg row takes part
  // in loading.
  SystemIniSetting.ShowTProg = 1;
  Dialog().OptionInit();
  WriteConfig("[RDT]\nSLCTProgEnable=1\nTLCBlockNum=42\n");
  ShowAndAnswer<TFM_RDTSetting>(Dialog(), [](TFM_RDTSetting&) {}, "Button_RDTCancel");
  EXPECT_EQ(+MPParameter.SLCTProgEnable, 1u);
  // Keys missing from the file arrive as their defaults: the TLC flag as 0 and the SLC block
  // number as 1.
  EXPECT_EQ(+MPParameter.TLCTProgEnable, 0u);
  EXPECT_EQ(+MPParameter.SLCBlockNum, 1);
  EXPECT_EQ(+MPParameter.TLCBlockNum, 42);
  // The default for a missing SLCLoop is 1, so the 0 shows that the list's value was not taken
  // into the record.
  EXPECT_EQ(+MPParameter.SLCLoop, 0);  // nothing else
}

TEST_F(RDTSettingDialogTest, NumberEditsKeepToTheRangeOfTheirHint) {
  SetOptionalRows(true);
  struct Case {
    const char* edit;
    const char* text;
    const char* typed;
    const char* expected;
  };
  // The filter judges the text that a key would produce and drops the key when the number would be
  // too large: "25" with "6" would be 256, while "25" with "5" is just 255. The lower bound cannot
  // be applied while typing, because 21 has to pass through "2" first, and a backspace may empty
  // the edit.
  const std::vector<Case> cases = {
      {"EDT_BypassReadLoop", "25", "6", "25"},    // 256 is above 255
      {"EDT_BypassReadLoop", "25", "5", "255"},
      {"EDT_BypassReadLoop", "", "x-+", ""},      // only digits
      {"EDT_SlcBlkNum", "999", "9", "9999"},
      {"EDT_SlcBlkNum", "9999", "1", "9999"},     // and the length limit
      {"EDT_DisableRDTThermalThrottle", "2", "1", "21"},  // typing applies no lower bound
      {"EDT_DisableRDTThermalThrottle", "9", "1", "9"},   // 91 is above 90
      {"EDT_DisableRDTThermalThrottle", "9", "\b", ""},
      {"EDT_SlcDelayMin", "6553", "6", "6553"},   // 65536
      {"Edit_RDTTestBlockCount", "6553", "5", "65535"},
  };
  ShowAndAnswer<TFM_RDTSetting>(
      Dialog(),
      [&](TFM_RDTSetting& d) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.edit) + " " + c.text + " + " + c.typed);
          auto& edit = d.Find<toolkit::Edit>(c.edit);
          // SetText puts the starting text in without the key filter; only the typing after it is
          // filtered.
          edit.SetText(c.text);
          Operator::Type(edit, c.typed);
          EXPECT_EQ(edit.Text(), c.expected);
        }
      },
      "Button_RDTCancel");
}

TEST_F(RDTSettingDialogTest, LeavingANumberEditRaisesItToItsLowerBound) {
  SetOptionalRows(true);
  struct Case {
    const char* edit;
    const char* text;
    const char* expected;
  };
  // Text without digits counts as below the bound and so becomes the minimum, 2, 25 or 0 depending
  // on the edit. A number is also rewritten in plain form, so "0300" loses its leading zero. It
  // stays at 300, above the limit that the filter would enforce.
  const std::vector<Case> cases = {
      {"EDT_BypassReadLoop", "", "2"},
      {"EDT_BypassReadLoop", "-", "2"},
      {"EDT_BypassReadLoop", "0300", "300"},  // the upper bound is the key filter's alone
      {"EDT_DisableRDTThermalThrottle", "7", "25"},
      {"EDT_DisableRDTThermalThrottle", "+", "25"},
      {"EDT_SlcDelayMin", "", "0"},
      {"Edit_RDTTestBlockCount", "", "0"},
      {"EDT_SlcBlkNum", "12345678", "1234"},  // read up to the edit's length
  };
  ShowAndAnswer<TFM_RDTSetting>(
      Dialog(),
      [&](TFM_RDTSetting& d) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.edit) + " '" + c.text + "'");
          auto& edit = d.Find<toolkit::Edit>(c.edit);
          edit.SetText(c.text);
          // The handler is called directly with the edit as its sender. It carries the name of one
          // edit but serves the others too, so its result has to depend on the sender.
          d.EDT_SlcBlkNumExit(edit);
          EXPECT_EQ(edit.Text(), c.expected);
        }
        // Enter applies the lower bound at once.
        d.EDT_BypassReadLoop.SetText("1");
        // The edit gets the focus before the key is pressed, as it would have when an operator
        // presses Enter in it.
        d.EDT_BypassReadLoop.SetFocus();
        Operator::PressKey(d.EDT_BypassReadLoop, toolkit::VK_RETURN);
        EXPECT_EQ(d.EDT_BypassReadLoop.Text(), "2");
      },
      "Button_RDTCancel");
}

TEST_F(RDTSettingDialogTest, TypingIntoTheCountedListsChangesNothing) {
  ShowAndAnswer<TFM_RDTSetting>(
      Dialog(),
      [](TFM_RDTSetting& d) {
        // "D" begins the first item of these lists and "9" begins a later one, so a list that
        // searched by typed letters would move its selection.
        for (toolkit::ComboBox* list : {&d.ComboBox_RDTSLCLoop, &d.ComboBox_RDT_TLC_ECCTH, &d.ComboBox_RDTTotalFailTH}) {
          const int before = list->ItemIndex();
          Operator::Type(*list, "D9");
          EXPECT_EQ(list->ItemIndex(), before) << list->Name();
        }
      },
      "Button_RDTCancel");
}

TEST_F(RDTSettingDialogTest, ALoopListWithoutASelectionIsRefused) {
  // The file has one key, so any save that got through would add the others and show in the
  // comparison at the end.
  WriteConfig("[RDT]\nSLCLoop=3\n");
  const std::string before = Config();
  toolkit::ModalAnswers answers;
  // The selection is removed by hand, because loading turns a loop number out of range into 1 and
  // never leaves the list empty. Pressing save then opens the error box inside this dialog, and
  // only after that box is closed does the cancel press end the dialog.
  answers.Next()
      .Inspect([](toolkit::ModalTarget&) { FM_RDTSetting->ComboBox_RDTTLCLoop.SetItemIndex(-1); })
      .Press("Button_SaveRDTSetting")
      .Press("Button_RDTCancel");
  // This second answer belongs to the error box. Both answers are queued before ShowModal, which
  // does not return until the dialog has closed.
  answers.Next().Press("BTN_OK");
  Dialog().ShowModal();
  // The dialog itself is the first entry and the error box the second, so the count is asserted
  // before entry 1 is read.
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[1].caption, "Error");
  EXPECT_EQ(answers.Shown()[1].text, "RDT SLC/TLC Test Loop is wrong, Please check it");
  EXPECT_EQ(Config(), before);
}

}  // namespace
