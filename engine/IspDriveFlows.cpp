#include "engine/IspDriveFlows.h"

#include <cctype>
#include <cstdint>

#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/FlashIdBlock.h"
#include "device/QV5813RN.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/QcProcedure.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerResultText.h"

namespace {

// ISP firmware numbers from this one on clear SMART.
constexpr int kFirstClearSmartFirmware = 1027;
constexpr uint32_t kClearSmartTimeoutSeconds = 30;
constexpr uint32_t kClearSmartPauseMs = 500;
constexpr uint32_t kFormattedNamespace = 1;

bool Fail(PortMPContext& context, uint8_t error) {
  context.SubErrorCode = error;
  return false;
}

// The flash-ID block reads, and names the ISP firmware as running.
bool CheckIspRunMode(QV5813RN* controller, PortMPContext& context) {
  FlashIdBlock flashId{};
  if (!controller || controller->ReadFlashId(&flashId, sizeof flashId, 0) != 0) return Fail(context, kErrorReadFlashId);
  return flashId.runMode == kRunModeIsp || Fail(context, kErrorNotIspMode);
}

// A firmware that does not name itself with 'Q' is not asked; one whose number is not four
// digits counts as one too old.
bool FirmwareClearsSmart(const DriveInfoBlock& driveInfo) {
  if (driveInfo.firmwareVersion[0] != kIspFirmwareMark) return true;
  int number = 0;
  for (size_t i = 1; i <= kIspFirmwareNumberDigits; ++i) {
    const uint8_t digit = driveInfo.firmwareVersion[i];
    if (!std::isdigit(digit)) return false;
    number = number * 10 + (digit - '0');
  }
  return number >= kFirstClearSmartFirmware;
}

bool ClearSmart(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  QV5813RN* controller = worker.Controller();
  if (!CheckIspRunMode(controller, context)) return false;
  DriveInfoBlock driveInfo{};
  if (controller->ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) return Fail(context, kErrorReadDriveInfo);
  if (!FirmwareClearsSmart(driveInfo)) return Fail(context, kErrorFirmwareNotSupported);
  controller->SetTimeout(kClearSmartTimeoutSeconds);  // kept for the rest of the run
  if (controller->ClearSmart() != 0) return Fail(context, kErrorClearSmart);
  Delay(kClearSmartPauseMs);
  if (controller->FormatNvm(kFormattedNamespace) != 0) return Fail(context, kErrorFormatNvm);
  Delay(kClearSmartPauseMs);
  return true;
}

}  // namespace

bool QcOnlyFlow(InitQvxDiskThread& worker) {
  worker.ResetPortStatus();
  RecordStepCode(worker.Context(), kStepDoQc);
  const bool passed = CheckIspRunMode(worker.Controller(), worker.Context()) && DoQcProcedure(worker);
  ShowResultText(worker);
  return passed;
}

bool ClearSmartFlow(InitQvxDiskThread& worker) {
  worker.ResetPortStatus();
  RecordStepCode(worker.Context(), kStepClearSmart);
  const bool passed = ClearSmart(worker);
  ShowResultText(worker);
  return passed;
}
