/*
 * Runs the event handlers of the parameter page and checks their effect on other controls, on
 * MPParameter and on two globals. Handlers are reached in three ways: Operator acts as a user on
 * the shown window, SetChecked changes a box from code and sets off its handler too, and some
 * tests call OnClick, OnChange, OnTimer or OnKeyPress directly. Options in SystemIniSetting have
 * to be set before the handler that reads them runs. MainWindowPagesTest does not clear
 * WarningBlinkCount and DoNotPowerOff, so the tests that change them set them back to 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class ParameterPageHandlersTest : public test_support::MainWindowPagesTest {
 protected:
  ParameterPageHandlersTest() {
    InitParameterPage();
    ShowPage(Pages().parameterPage.TS_Parameter);
  }
};

// Holds names instead of references, because the controls belong to several page and panel objects
// and are looked up in the window they share.
struct Governed {
  const char* box;
  std::vector<const char*> controls;
};

// A control that a box governs is enabled exactly when the box is ticked and itself enabled;
// running the box's handler again (as the edit lock does) never enables what is disabled.
TEST_F(ParameterPageHandlersTest, GovernedControlsFollowTheirBoxWhenTickedAndEnabled) {
  // CheckBox_ModifyISPCID governs further controls that also depend on an option; those have the
  // next test to themselves. No copy-compare range kind is picked here, and both track bars follow
  // the box; once a kind is picked, just its own bar is enabled, as CopyCompareRangeKinds shows.
  const std::vector<Governed> rules = {
      {"CB_ChCeMap", {"CB_CH0", "CB_CH1", "CB_CH2", "CB_CH3", "CB_CE0", "CB_CE1", "CB_CE2", "CB_CE3"}},
      {"CB_InternalIntv", {"ComboBox_InternalIntv"}},
      {"CB_ExternalIntv", {"ComboBox_ExternalIntv"}},
      {"CB_ManualDriving", {"Button_SetManualDriving"}},
      {"CB_EnFWAuthentication", {"Button_FWAuthentication"}},
      {"CheckBox_ModifyVDT", {"Button_SetVDT"}},
      {"CB_RDT", {"Button_RDTSet"}},
      {"CheckBox_DoCopyCompare",
       {"CheckBox_CCCleanCopyCompare", "ComboBox_CCPattern", "Label_CCPattern", "RadioButton_CCRangeByMB",
        "RadioButton_CCRangeByPercent", "TrackBar_CCRangeByMB", "TrackBar_CCRangeByPercent", "Label_CCRangeByMB"}},
      {"CheckBox_ModifyISPCID",
       {"ComboBox_PCIeSpeed", "Edit_IEEE", "EDT_Guid", "CB_EnThermalThrottle", "Edit_PciVID", "ComboBox_MT3",
        "CheckBox_DisableHMB", "ComboBox_SmartTemperature", "EDT_FixModeEraseCntTH"}},
  };
  for (const Governed& rule : rules) {
    auto& box = Window().Find<toolkit::CheckBox>(rule.box);
    for (bool ticked : {true, false}) {
      for (bool enabled : {true, false}) {
        SCOPED_TRACE(std::string(rule.box) + (ticked ? " ticked" : " clear") + (enabled ? " enabled" : " disabled"));
        // The enabled state goes first, so that a handler set off by the tick already sees it.
        box.SetEnabled(enabled);
        box.SetChecked(ticked);
        // The second run must change nothing, which is what lets the edit lock run the handlers
        // again at any time.
        for (int run = 0; run < 2; ++run) {
          // Called directly because the box may already have the wanted tick: from ticked and
          // enabled to ticked and disabled, for instance, only the enabled state changes, and the
          // controls have to follow that too.
          box.OnClick(box);
          for (const char* name : rule.controls) {
            EXPECT_EQ(Window().Find<toolkit::Control>(name).Enabled(), ticked && enabled) << name;
          }
        }
      }
    }
    // The loops end with the box clear and disabled, so it is enabled again for the rules that
    // follow.
    box.SetEnabled(true);
  }
}

TEST_F(ParameterPageHandlersTest, OptionalCidControlsFollowModifyCidOnlyWhileTheirOptionIsSet) {
  test_support::MainWindowPages& f = Pages();
  SystemIniSetting.ShowSecurity = 1;
  // The three are enabled by hand, so that a disabled one below was disabled by the handler and an
  // enabled one was left alone by it.
  f.parameterPage.ComboBox_NPSS.SetEnabled(true);
  f.parameterPage.CheckBox_WatchDog.SetEnabled(true);
  f.parameterPage.CB_EnableAPSTA.SetEnabled(true);
  f.parameterPage.CheckBox_ModifyISPCID.SetChecked(false);
  // Run explicitly, since the box may have been clear already and SetChecked would then have had
  // nothing to change.
  f.parameterPage.CheckBox_ModifyISPCID.OnClick(f.parameterPage.CheckBox_ModifyISPCID);
  EXPECT_FALSE(f.parameterPage.ComboBox_OEMSecurity.Enabled());
  EXPECT_FALSE(f.parameterPage.ComboBox_NPSS.Enabled());     // disabled without EnModifyNPSS
  EXPECT_TRUE(f.parameterPage.CheckBox_WatchDog.Enabled());  // kept outside the Halvard mode
  EXPECT_TRUE(f.parameterPage.CB_EnableAPSTA.Enabled());     // kept without ShowEnableAPSTA
  SystemIniSetting.EnModifyNPSS = 1;
  // The box goes from clear to ticked here, so the tick alone sets off the handler, which now
  // finds EnModifyNPSS set.
  f.parameterPage.CheckBox_ModifyISPCID.SetChecked(true);
  EXPECT_TRUE(f.parameterPage.ComboBox_NPSS.Enabled());
  EXPECT_TRUE(f.parameterPage.ComboBox_OEMSecurity.Enabled());
}

TEST_F(ParameterPageHandlersTest, BoxesThatDependOnTheirOwnStateAlone) {
  test_support::MainWindowPages& f = Pages();
  // The write-performance edit follows its box even while the box is disabled.
  f.parameterPage.CheckBox_TestWritePerformance.SetEnabled(false);
  f.parameterPage.CheckBox_TestWritePerformance.SetChecked(true);
  EXPECT_TRUE(f.parameterPage.Edit_WritePerformanceRequire.Enabled());
  EXPECT_EQ(f.parameterPage.Edit_WritePerformanceRequire.BackColor(), toolkit::colors::HighlightText);
  // The handler writes the tick to the record at once, without waiting for a save.
  EXPECT_EQ(+MPParameter.TestWritePerformance, 1);
  f.parameterPage.CheckBox_TestWritePerformance.SetChecked(false);
  EXPECT_FALSE(f.parameterPage.Edit_WritePerformanceRequire.Enabled());
  EXPECT_EQ(f.parameterPage.Edit_WritePerformanceRequire.BackColor(), toolkit::colors::Menu);
  EXPECT_EQ(+MPParameter.TestWritePerformance, 0);

  // Cleared first, so that the first click ticks the box and the second clears it.
  f.parameterPage.CB_SlcNsPercentage.SetChecked(false);
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_SlcNsPercentage));
  EXPECT_TRUE(f.parameterPage.CMB_SlcNsPercentage.Enabled());
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_SlcNsPercentage));
  EXPECT_FALSE(f.parameterPage.CMB_SlcNsPercentage.Enabled());

  ASSERT_TRUE(Operator::Choose(f.parameterPage.ComboBox_SmartTemperature, 1));  // "Fix"
  EXPECT_TRUE(f.parameterPage.Edit_SmartTemperatureValue.Enabled());
  ASSERT_TRUE(Operator::Choose(f.parameterPage.ComboBox_SmartTemperature, 2));
  EXPECT_FALSE(f.parameterPage.Edit_SmartTemperatureValue.Enabled());
  f.parameterPage.ComboBox_SmartTemperature.SetItemIndex(1);
  f.parameterPage.ComboBox_SmartTemperature.SetEnabled(false);  // a disabled list changes nothing
  // Position 1 enables the edit when the list is enabled, so an edit that stays disabled shows
  // that the handler checks the list's own state first.
  f.parameterPage.ComboBox_SmartTemperature.OnChange(f.parameterPage.ComboBox_SmartTemperature);
  EXPECT_FALSE(f.parameterPage.Edit_SmartTemperatureValue.Enabled());

  // The list is on the parameter page and the button on the PSID panel, so this also covers the
  // link between the two. Position 0 is the one that disables the button.
  ASSERT_TRUE(Operator::Choose(f.parameterPage.ComboBox_OEMSecurity, 2));
  EXPECT_TRUE(f.psidPanel.BTN_SetPSID.Enabled());
  ASSERT_TRUE(Operator::Choose(f.parameterPage.ComboBox_OEMSecurity, 0));
  EXPECT_FALSE(f.psidPanel.BTN_SetPSID.Enabled());
}

TEST_F(ParameterPageHandlersTest, StepsThatImplyOrExcludeEachOther) {
  test_support::MainWindowPages& f = Pages();
  // Both boxes start ticked, so that the click on CB_DownloadSPI has something to clear and the
  // second click something to bring back.
  f.parameterPage.CB_DoPretest.SetChecked(true);
  f.parameterPage.CB_ProgramIsp.SetChecked(true);
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_DownloadSPI));
  EXPECT_FALSE(f.parameterPage.CB_DoPretest.Checked());
  EXPECT_FALSE(f.parameterPage.CB_ProgramIsp.Checked());
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_DownloadSPI));
  EXPECT_TRUE(f.parameterPage.CB_DoPretest.Checked());
  EXPECT_TRUE(f.parameterPage.CB_ProgramIsp.Checked());

  f.parameterPage.CheckBox_EnableE2E.SetChecked(true);
  f.parameterPage.CheckBox_DoCopyCompare.SetChecked(true);
  f.parameterPage.CheckBox_KeepRDTResult.SetChecked(true);
  // Do RDT excludes the three boxes just ticked: it clears them and disables them as well.
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_RDT));
  for (toolkit::CheckBox* box : {&f.parameterPage.CheckBox_EnableE2E, &f.parameterPage.CheckBox_DoCopyCompare,
                                 &f.parameterPage.CheckBox_KeepRDTResult}) {
    EXPECT_FALSE(box->Checked()) << box->Name();
    EXPECT_FALSE(box->Enabled()) << box->Name();
  }
  EXPECT_TRUE(f.settingsDialogButtons.Button_RDTSet.Enabled());
  // The effect runs through two handlers: clearing CB_ProgramIsp clears CB_RDT, and that enables
  // the excluded boxes again. Their ticks are not restored, so the operator has to set them anew.
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_ProgramIsp));  // clearing "Download ISP" clears "Do RDT"
  EXPECT_FALSE(f.parameterPage.CB_RDT.Checked());
  EXPECT_TRUE(f.parameterPage.CheckBox_EnableE2E.Enabled());
  EXPECT_FALSE(f.parameterPage.CheckBox_EnableE2E.Checked());
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_RDT));  // checking "Do RDT" checks "Download ISP" again
  EXPECT_TRUE(f.parameterPage.CB_ProgramIsp.Checked());

  // Enabled again (as the edit lock does) while "Do RDT" stays checked, the boxes refuse a tick.
  f.parameterPage.CheckBox_DoCopyCompare.SetEnabled(true);
  // The box is enabled, so the click itself succeeds; its handler then takes the tick back and
  // disables the box, and the controls it governs stay disabled.
  ASSERT_TRUE(Operator::Click(f.parameterPage.CheckBox_DoCopyCompare));
  EXPECT_FALSE(f.parameterPage.CheckBox_DoCopyCompare.Checked());
  EXPECT_FALSE(f.parameterPage.CheckBox_DoCopyCompare.Enabled());
  EXPECT_FALSE(f.parameterPage.TrackBar_CCRangeByMB.Enabled());
  f.parameterPage.CheckBox_KeepRDTResult.SetEnabled(true);
  ASSERT_TRUE(Operator::Click(f.parameterPage.CheckBox_KeepRDTResult));
  EXPECT_FALSE(f.parameterPage.CheckBox_KeepRDTResult.Checked());
  EXPECT_FALSE(f.parameterPage.CheckBox_KeepRDTResult.Enabled());
}

TEST_F(ParameterPageHandlersTest, WritePerformanceFollowsDoRdtWhenProgramTimeIsChecked) {
  SystemIniSetting.EnCheckProgTime = 1;
  test_support::MainWindowPages& f = Pages();
  // One tick passes through two handlers: CB_RDT ticks CheckBox_TestWritePerformance, whose own
  // handler stores the 1 in the record.
  f.parameterPage.CB_RDT.SetChecked(true);
  EXPECT_TRUE(f.parameterPage.CheckBox_TestWritePerformance.Checked());
  EXPECT_EQ(+MPParameter.TestWritePerformance, 1);
  EXPECT_TRUE(f.parameterPage.Label_MinSpeed.Visible());
  // Clearing does more than undo the tick: the write-performance box and its edit are hidden as
  // well.
  f.parameterPage.CB_RDT.SetChecked(false);
  EXPECT_FALSE(f.parameterPage.CheckBox_TestWritePerformance.Checked());
  EXPECT_FALSE(f.parameterPage.CheckBox_TestWritePerformance.Visible());
  EXPECT_FALSE(f.parameterPage.Edit_WritePerformanceRequire.Visible());
}

TEST_F(ParameterPageHandlersTest, CopyCompareRangeKinds) {
  test_support::MainWindowPages& f = Pages();
  // The range controls depend on this box too, so it has to be ticked before the choice of a kind
  // can enable anything.
  f.parameterPage.CheckBox_DoCopyCompare.SetChecked(true);
  f.parameterPage.RadioButton_CCRangeByMB.SetChecked(true);
  EXPECT_TRUE(f.parameterPage.TrackBar_CCRangeByMB.Enabled());
  EXPECT_FALSE(f.parameterPage.TrackBar_CCRangeByPercent.Enabled());
  EXPECT_FALSE(f.parameterPage.Label_CCRangeByPercent.Enabled());
  ASSERT_TRUE(Operator::Click(f.parameterPage.RadioButton_CCRangeByPercent));
  EXPECT_FALSE(f.parameterPage.RadioButton_CCRangeByMB.Checked());
  EXPECT_TRUE(f.parameterPage.TrackBar_CCRangeByPercent.Enabled());
  EXPECT_FALSE(f.parameterPage.TrackBar_CCRangeByMB.Enabled());
  ASSERT_TRUE(Operator::Slide(f.parameterPage.TrackBar_CCRangeByPercent, 5));
  // The number is padded to three characters, so 5 gets two leading spaces and the caption keeps
  // its width while the bar moves.
  EXPECT_EQ(f.parameterPage.Label_CCRangeByPercent.Caption(), "  5 %");
  f.parameterPage.TrackBar_CCRangeByMB.SetPosition(1000);
  EXPECT_EQ(f.parameterPage.Label_CCRangeByMB.Caption(), "1000 MB");
}

TEST_F(ParameterPageHandlersTest, FlashClockSetsBothPowerStateClocks) {
  test_support::MainWindowPages& f = Pages();
  // At clock 0 the result depends on the part: the (1V8) part gives position 2, while the other
  // parts, the unknown one included, give 1. Clocks 1 to 7 are tried with one part and give 9, 6,
  // 3, 2, 1, 1 and 0. Both PS0 lists must land on the same position.
  struct Case {
    const char* part;
    int clock;
    int ps0;
  } cases[] = {
      {"B16A_TLC_512Gb", 0, 1}, {"N18A_QLC", 0, 1}, {"Unknown part", 0, 1}, {"B16A_TLC_(1V8)", 0, 2},
      {"B16A_TLC_512Gb", 1, 9}, {"B16A_TLC_512Gb", 2, 6}, {"B16A_TLC_512Gb", 3, 3}, {"B16A_TLC_512Gb", 4, 2},
      {"B16A_TLC_512Gb", 5, 1}, {"B16A_TLC_512Gb", 6, 1}, {"B16A_TLC_512Gb", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.clock));
    // The flash list is cut down to the part of this case, so position 0 is that part and no
    // database entry is needed.
    f.flashSelection.CMB_FlashList.ClearItems();
    f.flashSelection.CMB_FlashList.AddItem(c.part);
    f.flashSelection.CMB_FlashList.SetItemIndex(0);
    // Starts on a clock other than the one to be chosen, 7 for clock 0 and 0 for the rest, so that
    // the choice is a real change.
    f.parameterPage.ComboBox_FlashClock.SetItemIndex(c.clock == 0 ? 7 : 0);
    // No case expects 10, so a list that the handler failed to set cannot pass by chance.
    f.parameterPage.ComboBox_PS0LDPCClock.SetItemIndex(10);
    ASSERT_TRUE(Operator::Choose(f.parameterPage.ComboBox_FlashClock, c.clock));
    EXPECT_EQ(f.parameterPage.ComboBox_PS0LDPCClock.ItemIndex(), c.ps0);
    EXPECT_EQ(f.parameterPage.ComboBox_PS0FlashClock.ItemIndex(), c.ps0);
  }
}

TEST_F(ParameterPageHandlersTest, KeyFiltersOfTheNumberEdits) {
  test_support::MainWindowPages& f = Pages();
  // The hexadecimal edits drop letters beyond F but differ in case: Edit_PciVID and Edit_NVMeSSVID
  // turn a into A, while Edit_IEEE and EDT_Guid keep letters as typed. The last two edits take
  // digits alone, so "9-8.7" loses both its sign and its point.
  struct Case {
    toolkit::Edit& edit;
    const char* typed;
    const char* entered;
  } cases[] = {
      {f.parameterPage.Edit_PciVID, "a1g", "A1"},
      {f.parameterPage.Edit_NVMeSSVID, "fF9z", "FF9"},
      {f.parameterPage.Edit_IEEE, "aG1f", "a1f"},
      {f.parameterPage.EDT_Guid, "x0Ab", "0Ab"},
      {f.parameterPage.Edit_SmartTemperatureValue, "1a2", "12"},
      {f.parameterPage.Edit_ManualCapacitySectors, "9-8.7", "987"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit.Name());
    // Enabled by hand, whatever the boxes and lists that govern these edits currently say.
    c.edit.SetEnabled(true);
    c.edit.Clear();
    ASSERT_TRUE(Operator::Type(c.edit, c.typed));
    EXPECT_EQ(c.edit.Text(), c.entered);
  }
  f.parameterPage.Edit_PciVID.Clear();
  ASSERT_TRUE(Operator::Type(f.parameterPage.Edit_PciVID, "AB"));
  // Key 8 is Backspace. It is not a hexadecimal digit, yet the filter has to let it through or
  // typed text could not be corrected.
  ASSERT_TRUE(Operator::PressKey(f.parameterPage.Edit_PciVID, 8));
  EXPECT_EQ(f.parameterPage.Edit_PciVID.Text(), "A");
}

TEST_F(ParameterPageHandlersTest, ListsTakeNoKeys) {
  test_support::MainWindowPages& f = Pages();
  int lists = 0;
  // Walks the window's components instead of a list of names, so a combo box added to the page
  // later is checked without a change here.
  for (toolkit::Component* component : Window().Components()) {
    auto* list = dynamic_cast<toolkit::ComboBox*>(component);
    if (list == nullptr) continue;
    bool onPage = false;
    // A list may sit inside nested containers, so its whole chain of parents is searched for the
    // page.
    for (toolkit::Control* c = list; c != nullptr; c = c->Parent())
      onPage = onPage || c == &f.parameterPage.TS_Parameter;
    if (!onPage && list != &f.configList.CMB_ConfigList) continue;
    ++lists;
    ASSERT_TRUE(list->OnKeyPress) << list->Name();
    char key = 'D';
    // The key is passed by reference, and a handler swallows it by setting it to 0.
    list->OnKeyPress(*list, key);
    EXPECT_EQ(key, 0) << list->Name();
  }
  // Guards against a walk that finds no lists, which would otherwise pass without having checked
  // anything.
  EXPECT_GT(lists, 20);
}

TEST_F(ParameterPageHandlersTest, ProgramKeysAndTheirWarning) {
  SystemIniSetting.ShowEfuseSecurity = 1;
  test_support::MainWindowPages& f = Pages();
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_ProgramEfuseKey));
  EXPECT_TRUE(f.parameterPage.CB_DownloadEfuseKey.Checked());
  // Programming the eFuse key needs its download, so the download box is ticked and then disabled
  // to keep the operator from clearing it.
  EXPECT_FALSE(f.parameterPage.CB_DownloadEfuseKey.Enabled());
  EXPECT_EQ(f.parameterPage.LB_WarningSecurityKeyProgram.Caption(), "Warning:eFuse Key program active");
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_ProgramProductionKey));
  EXPECT_EQ(f.parameterPage.LB_WarningSecurityKeyProgram.Caption(), "Warning:Production/eFuse Key program active");
  ASSERT_TRUE(Operator::Click(f.parameterPage.CB_ProgramEfuseKey));
  // Clearing the program box releases the download box but leaves its tick, which is now the
  // operator's to remove.
  EXPECT_TRUE(f.parameterPage.CB_DownloadEfuseKey.Enabled());
  EXPECT_TRUE(f.parameterPage.CB_DownloadEfuseKey.Checked());
  EXPECT_EQ(f.parameterPage.LB_WarningSecurityKeyProgram.Caption(), "Warning:Production Key program active");
  f.parameterPage.CB_ProgramProductionKey.Hide();  // a hidden box does not count
  // Hiding the box is no click, so the warning has to be refreshed explicitly. The box is still
  // ticked; being hidden is what takes it out of the caption.
  Pages().parameterPage.UpdateSecurityKeyWarning();
  EXPECT_EQ(f.parameterPage.LB_WarningSecurityKeyProgram.Caption(), "");
}

TEST_F(ParameterPageHandlersTest, KeyProgramWarningBlinksOneColourPhasePerCycle) {
  SystemIniSetting.ShowEfuseSecurity = 1;
  test_support::MainWindowPages& f = Pages();
  // With the timer stopped, the count moves just through the direct OnTimer calls below and each
  // row sees one tick.
  f.parameterPage.TM_WarningTimer.SetEnabled(false);
  f.parameterPage.CB_ProgramProductionKey.SetChecked(true);
  auto& label = f.parameterPage.LB_WarningSecurityKeyProgram;
  // The rows fit 15 counts per colour and 45 per cycle. Colour and cycle come from the count
  // before the tick, visibility from the count after it. For 61: 61 - 45 = 16 lies in the second
  // fifteen, so the colour is maroon; cycle 1 blinks maroon, and the new count 62 is even, so the
  // label is hidden.
  struct Tick {
    int32_t count;  // before the tick
    toolkit::Color colour;
    bool visible;
  } ticks[] = {
      {0, toolkit::colors::Red, true},      // cycle 0 blinks red: count 1 is odd
      {1, toolkit::colors::Red, false},     // count 2
      {15, toolkit::colors::Maroon, true},  // maroon is steady in cycle 0
      {16, toolkit::colors::Maroon, true},
      {30, toolkit::colors::Purple, true},
      {45, toolkit::colors::Red, true},     // cycle 1: red steady
      {46, toolkit::colors::Red, true},
      {59, toolkit::colors::Red, true},
      {60, toolkit::colors::Maroon, true},  // cycle 1 blinks maroon: count 61 is odd
      {61, toolkit::colors::Maroon, false},
      {120, toolkit::colors::Purple, true},  // cycle 2 blinks purple
      {121, toolkit::colors::Purple, false},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.count);
    WarningBlinkCount = t.count;
    f.parameterPage.TM_WarningTimer.OnTimer(f.parameterPage.TM_WarningTimer);
    EXPECT_EQ(WarningBlinkCount, t.count + 1);
    EXPECT_EQ(label.FontColor(), t.colour);
    EXPECT_EQ(label.Visible(), t.visible);
  }
  // With no key program box ticked, a tick of the timer hides the label whatever phase the count
  // is in.
  f.parameterPage.CB_ProgramProductionKey.SetChecked(false);
  f.parameterPage.TM_WarningTimer.OnTimer(f.parameterPage.TM_WarningTimer);
  EXPECT_FALSE(label.Visible());
  // While the same-grade warning shows, the tick does nothing, the count included.
  f.parameterPage.Label_DoNotCheckB1xMix.Show();
  // A count other than 0, so that both an increment and a reset would be noticed.
  WarningBlinkCount = 7;
  f.parameterPage.TM_WarningTimer.OnTimer(f.parameterPage.TM_WarningTimer);
  EXPECT_EQ(WarningBlinkCount, 7);
  WarningBlinkCount = 0;
}

TEST_F(ParameterPageHandlersTest, RxMpispAloneKeepsTheFixturePoweredInTheHalvardMode) {
  test_support::MainWindowPages& f = Pages();
  f.parameterPage.CheckBox_DownloadRXMPISP.Show();
  // The handler writes the flag in the Halvard mode without ShowDoNotPowerOff, and the value is 1
  // only when pretest and ISP are both off. The first three rows start from the opposite value, so
  // a handler that wrote nothing would fail. The last two repeat the first with one option
  // changed, and the flag must stay 0.
  struct Case {
    int32_t halvard;
    int32_t showDoNotPowerOff;
    bool pretest;
    bool isp;
    uint8_t before;
    uint8_t after;
  } cases[] = {
      {1, 0, false, false, 0, 1}, {1, 0, true, false, 1, 0}, {1, 0, false, true, 1, 0},
      {0, 0, false, false, 0, 0}, {1, 1, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Packs the case into one number for the failure message: Halvard with pretest gives 102, and
    // Halvard with ShowDoNotPowerOff gives 110.
    SCOPED_TRACE(c.halvard * 100 + c.showDoNotPowerOff * 10 + c.pretest * 2 + c.isp);
    SystemIniSetting.Halvard = c.halvard;
    SystemIniSetting.ShowDoNotPowerOff = c.showDoNotPowerOff;
    f.parameterPage.CB_DoPretest.SetChecked(c.pretest);
    f.parameterPage.CB_ProgramIsp.SetChecked(c.isp);
    // Set after the two boxes, so that nothing their handlers do can replace the starting value.
    DoNotPowerOff = c.before;
    // Cleared first, so that the tick on the next line is a change in every round; otherwise the
    // box would still be ticked from the round before.
    f.parameterPage.CheckBox_DownloadRXMPISP.SetChecked(false);
    f.parameterPage.CheckBox_DownloadRXMPISP.SetChecked(true);
    // The unary plus promotes the uint8_t to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(+DoNotPowerOff, +c.after);
  }
  DoNotPowerOff = 0;
}

}  // namespace
