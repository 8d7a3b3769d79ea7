// The station options applied to the main window once its libraries are bound: the controls
// each option shows or hides (station/ShownByOptions.h), the run-mode check boxes, the cut-off
// defaults, the TCP fields, the outside configuration, the pages; and the six check boxes that
// keep one option each.

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "config/ConfigList.h"
#include "config/SystemIni.h"
#include "station/ShownByOptions.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {

constexpr int kOneButtonTop = 570;

// The cut-off of a run that waits for its workers, in seconds: the layout's default when
// unset, and a floor below which a value is raised. The comparison is signed.
void ApplyCutOffDefault(int32_t& seconds, int32_t whenUnset, int32_t floor, int32_t raisedTo) {
  // Zero means unset and is tested first, so it never counts as below the floor. With 60, 30 and
  // 40 passed in, 0 becomes 60, 20 becomes 40 and 30 stays 30; a negative value is also raised to
  // 40.
  if (seconds == 0) {
    seconds = whenUnset;
  } else if (seconds < floor) {
    seconds = raisedTo;
  }
}

// One of the three exclusive run modes: its field and key follow its box; once set, the other
// two boxes are unticked, and their own handlers clear their modes.
void KeepRunMode(toolkit::CheckBox& box, int32_t& field, std::string_view section, std::string_view key,
                 toolkit::CheckBox& other, toolkit::CheckBox& last) {
  field = box.Checked() ? 1 : 0;
  WriteSystemIniFlag(section, key, field != 0);
  // A box that was unticked stops here after storing its 0. This keeps the handlers of the two
  // boxes unticked below from unticking others in their turn.
  if (field != 1) return;
  other.SetChecked(false);
  last.SetChecked(false);
}

}  // namespace

void TMainForm::ShowControls(bool shown, std::initializer_list<const char*> names) {
  for (const char* name : names) Find<toolkit::Control>(name).SetVisible(shown);
}

// Applies the table of shown controls first and the special cases after it, so a control named in
// both ends up as the later step says. It also changes the options themselves: a mode whose check
// box is hidden is set to 0, so that it cannot stay on where the operator does not see it.
void TMainForm::DependSystemIniToUpdateUIorOption() {
  __SYSTEM_INI& options = SystemIniSetting;
  for (const ShownByOption& row : ControlsShownByOptions()) {
    // One nonzero option is enough to show the row's controls; if all are 0, the controls are
    // hidden.
    const bool shown = std::ranges::any_of(row.Options, [&options](auto option) { return options.*option != 0; });
    for (const std::string_view name : row.Controls) Find<toolkit::Control>(name).SetVisible(shown);
  }
  // The options that do more than show their controls, in the order they are applied.
  if (options.ShowTesterDebug != 0) {
    SetClientWidth(kDebugClientWidth);
    GroupBox_TesterDebugSection.Show();
  }
  CB_EnableLog.SetChecked(options.SaveLogFile != 0);
  if (options.ShowOneSlotTesterDebug != 0) {
    SetClientWidth(kDebugClientWidth);
    GroupBox_OneSlot447Tester.Show();
  }
  if (options.ReadRDTThenPowerOff != 0) CheckBox_RDTResultSaveAll.Hide();
  if (options.ENABLECLEARSMARTFEATURE != 0 || options.ENABLECLEARSMARTTOOL != 0) {
    CheckBox_ClearSmart.Show();
    CheckBox_ClearSmart.SetChecked(options.DoClearSmart != 0);
  } else {
    CheckBox_ClearSmart.Hide();
    // Clears the option in memory only; no key is written by this line.
    options.DoClearSmart = 0;
  }
  ShowControls(options.EnProductionMode == 0, {"CB_ChkRDTMode"});
  // Either option selects the one-button layout, which takes the place of the separate show, save
  // and power controls and has a shorter default cut-off.
  if (options.ShowOneButtonShowRDTResult != 0 || options.WendmarkMPMode != 0) {
    Button_OneButtonRDTResult.Show();
    Button_OneButtonRDTResult.SetTop(kOneButtonTop);
    GroupBox_PCIeTesterPowerRDTPage.Hide();
    CheckBox_RDTResultSaveAll.Hide();
    Button_SaveRDTResult.Hide();
    Button_ShowRDTResult.Hide();
    ApplyCutOffDefault(options.ForceCutOffTimeOut, 60, 30, 40);
  } else {
    Button_OneButtonRDTResult.Hide();
    // Here 0 becomes 160, 39 becomes 40, and 40 or more is kept.
    ApplyCutOffDefault(options.ForceCutOffTimeOut, 160, 40, 40);
  }
  if (options.EnCheckProgTime != 0) {
    parameterPage.CheckBox_TestWritePerformance.SetChecked(false);
    // Called outright, so the handler's work is done even if the box was unticked already.
    parameterPage.CheckBox_TestWritePerformanceClick(parameterPage.CheckBox_TestWritePerformance);
  }
  if (options.ShowUseInboxDriver != 0) {
    CheckBox_SupportInboxDiver.Show();
    CheckBox_SupportInboxDiver.SetChecked(options.UseInboxDriver != 0);
    // The handler stores the choice, runs the scan button's handler and writes the key, so
    // applying the options can already start a scan.
    CheckBox_SupportInboxDiverClick(CheckBox_SupportInboxDiver);
  } else {
    CheckBox_SupportInboxDiver.Hide();
    options.UseInboxDriver = 0;
  }
  ShowControls(options.Fw2Firmware == 0 && options.Show4KChunk != 0, {"CheckBox_Enable4KChunk"});
  // Unless both options are set, the spare-ratio controls keep the visibility they had from the
  // steps before.
  if (options.Halvard != 0 && options.Brevik != 0) {
    ShowControls(options.ShowSpareRatio != 0, {"Label_SpareRatio", "ComboBox_SpareRatio"});
  }
  if (options.Halvard != 0) {
    ShowControls(true, {"CheckBox_DownloadRXMPISP", "CheckBox_WatchDog", "CheckBox_BackgroundGC", "CheckBox_CacheRead",
                        "CheckBox_CacheProgram", "CheckBox_ReadScrub"});
    if (options.Brevik != 0) {
      // Only the caption changes; whether the box is visible was decided above by Fw2Firmware and
      // Show4KChunk.
      Find<toolkit::CheckBox>("CheckBox_Enable4KChunk").SetCaption("Enable Raid");
    } else {
      ShowControls(true, {"Label_ASIC_Level_SD", "ComboBox_ASIC_Level_SD"});
    }
  }
  if (options.ENABLENETCONNECT != 0) tcpLink.TCPIPInit();
  if (options.ShowEraseSystemBlock != 0) {
    CheckBox_EraseSysBlock.Show();
    CheckBox_EraseSysBlock.SetChecked(options.DoEraseSysBlock != 0);
  } else {
    CheckBox_EraseSysBlock.Hide();
    options.DoEraseSysBlock = 0;
  }
  if (options.ShowOnlyCheckB1xMix != 0) {
    CheckBox_OnlyCheckIfSameGrade.Show();
    CheckBox_OnlyCheckIfSameGrade.SetChecked(options.OnlyCheckB1xSameGrade != 0);
    // The label is shown only while CheckB1xMix is 0; the other branch leaves it as it was.
    ShowControls(options.CheckB1xMix == 0, {"Label_DoNotCheckB1xMix"});
  } else {
    CheckBox_OnlyCheckIfSameGrade.Hide();
    options.OnlyCheckB1xSameGrade = 0;
  }
  // Comes last and copies only when the option is set. The list is loaded again only if the copy
  // returned 1; otherwise it stays as it was.
  if (options.IsLoadConfigFrom != 0 && CopyConfigFromPath(ReadOnlyCopy::Replace) == 1) configList.LoadConfigList();
}

// The clear-SMART set-up runs last, so the tabs and controls it hides stay hidden whatever the
// steps before it did.
void TMainForm::InitPageShowOrHideOption() {
  TS_LightSwitch.SetTabVisible(SystemIniSetting.UseLightSwitchPage != 0);
  if (SystemIniSetting.KMBMPMode != 0) {
    operatorPage.KMBMPModePageInit();
  } else {
    TS_OrvelKMB.SetTabVisible(false);
  }
  if (SystemIniSetting.ENABLECLEARSMARTTOOL != 0) ClearSmartToolInit();
}

void TMainForm::ClearSmartToolInit() {
  for (const char* name : {"TS_Parameter", "TS_RDT", "TS_IDTable"}) Find<toolkit::TabSheet>(name).SetTabVisible(false);
  Label_ConfigList.Hide();
  configList.CMB_ConfigList.Hide();
  CB_EnableLog.Hide();
  Edit_InitialCardTime.Hide();
  CheckBox_ClearSmart.Show();
  // The box ends up ticked and disabled: the operator sees the mode but cannot switch it off by
  // clicking.
  CheckBox_ClearSmart.SetEnabled(false);
  CheckBox_ClearSmart.SetChecked(true);
  // Handles the messages that are waiting, so other handlers of the window may run before this
  // call returns.
  toolkit::Application::Instance().ProcessMessages();
}

void TMainForm::InitClearSmartCaption() { CheckBox_ClearSmart.SetCaption("Clear Smart &&\r\nUnformat"); }

void TMainForm::CB_EnableLogClick(toolkit::Component&) {
  SystemIniSetting.SaveLogFile = CB_EnableLog.Checked() ? 1 : 0;
  WriteSystemIniFlag(kSystemIniOption, "SaveLogFile", SystemIniSetting.SaveLogFile != 0);
}

void TMainForm::CB_DoNotPowerOffClick(toolkit::Component&) {
  // This choice is kept in DoNotPowerOff and not in SystemIniSetting, so code that needs it has to
  // read it there.
  DoNotPowerOff = CB_DoNotPowerOff.Checked() ? 1 : 0;
  WriteSystemIniFlag(kSystemIniFunction, "DoNotPowerOff", DoNotPowerOff != 0);
}

void TMainForm::CheckBox_ClearSmartClick(toolkit::Component&) {
  // This key belongs to the option section, while the keys of the other two run modes are in the
  // function section.
  KeepRunMode(CheckBox_ClearSmart, SystemIniSetting.DoClearSmart, kSystemIniOption, "DoClearSmart",
              CheckBox_EraseSysBlock, CheckBox_OnlyCheckIfSameGrade);
}

void TMainForm::CheckBox_EraseSysBlockClick(toolkit::Component&) {
  KeepRunMode(CheckBox_EraseSysBlock, SystemIniSetting.DoEraseSysBlock, kSystemIniFunction, "DoEraseSysBlock",
              CheckBox_ClearSmart, CheckBox_OnlyCheckIfSameGrade);
}

void TMainForm::CheckBox_OnlyCheckIfSameGradeClick(toolkit::Component&) {
  // Each of the three handlers passes its own box first and the other two after it. A further
  // exclusive mode would have to be added to all of them and to KeepRunMode.
  KeepRunMode(CheckBox_OnlyCheckIfSameGrade, SystemIniSetting.OnlyCheckB1xSameGrade, kSystemIniFunction,
              "OnlyCheckB1xSameGrade", CheckBox_ClearSmart, CheckBox_EraseSysBlock);
}

void TMainForm::CheckBox_SupportInboxDiverClick(toolkit::Component&) {
  SystemIniSetting.UseInboxDriver = CheckBox_SupportInboxDiver.Checked() ? 1 : 0;
  // The field is set before the scan, so a scan that reads it finds the new choice; the key is
  // written only afterwards.
  stationScan.BTN_InitSystemHddClick(stationScan.SBT_ScanDevice);
  WriteSystemIniFlag(kSystemIniFunction, "UseInboxDriver", SystemIniSetting.UseInboxDriver != 0);
}
