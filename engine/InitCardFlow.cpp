#include "engine/InitCardFlow.h"

#include <string>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "engine/DllEntryPoints.h"
#include "engine/FlowSteps.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {
constexpr int kInitMemoryFailProgress = 5;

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

// The automatic run of the Halvard mode leaves its last port's outcome for the caller; each
// write replaces the file whole, so it holds one port's text.
void WriteAutoRunResult(bool passed) {
  const std::string_view text = passed ? "Success" : "Fail";
  platform::WriteFileAtomic(AppDir + "InitCardResult.log",
                            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void CloseFlow(InitQvxDiskThread& worker, bool passed) {
  PortMPContext& context = worker.Context();
  worker.ReadDriveInfoToContext();
  if (context.KMBMPMode) worker.ShowFinalResult();
  if (const uint8_t* statusTable = StatusTableOf(context)) {
    DumpBufferToFile("StatusTable.bin", std::span(statusTable, kDefaultStatusTableBytes), worker.Port(),
                     platform::FieldText(context.SerialText), passed);
  }
  FreeMemory(context);
  context.PortReportRecord.EndTime = platform::GetLocalTime();
  if (context.Halvard && AutoRunMode) WriteAutoRunResult(passed);
}
}  // namespace

bool InitCardFlow(InitQvxDiskThread& worker) {
  OpenTrace(worker);
  worker.ResetPortStatus();
  const bool passed = RunFlowSteps(worker, kMainFlowSteps);
  CloseFlow(worker, passed);
  return passed;
}
