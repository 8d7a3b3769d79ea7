#include "engine/InitCardFlow.h"

#include <cstring>
#include <mutex>
#include <string>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "engine/DllEntryPoints.h"
#include "engine/DownloadSteps.h"
#include "engine/FlowSteps.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/MPFileStore.h"
#include "engine/PretestStep.h"
#include "engine/ReadBackSteps.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "engine/WorkerResultText.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {
constexpr int kInitMemoryFailProgress = 5;
// The PSID/MSID block: the first 32 bytes of the PSID text, then 16 of the MSID, zeros after.
constexpr size_t kPsidMsidBlockSize = 512;
constexpr size_t kPsidBytes = 32;
constexpr size_t kMsidBytes = 16;

StepResult InitMemoryStep(InitQvxDiskThread& worker) {
  return InitMemory(worker.Context()) ? StepResult::Done : StepResult::Failed;
}
void InitMemoryFailed(InitQvxDiskThread& worker) {
  worker.Context().SubErrorCode = kErrorInitMemory;
  worker.ShowStepStatus("Init Memory Fail", kInitMemoryFailProgress, false);
}

StepResult StopCheckStep(InitQvxDiskThread& worker) {
  return worker.CheckStopRequest() ? StepResult::Failed : StepResult::Done;
}

StepResult CheckRunModeStep(InitQvxDiskThread& worker) {
  uint8_t runMode = 0;
  if (!dll_QvxPtestCheckRunMode(worker.HandleSlot(), &runMode, StatusTableOf(worker.Context()))) {
    RecordLibraryFailure(worker.Context(), kErrorCheckRunMode, kApiCheckRunMode);
    return StepResult::Failed;
  }
  worker.DriveRunMode = runMode;
  return StepResult::Done;
}

// The step results of the day log's columns: a group's field is 1 once it started, 2 when one
// of its steps failed.
void FailPretestGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.PretestStepResult = 2; }
void FailDownloadIspGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.DownloadIspStepResult = 2; }

StepResult Outcome(bool passed) { return passed ? StepResult::Done : StepResult::Failed; }

bool PretestRuns(const InitQvxDiskThread& worker) { return worker.Context().DoPretest != 0; }
bool GradeOnlyEndRuns(const InitQvxDiskThread& worker) {
  return worker.Context().DoPretest != 0 && worker.Context().OnlyCheckB1xSameGrade != 0;
}
bool IspRuns(const InitQvxDiskThread& worker) { return worker.Context().ProgramISP != 0; }
bool DownloadEfuseKeyRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && worker.Context().PortRunSettings.DownloadEfuseKey;
}
bool ProgramEfuseKeyRuns(const InitQvxDiskThread& worker) {
  return DownloadEfuseKeyRuns(worker) && worker.Context().PortRunSettings.ProgramEfuseKey;
}
bool SetPsidMsidRuns(const InitQvxDiskThread& worker) {
  const PortRunSettings& settings = worker.Context().PortRunSettings;
  const bool barcodes = SystemIniSetting.ENABLEBARCODE != 0 || SystemIniSetting.AutoBarCode != 0;
  return IspRuns(worker) && (settings.SetPsidByButton || (barcodes && settings.OemSecurityIndex >= 1));
}
bool ProductionFlagRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && worker.Context().PortRunSettings.ProgramProductionFlag;
}

bool RxMpispRuns(const InitQvxDiskThread& worker) {
  const PortMPContext& context = worker.Context();
  return context.Halvard != 0 && context.Brevik == 0 && context.DownloadRXMPISP != 0;
}
// The read-back compares run only on a station that asks for them, and not for RDT firmware.
bool ReadBackRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && SystemIniSetting.CheckMPInfoAndInfoBlockData != 0 && worker.Context().ProgramRDT == 0;
}

StepResult RxMpispStep(InitQvxDiskThread& worker) { return Outcome(DownloadRxMPISP(worker)); }
StepResult MpispStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.PretestStepResult = 1;
  return Outcome(DownloadMPISP(worker));
}
StepResult PretestStep(InitQvxDiskThread& worker) { return Outcome(DoPretest(worker)); }
StepResult IspStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.DownloadIspStepResult = 1;
  return Outcome(DownloadIsp(worker));
}
StepResult InfoBlockStep(InitQvxDiskThread& worker) { return Outcome(WriteInfoBlock(worker)); }
StepResult MpInfoStep(InitQvxDiskThread& worker) { return Outcome(WriteMpInfo(worker)); }
StepResult MpInfoCompareStep(InitQvxDiskThread& worker) { return Outcome(CompareMPInfoData(worker)); }
StepResult ResetStep(InitQvxDiskThread& worker) { return Outcome(ResetDrive(worker)); }
StepResult IspModeStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.CheckIspStepResult = 1;
  return Outcome(CheckIspMode(worker));
}
void FailCheckIspGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.CheckIspStepResult = 2; }
StepResult InfoBlockCompareStep(InitQvxDiskThread& worker) { return Outcome(CheckMPInfoAndInfoBlockData(worker)); }

StepResult GradeOnlyEnd(InitQvxDiskThread&) { return StepResult::FlowPassed; }

QV5813RN& ControllerOf(InitQvxDiskThread& worker) { return *worker.Context().PortMapEntry->Controller; }

// The four vendor commands of the ISP group that the device layer sends: each shows its status
// first and fails with the vendor-command call number.
constexpr int kVendorStepProgress = 88;

void RecordVendorFailure(InitQvxDiskThread& worker, uint8_t subErrorCode) {
  worker.Context().SubErrorCode = subErrorCode;
  worker.Context().DllApiCode = kApiVendorCommand;
  FailDownloadIspGroup(worker);
}

StepResult DownloadEfuseKeyStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Download eFuse Key", kVendorStepProgress, true);
  return Outcome(ControllerOf(worker).DownloadEfuse(worker.ManufacturingKey, sizeof worker.ManufacturingKey) == 0);
}
void DownloadEfuseKeyFailed(InitQvxDiskThread& worker) { RecordVendorFailure(worker, kErrorDownloadEfuseKey); }

StepResult ProgramEfuseKeyStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Program eFuse Key", kVendorStepProgress, true);
  return Outcome(ControllerOf(worker).WriteEfuse() == 0);
}
void ProgramEfuseKeyFailed(InitQvxDiskThread& worker) { RecordVendorFailure(worker, kErrorProgramEfuseKey); }

StepResult SetPsidMsidStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Set PSID/MSID", kVendorStepProgress, true);
  uint8_t block[kPsidMsidBlockSize] = {};
  const PortMPContext& context = worker.Context();
  std::memcpy(block, context.PsidText, kPsidBytes);
  std::memcpy(block + kPsidBytes, context.PortRunSettings.MsidText, kMsidBytes);
  return Outcome(ControllerOf(worker).SetPsidMsid(block, sizeof block) == 0);
}
// The step has no code of its own until it fails; its error code keeps it from showing as passed.
void SetPsidMsidFailed(InitQvxDiskThread& worker) {
  worker.Context().MajorStepCode = kStepSetPsidMsid;
  RecordVendorFailure(worker, kErrorSetPsidMsid);
}

StepResult ProductionFlagStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Program production flag", kVendorStepProgress, true);
  return Outcome(ControllerOf(worker).WriteProductionFlag() == 0);
}
void ProductionFlagFailed(InitQvxDiskThread& worker) { RecordVendorFailure(worker, kErrorProgramProductionFlag); }

StepResult FinalStep(InitQvxDiskThread& worker) {
  worker.UpdateDeviceInformation();  // records step 63h; its own failures leave the result as it is
  worker.Context().PortReportRecord.FinalResult = 1;
  return StepResult::Done;
}

// The main flow's steps in their order.
constexpr FlowStep kMainFlowSteps[] = {
    {nullptr, "Step0: Init Memory\r\n", kStepInitMemory, InitMemoryStep, InitMemoryFailed},
    {nullptr, nullptr, kKeepStepCode, StopCheckStep, nullptr},
    {nullptr, nullptr, kKeepStepCode, CheckRunModeStep, nullptr},
    {RxMpispRuns, "Step0-1: Download RX MPISP\r\n", kStepDownloadRxMpisp, RxMpispStep, nullptr},
    {PretestRuns, "Step1: Download MPISP\r\n", kStepDownloadMpisp, MpispStep, FailPretestGroup},
    {PretestRuns, "Step2: Do Pretest\r\n", kStepDoPretest, PretestStep, FailPretestGroup},
    {GradeOnlyEndRuns, nullptr, kStepGradeOnlyEnd, GradeOnlyEnd, nullptr},
    {IspRuns, "Step3: Download ISP\r\n", kStepDownloadIsp, IspStep, FailDownloadIspGroup},
    {IspRuns, "Step4: Write Info Block\r\n", kStepWriteInfoBlock, InfoBlockStep, FailDownloadIspGroup},
    {IspRuns, "Step5: Write MP Info\r\n", kStepWriteMpInfo, MpInfoStep, FailDownloadIspGroup},
    {DownloadEfuseKeyRuns, "Step5.1: Download eFuse Key\r\n", kStepDownloadEfuseKey, DownloadEfuseKeyStep,
     DownloadEfuseKeyFailed},
    {ProgramEfuseKeyRuns, "Step5.2: Program eFuse Key\r\n", kStepProgramEfuseKey, ProgramEfuseKeyStep,
     ProgramEfuseKeyFailed},
    {ReadBackRuns, "       <3>CompareMPInfoData()\r\n", kStepMpInfoCompare, MpInfoCompareStep, nullptr},
    {IspRuns, "Step6: Reset CPU\r\n", kStepResetCpu, ResetStep, FailDownloadIspGroup},
    {IspRuns, "Step7: Check If ISP Mode\r\n", kStepCheckIspMode, IspModeStep, FailCheckIspGroup},
    {ReadBackRuns, "       <2>CheckMPInfoAndInfoBlockData()\r\n", kStepMpInfoCompare, InfoBlockCompareStep, nullptr},
    {SetPsidMsidRuns, "Step7.1: Set PSID/MSID\r\n", kKeepStepCode, SetPsidMsidStep, SetPsidMsidFailed},
    {ProductionFlagRuns, "Step7.2: Program production flag\r\n", kStepProgramProductionFlag, ProductionFlagStep,
     ProductionFlagFailed},
    {nullptr, "Final: Update Device Information\r\n", kKeepStepCode, FinalStep, nullptr},
};

void OpenTrace(InitQvxDiskThread& worker) {
  const PortMPContext& context = worker.Context();
  if (!context.EnableDebugLog) return;
  worker.CreateTraceFile();
  worker.AppendTrace(platform::Format("\r\n*** Device SN:%s ***\r\n", std::string(platform::FieldText(context.SerialText)).c_str()));
  worker.AppendTrace(platform::Format("\r\n*** Device PPID:%s ***\r\n", std::string(platform::FieldText(context.PpidText)).c_str()));
  worker.AppendTrace(
      platform::Format("\r\n*** Device PSID:%s ***\r\n", MaskedPsidText(platform::FieldText(context.PsidText)).c_str()));
}

// The automatic run of the Halvard mode leaves each port's outcome for the caller, one line a
// port; the workers append theirs one at a time.
std::mutex autoRunResultMutex;

void AppendAutoRunResult(int port, bool passed) {
  std::lock_guard lock(autoRunResultMutex);
  platform::AppendTextFile(AutoRunResultPath(), platform::Format("Port%d:%s\r\n", port, passed ? "Success" : "Fail"));
}

void CloseFlow(InitQvxDiskThread& worker, bool passed) {
  PortMPContext& context = worker.Context();
  worker.ReadDriveInfoToContext();
  if (context.KMBMPMode) {
    worker.ShowFinalResult();
  } else {
    ShowResultText(worker);
  }
  if (const uint8_t* statusTable = StatusTableOf(context)) {
    DumpBufferToFile("StatusTable.bin", std::span(statusTable, kDefaultStatusTableBytes), worker.Port(),
                     platform::FieldText(context.SerialText), passed);
  }
  FreeMemory(context);
  context.PortReportRecord.EndTime = platform::GetLocalTime();
  if (context.Halvard && AutoRunMode) AppendAutoRunResult(worker.Port(), passed);
}
}  // namespace

bool InitCardFlow(InitQvxDiskThread& worker) {
  std::memcpy(worker.ManufacturingKey, MPFileStore.ManufacturingKeyFile, sizeof worker.ManufacturingKey);
  OpenTrace(worker);
  worker.ResetPortStatus();
  const bool passed = RunFlowSteps(worker, kMainFlowSteps);
  CloseFlow(worker, passed);
  return passed;
}

std::string AutoRunResultPath() { return AppDir + "InitCardResult.log"; }

void ClearAutoRunResult() { platform::DeleteFile(AutoRunResultPath()); }
