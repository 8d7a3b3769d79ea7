// Between runs: restart (power back on, rescan, the next run with the same configuration), stop
// (power back on, rescan, wait for the operator), the drives that a run's end or the operator's
// Power Off left off brought back for a run start or a scan that comes without either, the
// device-change stop after an RDT read, the finish prompt's choice taken up, and the QC and
// firmware-update runs.

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/SystemQueries.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "station/FixtureSwitching.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "station/TMainForm.h"

namespace {
constexpr uint32_t kDeviceChangePowerOffMs = 2000;
constexpr uint32_t kDriverResumeWaitMs = 500;

// A special run never also clears SMART, erases the system block or reads RDT results; the
// station options change in memory only.
void ClearSideRunsOfSpecialRun() {
  SystemIniSetting.DoClearSmart = 0;
  SystemIniSetting.DoEraseSysBlock = 0;
  MPParameter.ReadRdtResultRun = 0;
}
}  // namespace

// Neither stop nor restart touches the drives or starts a run while a worker still runs.
void TMainForm::BTN_RestartClick(toolkit::Component& Sender) {
  if (RunningPorts() != 0) return;
  const SequenceHold restart(*this);
  if (SystemIniSetting.UseInboxDriver != 0) {
    BTN_Restart.SetVisible(false);
    BTN_Stop.SetVisible(false);
    BTN_MultiDeviceStart.SetVisible(true);
    SetAllTesterSlotIndicators();
    if (UsbBridgeMode) UsbBridgePortsPowerOn(SystemIniSetting.BridgePowerOnDelay);
    BTN_PowerOnClick(Sender);
  } else if (DoNotPowerOff) {
    BTN_Restart.SetVisible(false);
    BTN_Stop.SetVisible(false);
  } else {
    ForgetDrivesLeftOff();
    portPanels.ResetPortPanels();
    LB_Status1.SetCaption("Wait tester power on");
    if (OneSlotTesterPresent) {
      // Boards that went away since the last search are forgotten.
      ClearOneSlotTesterTable();
      if (!FindOneSlotTesters()) {
        OneSlotTesterPresent = 0;
        LB_Status1.SetCaption("");
        ShowErrorMessage("Cannot find 1 slot tester 447");
        return;
      }
      BTN_Restart.SetVisible(false);
      BTN_Stop.SetVisible(false);
      PowerOnOneSlot447Tester();
    } else {
      BTN_Restart.SetVisible(false);
      BTN_Stop.SetVisible(false);
      if (UsbBridgeMode) {
        UsbBridgePortsPowerOn(SystemIniSetting.BridgePowerOnDelay);
      } else {
        RunTesterPowerOnSequence();
      }
      LB_Status1.SetCaption("Rescan target device");
    }
    // Drives that got their power back are found only once the system has re-enumerated.
    RescanDevices();
    stationScan.ScanDevicesAndMapPorts();
    portPanels.RefreshPortPanels();
  }
  ShowStartControls();
  BTN_MultiDeviceStart.SetVisible(false);
  BTN_MultiDeviceStartClick(BTN_MultiDeviceStart);
}

TMainForm::DrivesLeftOff TMainForm::FixtureLeftOff() {
  return SystemIniSetting.UseInboxDriver != 0 ? DrivesLeftOff::InboxFixture : DrivesLeftOff::Fixture;
}

void TMainForm::NoteDriversStoppedAndFixtureOff() {
  drivesLeftOff_ = IsPlxTesterReady() ? FixtureLeftOff() : DrivesLeftOff::Drivers;
}

void TMainForm::NoteFixtureOffWhenReady() {
  if (IsPlxTesterReady()) drivesLeftOff_ = FixtureLeftOff();
}

void TMainForm::NoteOperatorPowerOff() { drivesLeftOffByOperator_ = drivesLeftOff_ != DrivesLeftOff::None; }

void TMainForm::ForgetDrivesLeftOff() {
  drivesLeftOff_ = DrivesLeftOff::None;
  drivesLeftOffByOperator_ = false;
}

void TMainForm::SwitchInboxDriverFixtureOff() {
  NoteFixtureOffWhenReady();
  PCIeTesterPowerOff();
  RescanDevices();
}

void TMainForm::BringBackDrivesLeftOff() {
  if (drivesLeftOff_ == DrivesLeftOff::None) return;
  // Taken before the power-on: the inbox-driver power-on maps the drives anew.
  const StationScan::Selection runSelection = stationScan.CurrentSelection();
  SwitchOnDrivesLeftOff([&] { stationScan.RescanKeepingSelection(runSelection); });
  LB_Status1.SetCaption("");
}

void TMainForm::SwitchOnDrivesLeftOff(const std::function<void()>& rescan) {
  const DrivesLeftOff leftOff = drivesLeftOff_;
  const bool undoesOperatorPowerOff = drivesLeftOffByOperator_;
  ForgetDrivesLeftOff();
  if (leftOff == DrivesLeftOff::None) return rescan();
  LB_Status1.SetCaption("Wait tester power on");
  switch (leftOff) {
    case DrivesLeftOff::OneSlotBoards: PowerOnOneSlot447Tester(); break;
    case DrivesLeftOff::Bridges: UsbBridgePortsPowerOn(SystemIniSetting.BridgePowerOnDelay); break;
    case DrivesLeftOff::Fixture: RunTesterPowerOnSequence(); break;
    case DrivesLeftOff::InboxFixture: NoTimerMethod_FullTesterPowerOn(); break;
    // Without a fixture only the drivers were stopped: they are resumed as the power-on sequence
    // resumes them.
    case DrivesLeftOff::Drivers: ResumeNvmeDriverAllPorts(kDriverResumeWaitMs); break;
    case DrivesLeftOff::None: break;
  }
  LB_Status1.SetCaption("Rescan target device");
  // Drives that got their power back are found only once the system has re-enumerated.
  RescanDevices();
  rescan();
  // The drives are on again: the window no longer offers what follows a Power Off. After a
  // run's end it keeps offering the next run.
  if (undoesOperatorPowerOff) ShowControlsOfPowerOn(leftOff);
}

void TMainForm::ScanSwitchingOnDrivesLeftOff(const std::function<void()>& rescan) {
  if (drivesLeftOff_ == DrivesLeftOff::None || drivesLeftOff_ == DrivesLeftOff::Drivers) return rescan();
  // The power-on's waits and the rescan take the window's messages: a close and the line
  // computer's commands wait for the scan, and nothing the operator presses meanwhile is taken,
  // since a start or a power change inside would run under the rescan.
  const SequenceHold scan(*this);
  SwitchOnDrivesLeftOff([&] {
    // The status stays through the rescan.
    TM_ClearStatus.SetEnabled(true);
    rescan();
  });
}

void TMainForm::ShowControlsOfPowerOn(DrivesLeftOff poweredOn) {
  switch (poweredOn) {
    case DrivesLeftOff::OneSlotBoards: ShowOneSlotPoweredOnControls(); break;
    case DrivesLeftOff::Bridges:
    case DrivesLeftOff::Fixture: ShowPoweredOnControls(); break;
    // The inbox-driver power-on that switched the fixture on has shown its own; drivers that were
    // only stopped have no power-on of their own.
    case DrivesLeftOff::InboxFixture:
    case DrivesLeftOff::Drivers:
    case DrivesLeftOff::None: break;
  }
}

void TMainForm::BTN_StopClick(toolkit::Component& Sender) {
  if (RunningPorts() != 0) return;
  const SequenceHold stop(*this);
  if (SystemIniSetting.UseInboxDriver != 0) {
    BTN_Restart.SetVisible(false);
    BTN_Stop.SetVisible(false);
    SetAllTesterSlotIndicators();
    BTN_PowerOnClick(Sender);
    TesterPowerRestored = 1;
    MPRunFinished = 0;
    portPanels.EnableDevicePanel();
    ShowStartControls();
    BTN_MultiDeviceStart.SetVisible(true);
    EnableFormBase();
    return;
  }
  if (RdtPowerOffPending) {
    DeviceChangeStopDone = 0;
    if (CheckTesterSlotMaskMismatch() == 1) {
      DeviceChangeStopDone = 1;
      return DeviceChangeStopButton(Sender);
    }
  }
  NormalStopButton(Sender);
}

void TMainForm::NormalStopButton(toolkit::Component&) {
  BTN_Restart.SetVisible(false);
  BTN_Stop.SetVisible(false);
  if (DoNotPowerOff) {
    if (OneSlotTesterPresent) GroupBox_OneSlotPower.SetVisible(true);
  } else {
    ForgetDrivesLeftOff();
    TesterPowerRestored = 1;
    MPRunFinished = 0;
    LB_Status1.SetCaption("Wait tester power on");
    portPanels.ResetPortPanels();
    if (OneSlotTesterPresent) {
      PowerOnOneSlot447Tester();
      RescanDevices();
      stationScan.ScanDevicesAndMapPorts();
      portPanels.RefreshPortPanels();
      GroupBox_OneSlotPower.SetVisible(true);
    } else {
      if (UsbBridgeMode) {
        UsbBridgePortsPowerOn(SystemIniSetting.BridgePowerOnDelay);
      } else {
        RunTesterPowerOnSequence();
      }
      RescanTargetDevices();
    }
    portPanels.EnableDevicePanel();
  }
  ShowStartControls();
  BTN_MultiDeviceStart.SetVisible(true);
  EnableFormBase();
}

void TMainForm::DeviceChangeStopButton(toolkit::Component& Sender) {
  BTN_PowerOffClick(Sender);
  Button_PowerOnRDTPage.SetEnabled(false);
  Delay(kDeviceChangePowerOffMs);
  Button_PowerOnRDTPage.SetCaption("Power On");
  BTN_PowerOnClick(Sender);
}

void TMainForm::TM_DeviceChangeDialogTimer(toolkit::Component& Sender) {
  // While a sequence holds the window (a scan that switches the drives on, a power change), the
  // choice is taken up after it.
  if (formBaseHolds_ > 0) return;
  TM_DeviceChangeDialog.SetEnabled(false);
  if (FM_MPFinishPopChangeDevice != nullptr && FM_MPFinishPopChangeDevice->GetStopChoice() != 0) {
    BTN_StopClick(Sender);
  } else {
    BTN_RestartClick(Sender);
  }
}

void TMainForm::Button_QCClick(toolkit::Component&) {
  QcRunMode = 1;
  ClearSideRunsOfSpecialRun();
  BTN_MultiDeviceStartClick(BTN_MultiDeviceStart);
}

void TMainForm::Button_FFUClick(toolkit::Component&) {
  FfuRunMode = 1;
  QcRunMode = 0;
  ClearSideRunsOfSpecialRun();
  BTN_MultiDeviceStartClick(BTN_MultiDeviceStart);
  // The started ports keep the mode in their run options.
  FfuRunMode = 0;
}
