// The main window's fixture power: the two power buttons of the main page and of the RDT page,
// and the default and inbox-driver methods behind them. Every sequence disables what would
// start a second one, since its waits keep the window's messages flowing.

#include <algorithm>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/HwSetup.h"
#include "device/MessageFunctions.h"
#include "device/PlxDriver.h"
#include "device/SystemQueries.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
constexpr uint32_t kDriverRestoreWaitMs = 500;
constexpr uint32_t kRescanSettleMs = 500;
constexpr int kNvmeRemovalTimeoutMs = 2500;
constexpr uint32_t kScanAfterRemovalMs = 200;
constexpr uint32_t kPowerOffShownMs = 2500;
constexpr uint32_t kPowerOffShownMsWithoutUpdate = 1500;
constexpr int kDefaultPowerOnBudgetSeconds = 60;
constexpr int kShortestPowerOnBudgetSeconds = 20;
constexpr uint32_t kUpdatePciSettleMs = 1000;
constexpr uint32_t kCountPollMs = 950;
constexpr uint32_t kBetweenWaitsMs = 500;

// Handles the messages already queued, so the reset panels get painted. Click handlers can run
// inside it, which is why its caller still has the form disabled at that point.
void RepaintWindow() { toolkit::Application::Instance().ProcessMessages(); }

int BoundDriveCount() { return ScanNvmeDevices(SystemIniSetting.UseInboxDriver != 0); }

// The seconds the inbox-driver power-on may wait for the drives.
int PowerOnBudgetSeconds() {
  // Zero means the default of 60; any other value is raised to at least 20, so 5 gives 20 and 90
  // stays 90.
  const int configured = SystemIniSetting.PowerOnTimeOut;
  if (configured == 0) return kDefaultPowerOnBudgetSeconds;
  return std::max(configured, kShortestPowerOnBudgetSeconds);
}
}  // namespace

void TMainForm::BindFixturePowerHandlers() {
  BTN_PowerOff.OnClick = [this](toolkit::Component& sender) { BTN_PowerOffClick(sender); };
  BTN_PowerOn.OnClick = [this](toolkit::Component& sender) { BTN_PowerOnClick(sender); };
  Button_PowerOffRDTPage.OnClick = [this](toolkit::Component& sender) { Button_PowerOffRDTPageClick(sender); };
  Button_PowerOnRDTPage.OnClick = [this](toolkit::Component& sender) { Button_PowerOnRDTPageClick(sender); };
  Button_TestTester.OnClick = [this](toolkit::Component& sender) { Button_TestTesterClick(sender); };
  Button_TestRDTPowerOnOff.OnClick = [this](toolkit::Component& sender) { Button_TestRDTPowerOnOffClick(sender); };
  CheckBox_StopTestTester.OnClick = [this](toolkit::Component& sender) { CheckBox_StopTestTesterClick(sender); };
  Button_OneSlot447PowerOn.OnClick = [this](toolkit::Component& sender) { Button_OneSlot447PowerOnClick(sender); };
  Button_OneSlot447PowerOff.OnClick = [this](toolkit::Component& sender) { Button_OneSlot447PowerOffClick(sender); };
  Button_PowerOffOneSlot447.OnClick = [this](toolkit::Component& sender) { Button_PowerOffOneSlot447Click(sender); };
  Button_PowerOnOneSlot447.OnClick = [this](toolkit::Component& sender) { Button_PowerOnOneSlot447Click(sender); };
  Button_StopNVMeDriver.OnClick = [this](toolkit::Component& sender) { Button_StopNVMeDriverClick(sender); };
  Button_ResumeNVMe.OnClick = [this](toolkit::Component& sender) { Button_ResumeNVMeClick(sender); };
  BTN_Restart.OnClick = [this](toolkit::Component& sender) { BTN_RestartClick(sender); };
  BTN_Stop.OnClick = [this](toolkit::Component& sender) { BTN_StopClick(sender); };
  TM_DeviceChangeDialog.OnTimer = [this](toolkit::Component& sender) { TM_DeviceChangeDialogTimer(sender); };
  Button_QC.OnClick = [this](toolkit::Component& sender) { Button_QCClick(sender); };
  Button_FFU.OnClick = [this](toolkit::Component& sender) { Button_FFUClick(sender); };

  // The debug group: each button runs one operation and nothing else.
  BTN_InitSystemHdd.OnClick = [this](toolkit::Component& sender) { stationScan.BTN_InitSystemHddClick(sender); };
  BTN_DbgPowerOn.OnClick = [](toolkit::Component&) { PCIeTesterPowerOn(); };
  BTN_DbgPowerOff.OnClick = [](toolkit::Component&) { PCIeTesterPowerOff(); };
  BTN_cmdHwRescan.OnClick = [](toolkit::Component&) { HwSetupRescan(true); };
  BTN_cmdHwUpdate.OnClick = [](toolkit::Component&) { HwSetupChangeProperty(GetTesterType(0)); };
  BTN_cmdDiskUpdate.OnClick = [](toolkit::Component&) { HwSetupRestart(); };
  BTN_PciReload.OnClick = [](toolkit::Component&) { ReloadPlxDriver(); };
  BTN_UpdatePci.OnClick = [](toolkit::Component&) { PlxUpdatePci(); };
  BTN_RestorePci.OnClick = [](toolkit::Component&) { PlxRestorePci(); };
  BTN_StopNvmeDrv.OnClick = [](toolkit::Component&) { StopNvmeDriverAllPorts(); };
  BTN_ResumeNvmeDrv.OnClick = [](toolkit::Component&) { ResumeNvmeDriverAllPorts(kDriverRestoreWaitMs); };
}

// A power change rescans the drives, which a running worker still uses: nothing happens while
// one runs. What a power-off switches off is recorded as a run's end records it, so that a start
// or a scan before the next power-on switches it back on instead of finding the drives off.
void TMainForm::BTN_PowerOffClick(toolkit::Component&) {
  if (RunningPorts() != 0) return;
  const SequenceHold powerOff(*this);
  // Bridge mode is tested first, then the inbox driver, and the default method is what remains.
  // BTN_PowerOnClick tests in the same order, so on and off take matching methods as long as the
  // settings stay the same.
  if (UsbBridgeMode) {
    drivesLeftOff_ = DrivesLeftOff::Bridges;
    NoteOperatorPowerOff();
    return USBBridgeTesterPowerOff();
  }
  if (SystemIniSetting.UseInboxDriver != 0) {
    // The record is made before the switching, whose delays let other handlers run; those then
    // already find the drives noted as off.
    NoteFixtureOffWhenReady();
    NoteOperatorPowerOff();
    return Full_TesterPowerOff();
  }
  NoteDriversStoppedAndFixtureOff();
  NoteOperatorPowerOff();
  Win7Method_TesterPowerOff();
}

void TMainForm::BTN_PowerOnClick(toolkit::Component&) {
  if (RunningPorts() != 0) return;
  const SequenceHold powerOn(*this);
  // Forgotten only after the RunningPorts check, so a click that is ignored leaves the record for
  // the next start or scan.
  ForgetDrivesLeftOff();
  if (UsbBridgeMode) return USBBridgeTesterPowerOn();
  if (SystemIniSetting.UseInboxDriver != 0) return NoTimerMethod_FullTesterPowerOn();
  Win7Method_TesterPowerOn();
}

void TMainForm::ShowStartControls() {
  LB_Status1.SetCaption("");
  BTN_PowerOn.SetVisible(true);
  BTN_PowerOff.SetVisible(true);
  GroupBox_PCIeTesterPower.SetVisible(true);
  stationScan.BTN_FixPort.SetVisible(SystemIniSetting.FixPortEnable != 0);
}

// Power comes first, because the PCI restore and the resumed drivers need drives that are on. The
// resume undoes the stop in Win7Method_TesterPowerOff and leaves 500 ms before PlxUpdatePci. The
// linked count is not used here; the scan in RescanTargetDevices finds the drives.
void TMainForm::RunTesterPowerOnSequence() {
  SetAllTesterSlotIndicators();
  PCIeTesterPowerOn();
  LB_Status1.SetCaption("Driver restore");
  PlxRestorePci();
  ResumeNvmeDriverAllPorts(kDriverRestoreWaitMs);
  PlxUpdatePci();
}

void TMainForm::Win7Method_TesterPowerOff() {
  // The drivers are stopped while their drives still have power, so that none is working with a
  // drive when it goes off. The lambda must stay without captures, since the parameter is a plain
  // function pointer.
  PowerOffWithoutRescan([] {
    StopNvmeDriverAllPorts();
    PCIeTesterPowerOff();
  });
}

// The common frame of a power-off that does not scan again: the off and start buttons and the form
// are disabled first, switchOff does the switching, and the power-on buttons come back only at the
// end. BTN_PowerOff stays disabled until a power-on enables it.
void TMainForm::PowerOffWithoutRescan(void (*switchOff)()) {
  BTN_PowerOff.SetEnabled(false);
  Button_PowerOffRDTPage.SetEnabled(false);
  BTN_MultiDeviceStart.SetEnabled(false);
  DisableFormBase();
  LB_Status1.SetCaption("wait Tester power off");
  portPanels.ResetDeviceButtons();
  switchOff();
  portPanels.ResetPortPanels();
  RepaintWindow();
  EnableFormBase();
  LB_Status1.SetCaption("power off complete!!");
  BTN_PowerOn.SetEnabled(true);
  Button_PowerOnRDTPage.SetEnabled(true);
  TM_ClearStatus.SetEnabled(true);
}

void TMainForm::Win7Method_TesterPowerOn() {
  BTN_PowerOn.SetEnabled(false);
  LB_Status1.SetCaption("Start Tester power on");
  // The order of the two tests matters: CheckTesterSlotMaskMismatch itself powers the fixture on,
  // and the short circuit keeps that from happening when the simple way is forced.
  if (SystemIniSetting.AlwaysSimplePowerOn == 0 && CheckTesterSlotMaskMismatch() == 1) {
    FullPowerCycleTaken = 1;
    Full_TesterPowerOff();
    LB_Status1.SetCaption("Start Tester power on..");
    NoTimerMethod_FullTesterPowerOn();
  } else {
    FullPowerCycleTaken = 0;
    Win7Method_SimpleTesterPowerOn();
  }
  portPanels.EnableDevicePanel();
}

void TMainForm::Win7Method_SimpleTesterPowerOn() {
  TesterPowerRestored = 1;
  MPRunFinished = 0;
  LB_Status1.SetCaption("Wait tester power on");
  portPanels.ResetPortPanels();
  RunTesterPowerOnSequence();
  RescanTargetDevices();
  ShowPoweredOnControls();
}

void TMainForm::RescanTargetDevices() {
  LB_Status1.SetCaption("Rescan target device");
  RescanDevices();
  Delay(kRescanSettleMs);
  stationScan.ScanDevicesAndMapPorts();
  portPanels.RefreshPortPanels();
}

void TMainForm::ShowPoweredOnControls() {
  BTN_PowerOn.SetEnabled(false);
  portPanels.EnableDevicePanel();
  ShowStartControls();
  BTN_PowerOff.SetEnabled(true);
  BTN_MultiDeviceStart.SetVisible(true);
  BTN_MultiDeviceStart.SetEnabled(true);
  EnableFormBase();
}

// More than a query: it powers the fixture on and resets the port panels before it compares. A 1
// means that populated and linked bits differ on a switch: populated 0b1111 against linked 0b1011
// gives 1, since the slot of bit 2 has no link. A 0 also comes back when the system is not Windows
// 10, the fixture is not ready or the read fails, and the caller then takes the simple power-on.
int TMainForm::CheckTesterSlotMaskMismatch() {
  if (!IsWindows10()) return 0;
  SetAllTesterSlotIndicators();
  BTN_Restart.SetVisible(false);
  BTN_Stop.SetVisible(false);
  portPanels.ResetPortPanels();
  PCIeTesterPowerOn();
  if (!IsPlxTesterReady() || !ReadBridgeSwitchInfos()) return 0;
  for (int bridge = 0; bridge < 2; ++bridge) {
    if (BridgeSwitchInfos[bridge].populatedSlotMask != BridgeSwitchInfos[bridge].linkedSlotMask) return 1;
  }
  PlxUpdatePci();
  return 0;
}

void TMainForm::Full_TesterPowerOff() { InboxDriverPowerOff(true); }

void TMainForm::TesterPowerOffNoUpdateDeviceList() { InboxDriverPowerOff(false); }

// Unlike the default method, this one waits for the controllers to leave the system and scans
// again. Without updateDeviceList the RDT page's buttons and the port panels are not touched here,
// the property change does not depend on the Windows version, and the closing message stands 1500
// instead of 2500 ms.
void TMainForm::InboxDriverPowerOff(bool updateDeviceList) {
  if (!IsPlxTesterReady()) return;
  BTN_PowerOff.SetEnabled(false);
  if (updateDeviceList) Button_PowerOffRDTPage.SetEnabled(false);
  BTN_MultiDeviceStart.SetEnabled(false);
  DisableFormBase();
  LB_Status1.SetCaption("wait Tester power off");
  if (!QueryBridgeSwitchInfos()) ShowErrorMessage("TesterQueryInfo Fail");
  // Taken before the power goes off, while the fixture's drives still count. With 5 controllers
  // and 4 linked slots on switch 0, the wait below is for 1 to remain; the lower bound keeps the
  // target from going negative. After a failed query the count rests on the records read earlier.
  const int remain = std::max(0, CountNvmExpressControllers() - LinkedSlotCount(1));
  PCIeTesterPowerOff();
  LB_Status1.SetCaption("wait NVMe device remove from system");
  HwSetupRescan(true);
  WaitNvmeControllerCount(remain, kNvmeRemovalTimeoutMs);
  if (!updateDeviceList || IsWindows10()) HwSetupChangeProperty(GetTesterType(0));
  Delay(kScanAfterRemovalMs);
  stationScan.ScanDevicesAndMapPorts();
  EnableFormBase();
  if (updateDeviceList) portPanels.RefreshPortPanels();
  LB_Status1.SetCaption("power off complete!!");
  Delay(updateDeviceList ? kPowerOffShownMs : kPowerOffShownMsWithoutUpdate);
  TM_ClearStatus.SetEnabled(true);
  if (updateDeviceList) Button_PowerOnRDTPage.SetEnabled(true);
  BTN_PowerOn.SetEnabled(true);
}

// The budget belongs to the caller and is used up across calls: if it starts at 60 and the
// controllers need 10 passes, the disks start with 50. One pass lasts 950 ms plus the time of the
// count, so the unit is only roughly a second. The count follows the delay, so a target already
// met still costs one pass, while a target of 0 costs none.
void TMainForm::WaitForPowerOnCount(int& budgetSeconds, int target, const char* what, int (*count)()) {
  int counted = 0;
  while (budgetSeconds > 0 && counted < target) {
    Delay(kCountPollMs);
    counted = count();
    const std::string text =
        platform::Format("Power ON timeout Count: %ds    %s:%d / %d", budgetSeconds, what, counted, target);
    LB_Status2.SetCaption(text);
    platform::DebugPrintf("%s", text.c_str());
    --budgetSeconds;
  }
}

void TMainForm::NoTimerMethod_FullTesterPowerOn() {
  int budgetSeconds = PowerOnBudgetSeconds();
  BTN_PowerOn.SetEnabled(false);
  Button_PowerOnRDTPage.SetEnabled(false);
  DisableFormBase();
  LB_Status1.SetCaption("wait Tester power on!!");
  const int disksBefore = CountNvmeDisks();
  // The linked count is the target of all three waits below; at 0 each of them ends at once.
  const int linked = PCIeTesterPowerOn();
  platform::DebugPrintf("Power ON s32TotalNVMeDiskSysQty: %d    s32TotalDiskOnBdgQty:%d", disksBefore, linked);
  PlxUpdatePci();
  Delay(kUpdatePciSettleMs);
  if (GetTesterType(0) == kTesterTypeTwelvePort && IsWindows10()) HwSetupChangeProperty(kTesterTypeTwelvePort);
  HwSetupRescan(true);

  LB_Status1.SetCaption("wait NVMe controller ready");
  // The waits follow a drive's way into the system: its controller, then its disk, then the
  // program's own scan. When their shared budget is spent the remaining loops are skipped, yet the
  // rescan and the enabling of the buttons still follow with the drives that came up.
  WaitForPowerOnCount(budgetSeconds, linked, "Ctrl", CountNvmExpressControllers);
  Delay(kBetweenWaitsMs);
  LB_Status1.SetCaption("Waitting NVMe disk ready");
  WaitForPowerOnCount(budgetSeconds, linked, "Disk", CountNvmeDisks);
  Delay(kBetweenWaitsMs);
  LB_Status1.SetCaption("Waitting system attach NVMe disk");
  WaitForPowerOnCount(budgetSeconds, linked, "Lib", BoundDriveCount);

  RescanDevices();
  stationScan.BTN_InitSystemHddClick(*this);
  LB_Status1.SetCaption("power on complete!!");
  LB_Status2.SetCaption("");
  BTN_PowerOff.SetEnabled(true);
  BTN_MultiDeviceStart.SetEnabled(true);
  Button_PowerOffRDTPage.SetEnabled(true);
  EnableFormBase();
  TM_ClearStatus.SetEnabled(true);
}

void TMainForm::Button_PowerOffRDTPageClick(toolkit::Component& Sender) {
  Button_PowerOffRDTPage.SetEnabled(false);
  BTN_PowerOffClick(Sender);
  Button_PowerOnRDTPage.SetEnabled(true);
  rdtPage.ComboBox_RDTDiskIndex.ClearItems();
}

// Without ReadRDTThenPowerOff this is the main page's power-on. With it, a pending RDT power-off
// leads to BTN_PowerOnClick under the inbox driver and to BTN_StopClick otherwise; when none is
// pending, BTN_PowerOnClick runs. The page's controls are then enabled only if
// DeviceChangeStopDone, or FullPowerCycleTaken when none was pending, is 0.
void TMainForm::Button_PowerOnRDTPageClick(toolkit::Component& Sender) {
  Button_PowerOnRDTPage.SetEnabled(false);
  if (SystemIniSetting.ReadRDTThenPowerOff == 0) return BTN_PowerOnClick(Sender);
  bool reenable = false;
  if (RdtPowerOffPending) {
    if (SystemIniSetting.UseInboxDriver != 0) {
      BTN_PowerOnClick(Sender);
    } else {
      BTN_StopClick(Sender);
    }
    RdtPowerOffPending = 0;
    reenable = DeviceChangeStopDone == 0;
    if (reenable) Button_PowerOnRDTPage.SetCaption("Power On");
  } else {
    BTN_PowerOnClick(Sender);
    // A full cycle has already enabled the RDT page's power-off button in
    // NoTimerMethod_FullTesterPowerOn, and the steps below are then left out.
    reenable = FullPowerCycleTaken == 0;
  }
  if (!reenable) return;
  Button_PowerOffRDTPage.SetEnabled(true);
  Button_ShowRDTResult.SetEnabled(true);
  if (IsPlxTesterReady()) portPanels.EnableDevicePanel();
  rdtPage.InitRDTResultPage();
}
