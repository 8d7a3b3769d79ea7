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

// Advanced by TM_WarningTimerTimer, which derives the colour, the blinking phase and the on/off
// state from this one number.
int32_t WarningBlinkCount = 0;

namespace {

// Climbs from the control through its parents until it meets the page or runs out of parents. The
// control itself is compared first, and nesting in panels or group boxes makes no difference.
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
  // The results are positions in kPs0ClockItems, which runs downward from 400 MHz, while the flash
  // clock list runs upward, so a position cannot simply be carried over. Reordering either list
  // means redoing this table.
  switch (flashClock) {
    case 0: return FastDefaultClock(flashType) ? 1 : 2;  // "325 Mhz" or "266 Mhz"
    // The PS0 list has no 50 MHz entry; 40 MHz is the next one below.
    case 1: return 9;                                     // "40 Mhz"
    case 2: return 6;                                     // "100 Mhz"
    case 3: return 3;                                     // "200 Mhz"
    case 4: return 2;                                     // "266 Mhz"
    case 5:
    // 325 and 333 MHz share this position because the PS0 list has no 333 MHz entry.
    case 6: return 1;  // "325 Mhz"
    case 7: return 0;  // "400 Mhz"
    // Also reached when no flash clock is selected; the caller then leaves both PS0 lists alone.
    default: return -1;
  }
}

}  // namespace

void ParameterPage::CB_ProgramIspClick(toolkit::Component&) {
  // RDT cannot stay ticked without the ISP program. CB_RDTClick keeps the same rule from the other
  // side by ticking CB_ProgramIsp.
  if (!CB_ProgramIsp.Checked()) CB_RDT.SetChecked(false);
}

// Ticking RDT forces the ISP program on and rules out end-to-end, copy compare and keeping the RDT
// result. Clearing it gives those three boxes back to the operator, still unticked, and leaves
// CB_ProgramIsp as it is.
void ParameterPage::CB_RDTClick(toolkit::Component& Sender) {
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
  // With this option the write performance test has no life of its own: it is ticked and shown
  // exactly while RDT is ticked.
  if (SystemIniSetting.EnCheckProgTime != 0) {
    CheckBox_TestWritePerformance.SetChecked(rdt);
    // Brings MPParameter.TestWritePerformance and the speed edit into step with the state just set
    // on the box.
    CheckBox_TestWritePerformanceClick(Sender);
    for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
             &CheckBox_TestWritePerformance, &Label_MinSpeed, &Edit_WritePerformanceRequire, &Label_MBPerSecond}) {
      control->SetVisible(rdt);
    }
  }
  Button_RDTSet.SetEnabled(TickedAndEnabled(CB_RDT));
}

// An SPI download excludes the pretest and the ISP program. Clearing the box ticks both again,
// whatever they were before it was ticked.
void ParameterPage::CB_DownloadSPIClick(toolkit::Component&) {
  const bool spiOnly = CB_DownloadSPI.Checked();
  CB_DoPretest.SetChecked(!spiOnly);
  CB_ProgramIsp.SetChecked(!spiOnly);
}

void ParameterPage::CB_ChCeMapClick(toolkit::Component&) {
  const bool enabled = TickedAndEnabled(CB_ChCeMap);
  for (int i = 0; i < 4; ++i) {
    // The four channel and four chip-enable boxes have no members on the page, so they are looked
    // up by name, CB_CH0 to CB_CH3 and CB_CE0 to CB_CE3.
    window_.Find<toolkit::CheckBox>("CB_CH%d", i).SetEnabled(enabled);
    window_.Find<toolkit::CheckBox>("CB_CE%d", i).SetEnabled(enabled);
  }
}

void ParameterPage::CB_InternalIntvClick(toolkit::Component&) {
  ComboBox_InternalIntv.SetEnabled(TickedAndEnabled(CB_InternalIntv));
}

void ParameterPage::CB_ExternalIntvClick(toolkit::Component&) {
  ComboBox_ExternalIntv.SetEnabled(TickedAndEnabled(CB_ExternalIntv));
}

void ParameterPage::CB_ManualDrivingClick(toolkit::Component&) {
  Button_SetManualDriving.SetEnabled(TickedAndEnabled(CB_ManualDriving));
}

void ParameterPage::CB_EnFWAuthenticationClick(toolkit::Component&) {
  Button_FWAuthentication.SetEnabled(TickedAndEnabled(CB_EnFWAuthentication));
}

void ParameterPage::CheckBox_ModifyVDTClick(toolkit::Component&) {
  Button_SetVDT.SetEnabled(TickedAndEnabled(CheckBox_ModifyVDT));
}

void ParameterPage::CheckBox_TestWritePerformanceClick(toolkit::Component&) {
  const bool test = CheckBox_TestWritePerformance.Checked();
  // The record field changes at once here, without waiting for UpdateParameterFromPageUI.
  MPParameter.TestWritePerformance = test ? 1 : 0;
  Edit_WritePerformanceRequire.SetEnabled(test);
  Edit_WritePerformanceRequire.SetBackColor(test ? toolkit::colors::HighlightText : toolkit::colors::Menu);
}

void ParameterPage::CheckBox_DoCopyCompareClick(toolkit::Component&) {
  // RDT wins over copy compare. This must come before the enabling below, which reads the box's
  // state: with RDT ticked the box is cleared first, and so its dependent controls go off too.
  if (CB_RDT.Checked()) {
    CheckBox_DoCopyCompare.SetChecked(false);
    CheckBox_DoCopyCompare.SetEnabled(false);
  }
  EnableAll({&CheckBox_CCCleanCopyCompare, &ComboBox_CCPattern, &Label_CCPattern, &RadioButton_CCRangeByMB,
             &RadioButton_CCRangeByPercent, &TrackBar_CCRangeByMB, &TrackBar_CCRangeByPercent, &Label_CCRangeByMB},
            TickedAndEnabled(CheckBox_DoCopyCompare));
  // Pending messages are handled before the handler returns, so other handlers may run at this
  // point; the control states have to be complete by now.
  toolkit::Application::Instance().ProcessMessages();
}

// One range kind of the copy compare: its track bar and label enabled, the other kind's disabled.
void ParameterPage::SelectCopyCompareRange(toolkit::RadioButton& chosen, toolkit::RadioButton& other) {
  // A call for a button that is not set changes nothing, so clearing the other button below cannot
  // switch the range back.
  if (!chosen.Checked()) return;
  other.SetChecked(false);
  // The two buttons are told apart by address, which is why the parameters must be references to
  // the page's own members.
  const bool byPercent = &chosen == &RadioButton_CCRangeByPercent;
  EnableAll({&TrackBar_CCRangeByMB, &Label_CCRangeByMB}, !byPercent);
  EnableAll({&TrackBar_CCRangeByPercent, &Label_CCRangeByPercent}, byPercent);
  toolkit::Application::Instance().ProcessMessages();
}

void ParameterPage::RadioButton_CCRangeByPercentClick(toolkit::Component&) {
  SelectCopyCompareRange(RadioButton_CCRangeByPercent, RadioButton_CCRangeByMB);
}

void ParameterPage::RadioButton_CCRangeByMBClick(toolkit::Component&) {
  SelectCopyCompareRange(RadioButton_CCRangeByMB, RadioButton_CCRangeByPercent);
}

void ParameterPage::TrackBar_CCRangeByPercentChange(toolkit::Component&) {
  // The number is padded to three places, so 5 shows as "  5 %" and 100 as "100 %", which keeps
  // the caption's length steady.
  Label_CCRangeByPercent.SetCaption(platform::Format("%3d %%", TrackBar_CCRangeByPercent.Position()));
}

void ParameterPage::TrackBar_CCRangeByMBChange(toolkit::Component&) {
  Label_CCRangeByMB.SetCaption(platform::Format("%d MB", TrackBar_CCRangeByMB.Position()));
}

// Proposes PS0 clocks that suit the chosen flash clock. The selected flash part matters only for
// "Default": flash type 10 gives position 1, "325 Mhz", and type 2 gives position 2, "266 Mhz".
// One position serves both lists because they are filled from the same items.
void ParameterPage::ComboBox_FlashClockChange(toolkit::Component&) {
  const int position = Ps0ClockPosition(ComboBox_FlashClock.ItemIndex(), GetFlashType(CMB_FlashList.Text()));
  if (position < 0) return;
  ComboBox_PS0LDPCClock.SetItemIndex(position);
  ComboBox_PS0FlashClock.SetItemIndex(position);
}

// One box governs the whole block of identity, link, power and thermal settings. The handler
// derives everything from the box's present state, so it can be run again after the box itself was
// enabled or disabled, and the block then follows.
void ParameterPage::CheckBox_ModifyISPCIDClick(toolkit::Component&) {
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
  // Unlike the optional controls further down, this pair is actively disabled when its option is
  // off.
  EnableAll({&ComboBox_NPSS, &Label_NPSS}, modify && options.EnModifyNPSS != 0);
  EnableAll({&CheckBox_DisableHMB, &CheckBox_EnableNameSpace, &Edit_NVMeVID, &Label_NVMe_VID, &Edit_NVMeSSVID,
             &Label_NVMe_SSVID, &CheckBox_ClockPowerManagement, &ComboBox_SmartTemperature},
            modify);
  // Without the Halvard mode these controls are not touched at all and keep the state they had.
  // The security and RPMB controls below depend on their options in the same way.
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

void ParameterPage::EnableShownOptionBoxes(bool enabled) {
  const __SYSTEM_INI& options = SystemIniSetting;
  // Each row pairs a box with the option that shows it. The table is built anew on each call, so
  // it works with the current option values; a further optional box needs only another row.
  const std::pair<toolkit::Control*, int32_t> optional[] = {
      {&CB_EnableAPSTA, options.ShowEnableAPSTA},       {&CB_SupportATAPassThrough, options.ShowATAPassThrough},
      {&CB_IrstCmdEnable, options.ShowIrstPassthrough}, {&CB_WriteProtect, options.ShowEnableWriteProtect},
      {&CB_BdbScan, options.ShowEnableBdgScan},         {&CB_BypassExtPwrDn, options.ShowBypassExtPwrDn}};
  for (const auto& [control, shown] : optional) {
    if (shown != 0) control->SetEnabled(enabled);
  }
}

void ParameterPage::CheckBox_DownloadRXMPISPClick(toolkit::Component&) {
  // Outside this setup DoNotPowerOff keeps whatever value it has.
  if (SystemIniSetting.Halvard == 0 || SystemIniSetting.ShowDoNotPowerOff != 0) return;
  // A download of the RX MPISP alone leaves the fixture powered for the next step.
  const bool alone = CheckBox_DownloadRXMPISP.Checked() && !CB_DoPretest.Checked() && !CB_ProgramIsp.Checked();
  DoNotPowerOff = alone ? 1 : 0;
}

// The box changes nothing on a click; its mouse-up handler keeps it cleared while Do RDT is.
void ParameterPage::CheckBox_KeepRDTResultClick(toolkit::Component&) {}

void ParameterPage::CheckBox_KeepRDTResultMouseUp(toolkit::Component&) {
  // Applies the rule of CB_RDTClick once more when the mouse is released on this box. While RDT is
  // clear, the operator's choice stands.
  if (!CB_RDT.Checked()) return;
  CheckBox_KeepRDTResult.SetChecked(false);
  CheckBox_KeepRDTResult.SetEnabled(false);
}

void ParameterPage::ComboBox_SmartTemperatureChange(toolkit::Component&) {
  // While the edit lock holds the list disabled, the value edit is left as it is, so a change of
  // selection cannot open it.
  if (!ComboBox_SmartTemperature.Enabled()) return;
  Edit_SmartTemperatureValue.SetEnabled(ComboBox_SmartTemperature.ItemIndex() == 1);  // "Fix"
}

// Key is a reference: what the handler leaves in it is what the edit goes on to use, and 0 drops
// the key.
void ParameterPage::Edit_SmartTemperatureValueKeyPress(toolkit::Component&, char& Key) { Key = FilterDecimalKey(Key); }
void ParameterPage::Edit_ManualCapacitySectorsKeyPress(toolkit::Component&, char& Key) { Key = FilterDecimalKey(Key); }
void ParameterPage::Edit_IEEEKeyPress(toolkit::Component&, char& Key) { Key = FilterHexKey(Key); }
void ParameterPage::Edit_EUI64KeyPress(toolkit::Component&, char& Key) { Key = FilterHexKey(Key); }

// PCI and NVMe ids: upper-case hexadecimal digits; lower-case letters are raised.
void ParameterPage::Edit_PciVIDKeyPress(toolkit::Component&, char& Key) {
  // Raising comes before the test, which accepts capitals only: 'b' becomes 'B' and passes, while
  // 'g' is left alone and dropped.
  if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 'a' + 'A');
  // 8 is the backspace character; without it a typed digit could not be deleted.
  const bool passes = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || Key == 8;
  if (!passes) Key = 0;
}

// Lists change only by mouse: every key is swallowed.
void ParameterPage::ComboBox_SNLengthKeyPress(toolkit::Component&, char& Key) { Key = 0; }

void ParameterPage::ComboBox_OEMSecurityChange(toolkit::Component&) {
  // Position 0, "Non TCG", and an empty selection of -1 both leave the button disabled; "Opal",
  // "eDrive" and "Pyrite" enable it.
  BTN_SetPSID.SetEnabled(ComboBox_OEMSecurity.ItemIndex() > 0);
}

void ParameterPage::CB_SlcNsPercentageMouseUp(toolkit::Component&) {
  CMB_SlcNsPercentage.SetEnabled(CB_SlcNsPercentage.Checked());
}

// Programming the eFuse key needs its download, so the download box is ticked and held fixed.
// Clearing the program box only frees the download box, which keeps its tick.
void ParameterPage::CB_ProgramEfuseKeyMouseUp(toolkit::Component&) {
  if (CB_ProgramEfuseKey.Checked()) {
    CB_DownloadEfuseKey.SetChecked(true);
    CB_DownloadEfuseKey.SetEnabled(false);
  } else {
    CB_DownloadEfuseKey.SetEnabled(true);
  }
  UpdateSecurityKeyWarning();
}

void ParameterPage::CB_ProgramProductionKeyMouseUp(toolkit::Component&) { UpdateSecurityKeyWarning(); }

// Sets only the caption; showing, hiding and colouring the label is left to the timer handler. A
// ticked box that is not visible does not count.
void ParameterPage::UpdateSecurityKeyWarning() {
  const bool production = CB_ProgramProductionKey.Checked() && CB_ProgramProductionKey.Visible();
  const bool efuse = CB_ProgramEfuseKey.Checked() && CB_ProgramEfuseKey.Visible();
  // The case of both keys is tested first, since either single test would also be true then and
  // would name just one key.
  const char* caption = production && efuse ? "Warning:Production/eFuse Key program active"
                        : production        ? "Warning:Production Key program active"
                        : efuse             ? "Warning:eFuse Key program active"
                                            : "";
  LB_WarningSecurityKeyProgram.SetCaption(caption);
}

// Each 45 ticks form a cycle of three colour phases of 15 ticks; in each cycle one phase blinks
// (the label shows on odd counts), and the blinking phase moves on by one from cycle to cycle.
void ParameterPage::TM_WarningTimerTimer(toolkit::Component&) {
  // At count 60 the colour phase is 15 / 15 = 1 and the blink phase 60 / 45 = 1, so the label is
  // maroon and blinking. At count 50 the phases are 0 and 1, which gives a steady red. The whole
  // pattern repeats after 135 ticks.
  const int32_t count = WarningBlinkCount;
  const int32_t colourPhase = (count % 45) / 15;
  const int32_t blinkPhase = (count / 45) % 3;
  // While the other label is showing, the count stands still and the warning is left as it is; the
  // pattern later resumes where it stopped.
  if (Label_DoNotCheckB1xMix.Visible()) return;
  WarningBlinkCount = count + 1;
  static constexpr toolkit::Color kColours[] = {toolkit::colors::Red, toolkit::colors::Maroon, toolkit::colors::Purple};
  LB_WarningSecurityKeyProgram.SetFontColor(kColours[colourPhase]);
  const bool active = SystemIniSetting.ShowEfuseSecurity != 0 &&
                      (CB_ProgramEfuseKey.Checked() || CB_ProgramProductionKey.Checked());
  // The count has already moved on, so the pattern keeps running while the label is hidden and the
  // warning may reappear in any phase.
  if (!active) {
    LB_WarningSecurityKeyProgram.Hide();
  } else if (colourPhase == blinkPhase) {
    // Parity is taken from the advanced count, so count 60 shows the label and count 61 hides it.
    LB_WarningSecurityKeyProgram.SetVisible(WarningBlinkCount % 2 != 0);
  } else {
    LB_WarningSecurityKeyProgram.Show();
  }
}

// Connects the controls' events to the page's methods. The small adapters turn a member function
// into a callable that holds this page's address, so the page must stay where it is while the
// events can fire.
void ParameterPage::BindParameterPageEvents() {
  using Handler = void (ParameterPage::*)(toolkit::Component&);
  using KeyHandler = void (ParameterPage::*)(toolkit::Component&, char&);
  // The inner lambda copies the member pointer, because the parameter is gone by the time the
  // event fires.
  auto run = [this](Handler handler) {
    return [this, handler](toolkit::Component& sender) { (this->*handler)(sender); };
  };
  auto key = [this](KeyHandler handler) {
    return [this, handler](toolkit::Component& sender, char& typed) { (this->*handler)(sender, typed); };
  };
  // The button, shift state and position are dropped, so these handlers can share the plain
  // handler signature.
  auto mouseUp = [this](Handler handler) {
    return [this, handler](toolkit::Component& sender, toolkit::MouseButton, toolkit::ShiftState, int, int) {
      (this->*handler)(sender);
    };
  };

  CB_ProgramIsp.OnClick = run(&ParameterPage::CB_ProgramIspClick);
  CB_RDT.OnClick = run(&ParameterPage::CB_RDTClick);
  CB_DownloadSPI.OnClick = run(&ParameterPage::CB_DownloadSPIClick);
  CB_ChCeMap.OnClick = run(&ParameterPage::CB_ChCeMapClick);
  CB_InternalIntv.OnClick = run(&ParameterPage::CB_InternalIntvClick);
  CB_ExternalIntv.OnClick = run(&ParameterPage::CB_ExternalIntvClick);
  CB_ManualDriving.OnClick = run(&ParameterPage::CB_ManualDrivingClick);
  CB_EnFWAuthentication.OnClick = run(&ParameterPage::CB_EnFWAuthenticationClick);
  CheckBox_ModifyVDT.OnClick = run(&ParameterPage::CheckBox_ModifyVDTClick);
  CheckBox_TestWritePerformance.OnClick = run(&ParameterPage::CheckBox_TestWritePerformanceClick);
  CheckBox_DoCopyCompare.OnClick = run(&ParameterPage::CheckBox_DoCopyCompareClick);
  RadioButton_CCRangeByPercent.OnClick = run(&ParameterPage::RadioButton_CCRangeByPercentClick);
  RadioButton_CCRangeByMB.OnClick = run(&ParameterPage::RadioButton_CCRangeByMBClick);
  TrackBar_CCRangeByPercent.OnChange = run(&ParameterPage::TrackBar_CCRangeByPercentChange);
  TrackBar_CCRangeByMB.OnChange = run(&ParameterPage::TrackBar_CCRangeByMBChange);
  ComboBox_FlashClock.OnChange = run(&ParameterPage::ComboBox_FlashClockChange);
  ComboBox_CapacityMethod.OnChange = run(&ParameterPage::ComboBox_CapacityMethodChange);
  CheckBox_ModifyISPCID.OnClick = run(&ParameterPage::CheckBox_ModifyISPCIDClick);
  CheckBox_DownloadRXMPISP.OnClick = run(&ParameterPage::CheckBox_DownloadRXMPISPClick);
  CheckBox_KeepRDTResult.OnClick = run(&ParameterPage::CheckBox_KeepRDTResultClick);
  CheckBox_KeepRDTResult.OnMouseUp = mouseUp(&ParameterPage::CheckBox_KeepRDTResultMouseUp);
  ComboBox_SmartTemperature.OnChange = run(&ParameterPage::ComboBox_SmartTemperatureChange);
  ComboBox_OEMSecurity.OnChange = run(&ParameterPage::ComboBox_OEMSecurityChange);
  // A mouse release comes from the operator, not from code that sets a box. Code that ticks one of
  // these boxes must bring the dependent list, download box or warning caption up to date itself.
  CB_SlcNsPercentage.OnMouseUp = mouseUp(&ParameterPage::CB_SlcNsPercentageMouseUp);
  CB_ProgramEfuseKey.OnMouseUp = mouseUp(&ParameterPage::CB_ProgramEfuseKeyMouseUp);
  CB_ProgramProductionKey.OnMouseUp = mouseUp(&ParameterPage::CB_ProgramProductionKeyMouseUp);
  TM_WarningTimer.OnTimer = run(&ParameterPage::TM_WarningTimerTimer);

  Edit_SmartTemperatureValue.OnKeyPress = key(&ParameterPage::Edit_SmartTemperatureValueKeyPress);
  Edit_ManualCapacitySectors.OnKeyPress = key(&ParameterPage::Edit_ManualCapacitySectorsKeyPress);
  Edit_IEEE.OnKeyPress = key(&ParameterPage::Edit_IEEEKeyPress);
  Edit_EUI64.OnKeyPress = key(&ParameterPage::Edit_EUI64KeyPress);
  // The GUID takes the same hexadecimal filter as the EUI-64.
  EDT_Guid.OnKeyPress = key(&ParameterPage::Edit_EUI64KeyPress);
  for (toolkit::Edit* id : {&Edit_PciVID, &Edit_PciDID, &Edit_PciSSVID, &Edit_PciSSID, &Edit_NVMeVID, &Edit_NVMeSSVID}) {
    id->OnKeyPress = key(&ParameterPage::Edit_PciVIDKeyPress);
  }
  // Bound by itself, so it does not depend on the list lying on the parameter sheet, as the loop
  // below requires.
  CMB_ConfigList.OnKeyPress = key(&ParameterPage::ComboBox_SNLengthKeyPress);
  // Going through the window's components also reaches lists that have no member here. It runs
  // once, at construction, so the lists must already exist and sit under their parents.
  for (toolkit::Component* component : window_.Components()) {
    auto* list = dynamic_cast<toolkit::ComboBox*>(component);
    // The cast gives null for anything that is not a combo box, and lists on other sheets keep
    // their own key handling.
    if (list != nullptr && OnPage(*list, TS_Parameter))
      list->OnKeyPress = key(&ParameterPage::ComboBox_SNLengthKeyPress);
  }

  // The disk label has no record field: the configuration file reads and writes the edit.
  BindFormatLabelEdit([this] { return EDT_FormatLabel.Text(); },
                      [this](const std::string& text) { EDT_FormatLabel.SetText(text); });
}

// window_ is declared ahead of the components and is therefore initialised before them, which
// matters because they are looked up in it. Binding waits for the body, when all of them are in
// place.
ParameterPage::ParameterPage(toolkit::Form& window) : window_(window) { BindParameterPageEvents(); }

// The two functions given to BindFormatLabelEdit hold this page's address and use its edit, so
// they are withdrawn before the page goes away.
ParameterPage::~ParameterPage() { BindFormatLabelEdit(nullptr, nullptr); }
