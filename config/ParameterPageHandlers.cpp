// The parameter page's handlers: boxes that exclude or imply each other, controls that a box
// governs, key filters of the number edits, and the blinking key-program warning. A control
// that a box governs is enabled exactly when the box is ticked and itself enabled, so running a
// handler again never enables what the edit lock disabled.

#include <initializer_list>
#include <string>
#include <utility>

#include "config/ConfigFile.h"
#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/FlashType.h"
#include "device/TextHelpers.h"
#include "platform/Format.h"
#include "toolkit/Application.h"
#include "station/TMainForm.h"

int32_t WarningBlinkCount = 0;

namespace {

bool OnPage(const toolkit::Control& control, const toolkit::TabSheet& page) {
  for (const toolkit::Control* c = &control; c != nullptr; c = c->Parent()) {
    if (c == &page) return true;
  }
  return false;
}

// The flash families whose default clock is 325 MHz.
bool FastDefaultClock(int flashType) { return flashType == 0 || flashType == 1 || flashType == 10 || flashType == 13; }

// The PS0 clock position for each position of the flash clock list.
int Ps0ClockPosition(int flashClock, int flashType) {
  switch (flashClock) {
    case 0: return FastDefaultClock(flashType) ? 1 : 2;  // "325 Mhz" or "266 Mhz"
    case 1: return 9;                                     // "40 Mhz"
    case 2: return 6;                                     // "100 Mhz"
    case 3: return 3;                                     // "200 Mhz"
    case 4: return 2;                                     // "266 Mhz"
    case 5:
    case 6: return 1;  // "325 Mhz"
    case 7: return 0;  // "400 Mhz"
    default: return -1;
  }
}

}  // namespace

void TMainForm::CB_ProgramIspClick(toolkit::Component&) {
  if (!CB_ProgramIsp.Checked()) CB_RDT.SetChecked(false);
}

void TMainForm::CB_RDTClick(toolkit::Component& Sender) {
  const bool rdt = CB_RDT.Checked();
  if (rdt) {
    CB_ProgramIsp.SetChecked(true);
    for (toolkit::CheckBox* box : {&CheckBox_EnableE2E, &CheckBox_DoCopyCompare, &CheckBox_KeepRDTResult}) {
      box->SetChecked(false);
      box->SetEnabled(false);
    }
  } else {
    EnableAll({&CheckBox_EnableE2E, &CheckBox_DoCopyCompare, &CheckBox_KeepRDTResult}, true);
  }
  if (SystemIniSetting.EnCheckProgTime != 0) {
    CheckBox_TestWritePerformance.SetChecked(rdt);
    CheckBox_TestWritePerformanceClick(Sender);
    for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
             &CheckBox_TestWritePerformance, &Label_MinSpeed, &Edit_WritePerformanceRequire, &Label_MBPerSecond}) {
      control->SetVisible(rdt);
    }
  }
  Button_RDTSet.SetEnabled(TickedAndEnabled(CB_RDT));
}

void TMainForm::CB_DownloadSPIClick(toolkit::Component&) {
  const bool spiOnly = CB_DownloadSPI.Checked();
  CB_DoPretest.SetChecked(!spiOnly);
  CB_ProgramIsp.SetChecked(!spiOnly);
}

void TMainForm::CB_ChCeMapClick(toolkit::Component&) {
  const bool enabled = TickedAndEnabled(CB_ChCeMap);
  for (int i = 0; i < 4; ++i) {
    Find<toolkit::CheckBox>("CB_CH%d", i).SetEnabled(enabled);
    Find<toolkit::CheckBox>("CB_CE%d", i).SetEnabled(enabled);
  }
}

void TMainForm::CB_InternalIntvClick(toolkit::Component&) {
  ComboBox_InternalIntv.SetEnabled(TickedAndEnabled(CB_InternalIntv));
}

void TMainForm::CB_ExternalIntvClick(toolkit::Component&) {
  ComboBox_ExternalIntv.SetEnabled(TickedAndEnabled(CB_ExternalIntv));
}

void TMainForm::CB_ManualDrivingClick(toolkit::Component&) {
  Button_SetManualDriving.SetEnabled(TickedAndEnabled(CB_ManualDriving));
}

void TMainForm::CB_EnFWAuthenticationClick(toolkit::Component&) {
  Button_FWAuthentication.SetEnabled(TickedAndEnabled(CB_EnFWAuthentication));
}

void TMainForm::CheckBox_ModifyVDTClick(toolkit::Component&) {
  Button_SetVDT.SetEnabled(TickedAndEnabled(CheckBox_ModifyVDT));
}

void TMainForm::CheckBox_TestWritePerformanceClick(toolkit::Component&) {
  const bool test = CheckBox_TestWritePerformance.Checked();
  MPParameter.TestWritePerformance = test ? 1 : 0;
  Edit_WritePerformanceRequire.SetEnabled(test);
  Edit_WritePerformanceRequire.SetBackColor(test ? toolkit::colors::HighlightText : toolkit::colors::Menu);
}

void TMainForm::CheckBox_DoCopyCompareClick(toolkit::Component&) {
  if (CB_RDT.Checked()) {
    CheckBox_DoCopyCompare.SetChecked(false);
    CheckBox_DoCopyCompare.SetEnabled(false);
  }
  EnableAll({&CheckBox_CCCleanCopyCompare, &ComboBox_CCPattern, &Label_CCPattern, &RadioButton_CCRangeByMB,
             &RadioButton_CCRangeByPercent, &TrackBar_CCRangeByMB, &TrackBar_CCRangeByPercent, &Label_CCRangeByMB},
            TickedAndEnabled(CheckBox_DoCopyCompare));
  toolkit::Application::Instance().ProcessMessages();
}

// One range kind of the copy compare: its track bar and label enabled, the other kind's disabled.
void TMainForm::SelectCopyCompareRange(toolkit::RadioButton& chosen, toolkit::RadioButton& other) {
  if (!chosen.Checked()) return;
  other.SetChecked(false);
  const bool byPercent = &chosen == &RadioButton_CCRangeByPercent;
  EnableAll({&TrackBar_CCRangeByMB, &Label_CCRangeByMB}, !byPercent);
  EnableAll({&TrackBar_CCRangeByPercent, &Label_CCRangeByPercent}, byPercent);
  toolkit::Application::Instance().ProcessMessages();
}

void TMainForm::RadioButton_CCRangeByPercentClick(toolkit::Component&) {
  SelectCopyCompareRange(RadioButton_CCRangeByPercent, RadioButton_CCRangeByMB);
}

void TMainForm::RadioButton_CCRangeByMBClick(toolkit::Component&) {
  SelectCopyCompareRange(RadioButton_CCRangeByMB, RadioButton_CCRangeByPercent);
}

void TMainForm::TrackBar_CCRangeByPercentChange(toolkit::Component&) {
  Label_CCRangeByPercent.SetCaption(platform::Format("%3d %%", TrackBar_CCRangeByPercent.Position()));
}

void TMainForm::TrackBar_CCRangeByMBChange(toolkit::Component&) {
  Label_CCRangeByMB.SetCaption(platform::Format("%d MB", TrackBar_CCRangeByMB.Position()));
}

void TMainForm::ComboBox_FlashClockChange(toolkit::Component&) {
  const int position = Ps0ClockPosition(ComboBox_FlashClock.ItemIndex(), GetFlashType(CMB_FlashList.Text()));
  if (position < 0) return;
  ComboBox_PS0LDPCClock.SetItemIndex(position);
  ComboBox_PS0FlashClock.SetItemIndex(position);
}

void TMainForm::CheckBox_ModifyISPCIDClick(toolkit::Component&) {
  const __SYSTEM_INI& options = SystemIniSetting;
  const bool modify = TickedAndEnabled(CheckBox_ModifyISPCID);
  EnableAll({&ComboBox_PCIeSpeed,      &ComboBox_PCIeLane,           &Label_PCIeSpeed,     &Edit_IEEE,
             &Label_IEEE,              &Label_IEEE_Length,           &Edit_EUI64,          &Label_EUI64,
             &Label_EUI64_Length,      &EDT_Guid,                    &LB_Guid,             &LB_GuidLen,
             &CB_EnThermalThrottle,    &CB_OutputUART,               &ComboBox_ASPMSupport, &Label_ASPMSupport,
             &CB_ASPM_L11Support,      &CB_ASPM_L12Support,          &Edit_PciVID,         &Label_PCI_VID,
             &Edit_PciDID,             &Label_PCI_DID,               &Edit_PciSSVID,       &Label_PCI_SSVID,
             &Edit_PciSSID,            &Label_PCI_SSID,              &CheckBox_PreCR,      &ComboBox_PS0SysClock,
             &Label_PS0SysClock,       &ComboBox_PS0LDPCClock,       &Label_PS0LDPCClock,  &ComboBox_PS0FlashClock,
             &Label_PS0FlashClock,     &Label_SmartTemperature,      &Label_SmartTemperatureRange,
             &ComboBox_MT1,            &Label_MT1,                   &ComboBox_MT2,        &Label_MT2,
             &ComboBox_MT3,            &Label_MT3},
            modify);
  EnableAll({&ComboBox_NPSS, &Label_NPSS}, modify && options.EnModifyNPSS != 0);
  EnableAll({&CheckBox_DisableHMB, &CheckBox_EnableNameSpace, &Edit_NVMeVID, &Label_NVMe_VID, &Edit_NVMeSSVID,
             &Label_NVMe_SSVID, &CheckBox_ClockPowerManagement, &ComboBox_SmartTemperature},
            modify);
  if (options.Halvard != 0) {
    EnableAll({&CheckBox_WatchDog, &CheckBox_BackgroundGC, &CheckBox_CacheRead, &CheckBox_CacheProgram,
               &CheckBox_ReadScrub, &ComboBox_ASIC_Level_SD, &Label_ASIC_Level_SD},
              modify);
  }
  if (options.ShowSecurity != 0) EnableAll({&ComboBox_OEMSecurity, &Label_OEMSecurity}, modify);
  if (options.ShowSupportRPMB != 0) CheckBox_SupportRPMB.SetEnabled(modify);
  EnableShownOptionBoxes(modify);
  EnableAll({&LB_FixModeEraseCntTH, &EDT_FixModeEraseCntTH}, modify);
}

void TMainForm::EnableShownOptionBoxes(bool enabled) {
  const __SYSTEM_INI& options = SystemIniSetting;
  const std::pair<toolkit::Control*, int32_t> optional[] = {
      {&CB_EnableAPSTA, options.ShowEnableAPSTA},       {&CB_SupportATAPassThrough, options.ShowATAPassThrough},
      {&CB_IrstCmdEnable, options.ShowIrstPassthrough}, {&CB_WriteProtect, options.ShowEnableWriteProtect},
      {&CB_BdbScan, options.ShowEnableBdgScan},         {&CB_BypassExtPwrDn, options.ShowBypassExtPwrDn}};
  for (const auto& [control, shown] : optional) {
    if (shown != 0) control->SetEnabled(enabled);
  }
}

void TMainForm::CheckBox_DownloadRXMPISPClick(toolkit::Component&) {
  if (SystemIniSetting.Halvard == 0 || SystemIniSetting.ShowDoNotPowerOff != 0) return;
  // A download of the RX MPISP alone leaves the fixture powered for the next step.
  const bool alone = CheckBox_DownloadRXMPISP.Checked() && !CB_DoPretest.Checked() && !CB_ProgramIsp.Checked();
  DoNotPowerOff = alone ? 1 : 0;
}

// The box changes nothing on a click; its mouse-up handler keeps it cleared while Do RDT is.
void TMainForm::CheckBox_KeepRDTResultClick(toolkit::Component&) {}

void TMainForm::CheckBox_KeepRDTResultMouseUp(toolkit::Component&) {
  if (!CB_RDT.Checked()) return;
  CheckBox_KeepRDTResult.SetChecked(false);
  CheckBox_KeepRDTResult.SetEnabled(false);
}

void TMainForm::ComboBox_SmartTemperatureChange(toolkit::Component&) {
  if (!ComboBox_SmartTemperature.Enabled()) return;
  Edit_SmartTemperatureValue.SetEnabled(ComboBox_SmartTemperature.ItemIndex() == 1);  // "Fix"
}

void TMainForm::Edit_SmartTemperatureValueKeyPress(toolkit::Component&, char& Key) { Key = FilterDecimalKey(Key); }
void TMainForm::Edit_ManualCapacitySectorsKeyPress(toolkit::Component&, char& Key) { Key = FilterDecimalKey(Key); }
void TMainForm::Edit_IEEEKeyPress(toolkit::Component&, char& Key) { Key = FilterHexKey(Key); }
void TMainForm::Edit_EUI64KeyPress(toolkit::Component&, char& Key) { Key = FilterHexKey(Key); }

// PCI and NVMe ids: upper-case hexadecimal digits; lower-case letters are raised.
void TMainForm::Edit_PciVIDKeyPress(toolkit::Component&, char& Key) {
  if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 'a' + 'A');
  const bool passes = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || Key == 8;
  if (!passes) Key = 0;
}

// Lists change only by mouse: every key is swallowed.
void TMainForm::ComboBox_SNLengthKeyPress(toolkit::Component&, char& Key) { Key = 0; }

void TMainForm::ComboBox_OEMSecurityChange(toolkit::Component&) {
  BTN_SetPSID.SetEnabled(ComboBox_OEMSecurity.ItemIndex() > 0);
}

void TMainForm::CB_SlcNsPercentageMouseUp(toolkit::Component&) {
  CMB_SlcNsPercentage.SetEnabled(CB_SlcNsPercentage.Checked());
}

void TMainForm::CB_ProgramEfuseKeyMouseUp(toolkit::Component&) {
  if (CB_ProgramEfuseKey.Checked()) {
    CB_DownloadEfuseKey.SetChecked(true);
    CB_DownloadEfuseKey.SetEnabled(false);
  } else {
    CB_DownloadEfuseKey.SetEnabled(true);
  }
  UpdateSecurityKeyWarning();
}

void TMainForm::CB_ProgramProductionKeyMouseUp(toolkit::Component&) { UpdateSecurityKeyWarning(); }

void UpdateSecurityKeyWarning() {
  const TMainForm& form = *MainForm;
  const bool production = form.CB_ProgramProductionKey.Checked() && form.CB_ProgramProductionKey.Visible();
  const bool efuse = form.CB_ProgramEfuseKey.Checked() && form.CB_ProgramEfuseKey.Visible();
  const char* caption = production && efuse ? "Warning:Production/eFuse Key program active"
                        : production        ? "Warning:Production Key program active"
                        : efuse             ? "Warning:eFuse Key program active"
                                            : "";
  form.LB_WarningSecurityKeyProgram.SetCaption(caption);
}

// Each 45 ticks form a cycle of three colour phases of 15 ticks; in each cycle one phase blinks
// (the label shows on odd counts), and the blinking phase moves on by one from cycle to cycle.
void TMainForm::TM_WarningTimerTimer(toolkit::Component&) {
  const int32_t count = WarningBlinkCount;
  const int32_t colourPhase = (count % 45) / 15;
  const int32_t blinkPhase = (count / 45) % 3;
  if (Label_DoNotCheckB1xMix.Visible()) return;
  WarningBlinkCount = count + 1;
  static constexpr toolkit::Color kColours[] = {toolkit::colors::Red, toolkit::colors::Maroon, toolkit::colors::Purple};
  LB_WarningSecurityKeyProgram.SetFontColor(kColours[colourPhase]);
  const bool active = SystemIniSetting.ShowEfuseSecurity != 0 &&
                      (CB_ProgramEfuseKey.Checked() || CB_ProgramProductionKey.Checked());
  if (!active) {
    LB_WarningSecurityKeyProgram.Hide();
  } else if (colourPhase == blinkPhase) {
    LB_WarningSecurityKeyProgram.SetVisible(WarningBlinkCount % 2 != 0);
  } else {
    LB_WarningSecurityKeyProgram.Show();
  }
}

void TMainForm::BindParameterPageEvents() {
  using Handler = void (TMainForm::*)(toolkit::Component&);
  using KeyHandler = void (TMainForm::*)(toolkit::Component&, char&);
  auto run = [this](Handler handler) {
    return [this, handler](toolkit::Component& sender) { (this->*handler)(sender); };
  };
  auto key = [this](KeyHandler handler) {
    return [this, handler](toolkit::Component& sender, char& typed) { (this->*handler)(sender, typed); };
  };
  auto mouseUp = [this](Handler handler) {
    return [this, handler](toolkit::Component& sender, toolkit::MouseButton, toolkit::ShiftState, int, int) {
      (this->*handler)(sender);
    };
  };

  CB_ProgramIsp.OnClick = run(&TMainForm::CB_ProgramIspClick);
  CB_RDT.OnClick = run(&TMainForm::CB_RDTClick);
  CB_DownloadSPI.OnClick = run(&TMainForm::CB_DownloadSPIClick);
  CB_ChCeMap.OnClick = run(&TMainForm::CB_ChCeMapClick);
  CB_InternalIntv.OnClick = run(&TMainForm::CB_InternalIntvClick);
  CB_ExternalIntv.OnClick = run(&TMainForm::CB_ExternalIntvClick);
  CB_ManualDriving.OnClick = run(&TMainForm::CB_ManualDrivingClick);
  CB_EnFWAuthentication.OnClick = run(&TMainForm::CB_EnFWAuthenticationClick);
  CheckBox_ModifyVDT.OnClick = run(&TMainForm::CheckBox_ModifyVDTClick);
  CheckBox_TestWritePerformance.OnClick = run(&TMainForm::CheckBox_TestWritePerformanceClick);
  CheckBox_DoCopyCompare.OnClick = run(&TMainForm::CheckBox_DoCopyCompareClick);
  RadioButton_CCRangeByPercent.OnClick = run(&TMainForm::RadioButton_CCRangeByPercentClick);
  RadioButton_CCRangeByMB.OnClick = run(&TMainForm::RadioButton_CCRangeByMBClick);
  TrackBar_CCRangeByPercent.OnChange = run(&TMainForm::TrackBar_CCRangeByPercentChange);
  TrackBar_CCRangeByMB.OnChange = run(&TMainForm::TrackBar_CCRangeByMBChange);
  ComboBox_FlashClock.OnChange = run(&TMainForm::ComboBox_FlashClockChange);
  ComboBox_CapacityMethod.OnChange = run(&TMainForm::ComboBox_CapacityMethodChange);
  CheckBox_ModifyISPCID.OnClick = run(&TMainForm::CheckBox_ModifyISPCIDClick);
  CheckBox_DownloadRXMPISP.OnClick = run(&TMainForm::CheckBox_DownloadRXMPISPClick);
  CheckBox_KeepRDTResult.OnClick = run(&TMainForm::CheckBox_KeepRDTResultClick);
  CheckBox_KeepRDTResult.OnMouseUp = mouseUp(&TMainForm::CheckBox_KeepRDTResultMouseUp);
  ComboBox_SmartTemperature.OnChange = run(&TMainForm::ComboBox_SmartTemperatureChange);
  ComboBox_OEMSecurity.OnChange = run(&TMainForm::ComboBox_OEMSecurityChange);
  CB_SlcNsPercentage.OnMouseUp = mouseUp(&TMainForm::CB_SlcNsPercentageMouseUp);
  CB_ProgramEfuseKey.OnMouseUp = mouseUp(&TMainForm::CB_ProgramEfuseKeyMouseUp);
  CB_ProgramProductionKey.OnMouseUp = mouseUp(&TMainForm::CB_ProgramProductionKeyMouseUp);
  TM_WarningTimer.OnTimer = run(&TMainForm::TM_WarningTimerTimer);

  Edit_SmartTemperatureValue.OnKeyPress = key(&TMainForm::Edit_SmartTemperatureValueKeyPress);
  Edit_ManualCapacitySectors.OnKeyPress = key(&TMainForm::Edit_ManualCapacitySectorsKeyPress);
  Edit_IEEE.OnKeyPress = key(&TMainForm::Edit_IEEEKeyPress);
  Edit_EUI64.OnKeyPress = key(&TMainForm::Edit_EUI64KeyPress);
  EDT_Guid.OnKeyPress = key(&TMainForm::Edit_EUI64KeyPress);
  for (toolkit::Edit* id : {&Edit_PciVID, &Edit_PciDID, &Edit_PciSSVID, &Edit_PciSSID, &Edit_NVMeVID, &Edit_NVMeSSVID}) {
    id->OnKeyPress = key(&TMainForm::Edit_PciVIDKeyPress);
  }
  CMB_ConfigList.OnKeyPress = key(&TMainForm::ComboBox_SNLengthKeyPress);
  for (toolkit::Component* component : Components()) {
    auto* list = dynamic_cast<toolkit::ComboBox*>(component);
    if (list != nullptr && OnPage(*list, TS_Parameter)) list->OnKeyPress = key(&TMainForm::ComboBox_SNLengthKeyPress);
  }

  // The disk label has no record field: the configuration file reads and writes the edit.
  BindFormatLabelEdit([this] { return EDT_FormatLabel.Text(); },
                      [this](const std::string& text) { EDT_FormatLabel.SetText(text); });
}

void TMainForm::UnbindParameterPageEvents() { BindFormatLabelEdit(nullptr, nullptr); }
