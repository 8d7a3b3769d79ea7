/*
 * Takes one port through its production run as a table of steps. The entry function loads the
 * manufacturing key, opens the trace and resets the port status; RunFlowSteps then walks the
 * table, and the closing function reports the outcome and frees the memory whether or not the
 * steps passed. Conditions read the port's context and the run's options, and small wrappers turn
 * the work's bool into a step result. Wrappers and failure handlers share the context's report
 * record, where a group's first step writes 1 and its failure handler overwrites that with 2.
 */
#include "engine/InitCardFlow.h"

#include <cstring>
#include <mutex>
#include <string>

#include "device/CommonServices.h"
#include "engine/CopyCompare.h"
#include "engine/DownloadSteps.h"
#include "engine/DriveFormatting.h"
#include "engine/FlowSteps.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/PretestStep.h"
#include "engine/QcProcedure.h"
#include "engine/ReadBackSteps.h"
#include "engine/SlcTlcNamespaces.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "engine/WorkerResultText.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {
// The PSID/MSID block: the first 32 bytes of the PSID text, then 16 of the MSID, zeros after.
constexpr size_t kPsidMsidBlockSize = 512;
constexpr size_t kPsidBytes = 32;
constexpr size_t kMsidBytes = 16;

StepResult InitMemoryStep(InitQvxDiskThread& worker) {
  return InitMemory(worker.Context(), worker.Run().Options) ? StepResult::Done : StepResult::Failed;
}
void InitMemoryFailed(InitQvxDiskThread& worker) {
  worker.Context().SubErrorCode = kErrorInitMemory;
  worker.ShowStepStatus("Init Memory Fail", kInitMemoryFailProgress, false);
}

// A requested stop ends the flow as failed before the run-mode check; the row has no failure
// handler, so nothing more is recorded here.
StepResult StopCheckStep(InitQvxDiskThread& worker) {
  return worker.CheckStopRequest() ? StepResult::Failed : StepResult::Done;
}

// Reads the run mode before any download and keeps it on the worker. The row has no failure
// handler, so the error codes are recorded here; it also keeps the step code, so a failure shows
// under the memory step.
StepResult CheckRunModeStep(InitQvxDiskThread& worker) {
  uint8_t runMode = 0;
  if (!worker.Entries().dll_QvxPtestCheckRunMode(worker.HandleSlot(), &runMode, StatusTableOf(worker.Context()))) {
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
// Needs the pretest as well, so the grade-only option by itself does not cut the flow short.
bool GradeOnlyEndRuns(const InitQvxDiskThread& worker) {
  return worker.Context().DoPretest != 0 && worker.Context().OnlyCheckB1xSameGrade != 0;
}
bool IspRuns(const InitQvxDiskThread& worker) { return worker.Context().ProgramISP != 0; }
// Builds on the ISP condition, and the programming condition below builds on this one, so the key
// is programmed only in a run that also downloads it; ProgramEfuseKey set alone does nothing.
bool DownloadEfuseKeyRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && worker.Context().PortRunSettings.DownloadEfuseKey;
}
bool ProgramEfuseKeyRuns(const InitQvxDiskThread& worker) {
  return DownloadEfuseKeyRuns(worker) && worker.Context().PortRunSettings.ProgramEfuseKey;
}
// Two ways lead here once the ISP is programmed: the button setting alone, or a barcode option
// together with an OemSecurityIndex of 1 or more. With barcodes on and index 0 the step is skipped
// unless the button setting is set.
bool SetPsidMsidRuns(const InitQvxDiskThread& worker) {
  const PortRunSettings& settings = worker.Context().PortRunSettings;
  const __SYSTEM_INI& options = worker.Run().Options;
  const bool barcodes = options.ENABLEBARCODE != 0 || options.AutoBarCode != 0;
  return IspRuns(worker) && (settings.SetPsidByButton || (barcodes && settings.OemSecurityIndex >= 1));
}
bool ProductionFlagRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && worker.Context().PortRunSettings.ProgramProductionFlag;
}

// Does not look at DoPretest or ProgramISP, so this download can run in a flow that skips both.
bool RxMpispRuns(const InitQvxDiskThread& worker) {
  const PortMPContext& context = worker.Context();
  return context.Halvard != 0 && context.Brevik == 0 && context.DownloadRXMPISP != 0;
}
// The read-back compares run only on a station that asks for them, and not for RDT firmware.
bool ReadBackRuns(const InitQvxDiskThread& worker) {
  return IspRuns(worker) && worker.Run().Options.CheckMPInfoAndInfoBlockData != 0 && worker.Context().ProgramRDT == 0;
}

StepResult RxMpispStep(InitQvxDiskThread& worker) { return Outcome(DownloadRxMPISP(worker)); }
// Opens the pretest group: its field is set to 1 here, and the pretest step that follows changes
// it only on failure.
StepResult MpispStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.PretestStepResult = 1;
  return Outcome(DownloadMPISP(worker));
}
StepResult PretestStep(InitQvxDiskThread& worker) { return Outcome(DoPretest(worker)); }
// Opens the ISP group, which also takes in the info block, MP info and reset steps; their failures
// turn this same field to 2.
StepResult IspStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.DownloadIspStepResult = 1;
  return Outcome(DownloadIsp(worker));
}
StepResult InfoBlockStep(InitQvxDiskThread& worker) { return Outcome(WriteInfoBlock(worker)); }
StepResult MpInfoStep(InitQvxDiskThread& worker) { return Outcome(WriteMpInfo(worker)); }
StepResult MpInfoCompareStep(InitQvxDiskThread& worker) { return Outcome(CompareMPInfoData(worker)); }
StepResult ResetStep(InitQvxDiskThread& worker) { return Outcome(ResetDrive(worker)); }
// Has a report field of its own, so a drive that took the ISP but does not start in it is told
// apart from a failed download.
StepResult IspModeStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.CheckIspStepResult = 1;
  return Outcome(CheckIspMode(worker));
}
void FailCheckIspGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.CheckIspStepResult = 2; }
StepResult InfoBlockCompareStep(InitQvxDiskThread& worker) { return Outcome(CheckMPInfoAndInfoBlockData(worker)); }

// Ends the table as passed, so the ISP, QC and final rows are not reached and FinalResult is not
// set to 1 by this flow.
StepResult GradeOnlyEnd(InitQvxDiskThread&) { return StepResult::FlowPassed; }

// Needs a port-map entry that holds a controller; the four vendor command steps reach the drive
// through it.
QV5813RN& ControllerOf(InitQvxDiskThread& worker) { return *worker.Context().PortMapEntry->Controller; }

// The four vendor commands of the ISP group that the device layer sends: each shows its status
// first and fails with the vendor-command call number.
constexpr int kVendorStepProgress = 88;

// Also marks the ISP group as failed, even for the PSID/MSID and production flag steps, which run
// after the reset and the ISP mode check.
void RecordVendorFailure(InitQvxDiskThread& worker, uint8_t subErrorCode) {
  worker.Context().SubErrorCode = subErrorCode;
  worker.Context().DllApiCode = kApiVendorCommand;
  FailDownloadIspGroup(worker);
}

StepResult DownloadEfuseKeyStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Download eFuse Key", kVendorStepProgress, true);
  // The whole key buffer is sent, as InitCardFlow filled it before the first step; a result of 0
  // is success, as for the other three commands.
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
  // Both copies take a fixed width without looking for a terminator: the PSID fills bytes 0 to 31,
  // the MSID 32 to 47, and bytes 48 to 511 keep the zeros of the initializer.
  std::memcpy(block, context.PsidText, kPsidBytes);
  std::memcpy(block + kPsidBytes, context.PortRunSettings.MsidText, kMsidBytes);
  return Outcome(ControllerOf(worker).SetPsidMsid(block, sizeof block) == 0);
}
// The step has no code of its own until it fails; its error code keeps it from showing as passed.
void SetPsidMsidFailed(InitQvxDiskThread& worker) {
  RecordStepCode(worker.Context(), kStepSetPsidMsid);
  RecordVendorFailure(worker, kErrorSetPsidMsid);
}

StepResult ProductionFlagStep(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Program production flag", kVendorStepProgress, true);
  return Outcome(ControllerOf(worker).WriteProductionFlag() == 0);
}
void ProductionFlagFailed(InitQvxDiskThread& worker) { RecordVendorFailure(worker, kErrorProgramProductionFlag); }

bool QcRuns(const InitQvxDiskThread& worker) { return worker.Context().DoQC != 0; }
bool PcieLaneRuns(const InitQvxDiskThread& worker) { return worker.Context().CheckPCIeLane != 0; }
bool CopyCompareRuns(const InitQvxDiskThread& worker) { return worker.Context().DoCopyCompare != 0; }
// Implies the copy compare, so a clean never runs without the compare row ahead of it.
bool CleanCopyCompareRuns(const InitQvxDiskThread& worker) {
  return CopyCompareRuns(worker) && CopyCompareSettingsOf(worker.Context()).ClearCopyCompare != 0;
}
bool NamespaceSplitRuns(const InitQvxDiskThread& worker) {
  return worker.Run().Options.ShowSlcNsPercentage != 0 && worker.Context().PortRunSettings.SplitSlcNamespace;
}
// Only a drive behind a USB bridge is formatted by its worker; the others at the run's end.
bool FormatRuns(const InitQvxDiskThread& worker) {
  return worker.Context().PortRunSettings.FormatAfterRun && worker.Run().UsbBridgeMode != 0;
}

// ProgramRDT picks the check: RDT firmware gets RdtQcCheck, other firmware DoQcProcedure, and both
// report through the same field.
StepResult QcStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.QcCheckStepResult = 1;
  return Outcome(worker.Context().ProgramRDT ? RdtQcCheck(worker) : DoQcProcedure(worker));
}
void FailQcGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.QcCheckStepResult = 2; }
StepResult PcieLaneStep(InitQvxDiskThread& worker) { return Outcome(CheckPcieLane(worker)); }
StepResult CopyCompareStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.CopyCompareStepResult = 1;
  return Outcome(DoCopyCompare(worker));
}
void FailCopyCompareGroup(InitQvxDiskThread& worker) { worker.Context().PortReportRecord.CopyCompareStepResult = 2; }
// Keeps a field apart from the compare's, so a failed clean leaves the compare's 1 standing.
StepResult CleanCopyCompareStep(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.ClearCopyCompareStepResult = 1;
  return Outcome(CleanCopyCompare(worker));
}
void FailCleanCopyCompareGroup(InitQvxDiskThread& worker) {
  worker.Context().PortReportRecord.ClearCopyCompareStepResult = 2;
}
// The split and the format cannot fail the flow.
StepResult NamespaceSplitStep(InitQvxDiskThread& worker) {
  SetSlcNamespacePercentage(worker);
  return StepResult::Done;
}
StepResult FormatStep(InitQvxDiskThread& worker) {
  FormatTargetDevice(worker);
  return StepResult::Done;
}

// Reached only when no earlier row failed or ended the flow early, which is why FinalResult can be
// set without a further check.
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
    {QcRuns, "Step8: Do QC\r\n", kStepDoQc, QcStep, FailQcGroup},
    {PcieLaneRuns, "Step8.1: Check PCIe Lane\r\n", kStepCheckPcieLane, PcieLaneStep, nullptr},
    {CopyCompareRuns, "Step9: Do Copy Compare\r\n", kStepCopyCompare, CopyCompareStep, FailCopyCompareGroup},
    {CleanCopyCompareRuns, "Step9-2: Clean Copy Compare\r\n", kKeepStepCode, CleanCopyCompareStep,
     FailCleanCopyCompareGroup},
    {NamespaceSplitRuns, nullptr, kKeepStepCode, NamespaceSplitStep, nullptr},
    {FormatRuns, "Step10: Format Target device\r\n", kKeepStepCode, FormatStep, nullptr},
    {nullptr, "Final: Update Device Information\r\n", kKeepStepCode, FinalStep, nullptr},
};

// Without EnableDebugLog no trace file is created and no header is written here. The serial and
// PPID texts go in as they are, the PSID only in its masked form.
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
  // The dump is skipped when there is no status table, and it has to stay ahead of FreeMemory
  // because it still reads the table.
  if (const uint8_t* statusTable = StatusTableOf(context)) {
    DumpBufferToFile(worker.Run().TestResultFolder, "StatusTable.bin", std::span(statusTable, kDefaultStatusTableBytes),
                     worker.Port(), platform::FieldText(context.SerialText), passed);
  }
  FreeMemory(context);
  context.PortReportRecord.EndTime = platform::GetLocalTime();
  // Both outcomes are written, so the caller can tell a failed port from one that has not
  // finished.
  if (context.Halvard && worker.Run().AutoRunMode) AppendAutoRunResult(worker.Port(), passed);
}
}  // namespace

bool InitCardFlow(InitQvxDiskThread& worker) {
  // Copies as many bytes as the worker's buffer holds, so the file buffer must be at least that
  // large; done before the steps because the eFuse key step sends this copy.
  std::memcpy(worker.ManufacturingKey, worker.Run().Files.ManufacturingKeyFile, sizeof worker.ManufacturingKey);
  OpenTrace(worker);
  worker.ResetPortStatus();
  const bool passed = RunFlowSteps(worker, kMainFlowSteps);
  CloseFlow(worker, passed);
  return passed;
}

std::string AutoRunResultPath() { return AppDir + "InitCardResult.log"; }

// Each port's line is appended, so results of an earlier run stay in the file until this removes
// it.
void ClearAutoRunResult() { platform::DeleteFile(AutoRunResultPath()); }
