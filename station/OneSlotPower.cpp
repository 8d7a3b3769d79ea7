// The main window's one-slot power boards (the main page's group and the debug group) and the
// power methods of a USB-bridge station.

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/HwSetup.h"
#include "device/MessageFunctions.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"

namespace {
// Waited once after the whole table was powered on, so the time does not grow with the number of
// boards.
constexpr uint32_t kOneSlotPowerOnSettleMs = 5500;
constexpr uint32_t kDriverResumeWaitMs = 500;

// The boards that the table holds.
template <typename Action>
void ForEachOneSlotTester(Action action) {
  for (const OneSlotTesterRecord& record : OneSlotTesterTable) {
    // Entries whose found is not 1 are passed over. With no found board the action does not run,
    // yet the callers still go through their remaining steps.
    if (record.found == 1) action(&record);
  }
}
}  // namespace

void TMainForm::Button_PowerOffOneSlot447Click(toolkit::Component&) {
  Button_PowerOffOneSlot447.SetEnabled(false);
  ForEachOneSlotTester(DoPowerOffOneSlot447Tester);
  Button_PowerOffOneSlot447.SetEnabled(true);
}

void TMainForm::Button_PowerOnOneSlot447Click(toolkit::Component&) {
  Button_PowerOnOneSlot447.SetEnabled(false);
  ForEachOneSlotTester(DoPowerOnOneSlot447Tester);
  // The wait comes before the return, so PowerOnOneSlot447Tester resumes the drivers after the
  // boards had 5.5 seconds to settle.
  Delay(kOneSlotPowerOnSettleMs);
  Button_PowerOnOneSlot447.SetEnabled(true);
}

void TMainForm::Button_StopNVMeDriverClick(toolkit::Component&) {
  Button_StopNVMeDriver.SetEnabled(false);
  StopNvmeDriverAllPorts();
  Button_StopNVMeDriver.SetEnabled(true);
}

void TMainForm::Button_ResumeNVMeClick(toolkit::Component&) {
  Button_ResumeNVMe.SetEnabled(false);
  ResumeNvmeDriverAllPorts(kDriverResumeWaitMs);
  Button_ResumeNVMe.SetEnabled(true);
}

// The drivers stop before the power goes, and resume after it came back.
void TMainForm::PowerOffOneSlot447Tester() {
  // The click handlers are called as plain methods, so this path and the single buttons run the
  // same steps. The stop has returned before the first board is switched off.
  Button_StopNVMeDriverClick(Button_StopNVMeDriver);
  Button_PowerOffOneSlot447Click(Button_PowerOffOneSlot447);
}

void TMainForm::PowerOnOneSlot447Tester() {
  Button_PowerOnOneSlot447Click(Button_PowerOnOneSlot447);
  Button_ResumeNVMeClick(Button_ResumeNVMe);
}

void TMainForm::Button_OneSlot447PowerOnClick(toolkit::Component& Sender) {
  // This object lives until the method returns, on the early return as well.
  const SequenceHold powerOn(*this);
  // Back to 0 before the search, so the return below leaves no boards marked as present; it
  // becomes 1 after a search that succeeded.
  OneSlotTesterPresent = 0;
  ClearOneSlotTesterTable();
  LB_Status1.SetCaption("wait Tester power on!!");
  if (!FindOneSlotTesters()) {
    LB_Status1.SetCaption("");
    ShowErrorMessage("Cannot find 1 slot tester 447");
    return;
  }
  OneSlotTesterPresent = 1;
  Button_OneSlot447PowerOn.SetEnabled(false);
  ForgetDrivesLeftOff();
  // Power, settling time and driver resume come before the scan click below, which could not find
  // drives that have no power yet.
  PowerOnOneSlot447Tester();
  HwSetupChangeProperty(GetTesterType(0));
  stationScan.BTN_InitSystemHddClick(Sender);
  ShowOneSlotPoweredOnControls();
  LB_Status1.SetCaption("");
}

void TMainForm::ShowOneSlotPoweredOnControls() {
  Button_OneSlot447PowerOn.SetEnabled(false);
  Button_OneSlot447PowerOff.SetEnabled(true);
  BTN_MultiDeviceStart.SetEnabled(true);
}

// Recorded as the main page's Power Off records what it switches off.
void TMainForm::Button_OneSlot447PowerOffClick(toolkit::Component&) {
  const SequenceHold powerOff(*this);
  LB_Status1.SetCaption("wait Tester power off");
  BTN_MultiDeviceStart.SetEnabled(false);
  Button_OneSlot447PowerOff.SetEnabled(false);
  // Both records are made before the boards are switched off.
  drivesLeftOff_ = DrivesLeftOff::OneSlotBoards;
  NoteOperatorPowerOff();
  PowerOffOneSlot447Tester();
  // Empties the rows on the screen. PortMap keeps its entries here, as the reset changes controls
  // and not the map.
  portPanels.ResetPortPanels();
  Button_OneSlot447PowerOn.SetEnabled(true);
  LB_Status1.SetCaption("");
}

void TMainForm::USBBridgeTesterPowerOff() { PowerOffWithoutRescan(UsbBridgePortsPowerOff); }

void TMainForm::USBBridgeTesterPowerOn() {
  BTN_PowerOn.SetEnabled(false);
  LB_Status1.SetCaption("Start Tester power on");
  TesterPowerRestored = 1;
  MPRunFinished = 0;
  LB_Status1.SetCaption("Wait tester power on");
  portPanels.ResetPortPanels();
  // The delay comes from the station's settings. The rescan has to follow, since the ports must
  // have power before their drives can be found.
  UsbBridgePortsPowerOn(SystemIniSetting.BridgePowerOnDelay);
  RescanTargetDevices();
  ShowPoweredOnControls();
}
