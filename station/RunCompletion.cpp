// The end of a run on the main window: the 100 ms poll of the running workers with the run's
// time limit and cut-off, and once no worker runs the closing sequence: pass and fail counts,
// marker files, day-log lines and summaries, the workers and libraries freed, the halt of a
// command-line run, the line computer's reply, the count label, the configuration saved, and
// the next run or the program's end. A close during a run stops it, cuts it off once it has
// waited its bound, and follows this end.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/ConfigList.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/SystemQueries.h"
#include "device/TesterBoards.h"
#include "engine/BarcodeInput.h"
#include "engine/PortRunSummary.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/PretestReport.h"
#include "engine/RdtResultBlock.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/VendorLibraries.h"
#include "engine/WorkMemory.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "station/CommandLine.h"
#include "station/HaltFile.h"
#include "station/FixtureSwitching.h"
#include "station/PortControls.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "station/TMainForm.h"

namespace {

constexpr int kWendmarkStopButtonLeft = 112;

void RequestStopOfAllWorkers() {
  for (auto& worker : PortThreads) {
    if (worker) worker->StopRequest = true;
  }
}

// Copy compare must not be cut off halfway: a worker that still runs and whose copy compare
// moved on lately holds the cut-off back. A finished worker, one that hangs elsewhere, or one
// whose copy compare has moved no chunk for this long does not.
constexpr uint32_t kCopyCompareStallMs = 60000;

bool CopyCompareMovingOn() {
  const uint32_t running = RunningPorts();
  for (int port = 0; port < kUiPortCount; ++port) {
    const auto& worker = PortThreads[port];
    if (!worker || (running & PortBit(port)) == 0 || !worker->CopyCompareRunning) continue;
    const uint32_t movedAt = worker->CopyCompareMovedAt;  // before the tick it is compared with
    if (platform::GetTickCount() - movedAt < kCopyCompareStallMs) return true;
  }
  return false;
}

bool CutOffDue() {
  return SystemIniSetting.ForceCutOffTimeOut != 0 &&
         ElapsedSeconds > static_cast<uint32_t>(SystemIniSetting.ForceCutOffTimeOut) && !StopAllOnError;
}

// The row of a port whose worker stopped answering: its last status in red, and why it ended.
void ShowForcedStop(int port) {
  toolkit::Label* label = PortContextControls[port].DeviceStatusLabel;
  if (!label) return;
  label->SetFontColor(toolkit::colors::Red);
  label->SetCaption(label->Caption() + "\r\n(TimeOut:Device No Response So Force to Stop)");
}

// The slot indicators that the run's workers did not set, each by its port's verdict: a worker
// left behind, or whose board did not answer it, leaves the pass light of the run start. A board
// that does not answer one of them is sent no more of them, and the row of each port whose light
// stays unset says so.
class MissingSlotIndicators {
 public:
  void Set(int port, bool passed) {
    const uint32_t portNumber = static_cast<uint32_t>(port) + 1;
    const int board = TesterBoardOfPort(portNumber);
    if (board < 0) return;
    const uint32_t boardBit = 1u << board;
    if ((silentBoards_ & boardBit) == 0 &&
        (passed ? SetTesterPortPassIndicator(portNumber) : SetTesterPortFailIndicator(portNumber))) {
      return;
    }
    silentBoards_ |= boardBit;
    toolkit::Label* label = PortContextControls[port].DeviceStatusLabel;
    if (label) label->SetCaption(label->Caption() + "\r\n(Slot Light Not Set: Tester Board No Response)");
  }

 private:
  uint32_t silentBoards_ = 0;
};

// The day-log line of a port whose worker stopped answering in step `step`, from what the run
// start wrote into its report record before the worker ran; the rest of the context is still
// the worker's.
PortReportLineInputs AbandonedPortReportLine(const PortMPContext& context, uint8_t step) {
  const PortReportRecord& started = context.PortReportRecord;
  PortReportLineInputs inputs;
  inputs.Record.PortIndex = started.PortIndex;
  inputs.Record.StartTime = started.StartTime;
  inputs.Record.EndTime = platform::GetLocalTime();
  std::memcpy(inputs.Record.Model, started.Model, sizeof inputs.Record.Model);
  std::memcpy(inputs.Record.SerialNumber, started.SerialNumber, sizeof inputs.Record.SerialNumber);
  std::memcpy(inputs.Record.PPID, started.PPID, sizeof inputs.Record.PPID);
  std::memcpy(inputs.Record.Guid, started.Guid, sizeof inputs.Record.Guid);
  inputs.Record.FinalResult = 2;
  inputs.MajorStepCode = step;
  inputs.SubErrorCode = kErrorStopRequest;
  return inputs;
}

}  // namespace

void TMainForm::TM_WaitInitializeCardFinishTimer(toolkit::Component&) {
  if (MPParameter.ReadRdtResultRun) {
    ReadRDTResultFinishHandle();
    return;
  }
  MPRunFinished = 1;
  TesterPowerRestored = 0;
  NormalMPFinishHandle();
}

void TMainForm::UpdatePassFailCountLabel() {
  LB_Status_PassFailCount.SetCaption(
      platform::Format("Total Test:%d     Pass:%d     Fail:%d", TotalTestCount, PassCount, FailCount));
}

void TMainForm::ResetSomePortErrorState() {
  StopAllOnError = 0;
  const int64_t failTimeOut = FailTimeOutSeconds();
  if (SystemIniSetting.ForceCutOffTimeOut != 0 && failTimeOut > SystemIniSetting.ForceCutOffTimeOut) {
    SystemIniSetting.ForceCutOffTimeOut = static_cast<int32_t>(std::min<int64_t>(failTimeOut, INT32_MAX));
  }
}

void TMainForm::SomePortWhileOneErrorHandling() {
  StopAllOnError = 1;
  // Without power a hanging drive goes away, and with it the call its worker waits in. The power
  // stays off whether or not the run's end switches off, so it is recorded for the next start or
  // scan to bring back.
  NoteFixtureOffWhenReady();
  PCIeTesterPowerOff();
  if (OneSlotTesterPresent) {
    PowerOffOneSlot447Tester();
    drivesLeftOff_ = DrivesLeftOff::OneSlotBoards;
  }
  platform::NamedMutexLock lock(ThreadMapMutex);
  RunningPortMask = 0;
}

void TMainForm::NormalMPFinishHandle() {
  // A close waits for the run, which it stops as the time limit does, and cuts off once it has
  // waited its bound.
  if (FailTimeOutExpired || closeRequested_) RequestStopOfAllWorkers();
  if (!StopAllOnError && CloseOverdue()) {
    SomePortWhileOneErrorHandling();
  } else if (CutOffDue() && !CopyCompareMovingOn()) {
    stationScan.Label_DriveCountMismatch.SetVisible(true);
    SomePortWhileOneErrorHandling();
  }
  if (RunningPorts() != 0) return;
  TM_WaitInitializeCardFinish.SetEnabled(false);
  const CloseHold runEnd(*this);

  bool failureStopsRepeat = false;
  MissingSlotIndicators missingIndicators;
  const uint32_t endStart = platform::GetTickCount();
  std::vector<RunDriveToFormat> drivesToFormat;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortThreads[port]) continue;
    // Taken before the worker's end: one left behind takes its context along.
    PortMPContext& context = PortThreads[port]->Context();
    // The step a worker that the run leaves behind was in.
    const uint8_t stepAtEnd = StepCodeOf(context);
    // A result counts once the worker's end is settled; one left behind in its flow has
    // recorded none.
    const std::optional<bool> result = EndPortWorker(port, endStart);
    const bool finished = result.has_value();
    const bool passed = result.value_or(false);
    const bool indicatorSet = PortThreads[port] && PortThreads[port]->SlotIndicatorSet;
    if (passed) {
      ++PassCount;
    } else {
      ++FailCount;
      if (SystemIniSetting.RepeatMPFailStop != 0) failureStopsRepeat = true;
    }
    // The serial was set at the run start; no worker writes it.
    if (SystemIniSetting.SaveSNIni != 0) WriteResultMarkerFile(platform::FieldText(context.SerialText), passed);
    if (finished) {
      LinePortResults[port] = passed ? context.SubErrorCode : context.MajorStepCode;
      if (SystemIniSetting.SaveLogFile != 0) WritePortReportLine(context, ShowOperatorMessage);
      StorePortRunSummary(port, context);
      if (std::optional<RunDriveToFormat> drive = DriveToFormatAfterRun(port, context)) {
        drivesToFormat.push_back(std::move(*drive));
      }
    } else {
      ShowForcedStop(port);
      LinePortResults[port] = stepAtEnd;
      if (SystemIniSetting.SaveLogFile != 0) {
        WritePortReportLine(AbandonedPortReportLine(context, stepAtEnd), ShowOperatorMessage);
      }
      StoreAbandonedPortRunSummary(port, stepAtEnd);
    }
    if (!indicatorSet) missingIndicators.Set(port, passed);
    PortThreads[port].reset();
  }
  // A batch of barcodes serves one run: the next asks for its own.
  ClearBarcodeInput();
  FreeVendorLibraries();
  // The halt ends with a close, and a closing station formats nothing and starts nothing more.
  if (AutoRunMode && NoCloseAfterRun && !closeRequested_) {
    WaitWhileHaltOnErrorFile([this] { return closeRequested_; });
  }
  if (!closeRequested_) FormatDrivesAfterRun(drivesToFormat);
  if (!DoNotPowerOff) PowerOffAfterRun();
  if (SystemIniSetting.KMBMPMode != 0) serialLink.SendResultCodesToRS232(LinePortResults);
  UpdatePassFailCountLabel();
  SaveConfigurationAfterRun();
  InitialCardSpendTimeHandle(false);
  if (!closeRequested_) ShowNextRunControls();
  EnableFormBase();
  // Off before the repeat: its run start arms the time limit of the next run.
  TM_FailTimeOut.SetEnabled(false);
  if (SystemIniSetting.ShowRepeatMP != 0 && CheckBox_RepeatMP.Checked() && !failureStopsRepeat && !closeRequested_) {
    BTN_RestartClick(BTN_Restart);
  }
  if (AutoRunMode) {
    NoteCommandLineRunEnded();
    SaveIniNameToSystemIni("Default.ini");
    CloseAndTerminate();
  }
}

void TMainForm::PowerOffAfterRun() {
  if (UsbBridgeMode) {
    UsbBridgePortsPowerOff();
    drivesLeftOff_ = DrivesLeftOff::Bridges;
  } else if (SystemIniSetting.UseInboxDriver != 0) {
    SwitchInboxDriverFixtureOff();
  } else {
    NoteDriversStoppedAndFixtureOff();
    StopNvmeDriverAllPorts();
    PCIeTesterPowerOff();
  }
  if (OneSlotTesterPresent) {
    PowerOffOneSlot447Tester();
    drivesLeftOff_ = DrivesLeftOff::OneSlotBoards;
  }
  portPanels.ResetDeviceButtons();
}

void TMainForm::ShowNextRunControls() {
  if (SystemIniSetting.ShowChangeDeviceDialog != 0 && FM_MPFinishPopChangeDevice != nullptr) {
    FM_MPFinishPopChangeDevice->ShowModal();
  } else if (SystemIniSetting.WendmarkMPMode != 0) {
    BTN_Stop.SetCaption("Power On.");
    BTN_Stop.SetLeft(kWendmarkStopButtonLeft);
    BTN_Stop.SetVisible(true);
  } else {
    BTN_Restart.SetVisible(true);
    BTN_Stop.SetVisible(true);
    if (SystemIniSetting.KMBMPMode != 0) {
      operatorPage.Button_KMBRestart.Show();
      operatorPage.Button_KMBStop.Show();
    }
  }
}

void TMainForm::SaveConfigurationAfterRun() {
  parameterPage.UpdateParameterFromPageUI();
  // Without a chosen configuration there is no file to keep it in.
  if (configList.CMB_ConfigList.Text().empty()) return;
  const std::string path = ConfigFilePath(configList.CMB_ConfigList.Text());
  try {
    ClearReadOnlyAndSaveConfig(path);
  } catch (const platform::IniWriteError& error) {
    ShowErrorMessage(error.what());
  }
}

void TMainForm::ReadRDTResultFinishHandle() {
  const int portOfInterest = rdtPage.SelectedPort();
  if (closeRequested_) RequestStopOfAllWorkers();
  if (CutOffDue() || (!StopAllOnError && CloseOverdue())) SomePortWhileOneErrorHandling();
  if (RunningPorts() != 0) return;
  TM_WaitInitializeCardFinish.SetEnabled(false);
  const CloseHold readEnd(*this);
  const uint32_t endStart = platform::GetTickCount();
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortThreads[port]) continue;
    // Taken before the worker's end: one left behind takes its context along.
    const PortMPContext& context = PortThreads[port]->Context();
    if (EndPortWorker(port, endStart).has_value()) StoreRdtReadResult(port, context);
    PortThreads[port].reset();
  }
  FreeVendorLibraries();
  ShowRdtReadRunEnd(portOfInterest);
  InitialCardSpendTimeHandle(false);
  TM_FailTimeOut.SetEnabled(false);
}
