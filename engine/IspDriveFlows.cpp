#include "engine/IspDriveFlows.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "device/CommonServices.h"
#include "device/QV5813RN.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/QcProcedure.h"
#include "engine/StepCodes.h"
#include "engine/WorkerResultText.h"

namespace {

constexpr uint32_t kDriveInfoBytes = 1024;
// The ISP firmware names itself at drive-information byte 512: 'Q', then its number in four
// decimal digits; numbers from 1027 on clear SMART.
constexpr size_t kFirmwareNameByte = 512;
constexpr char kFirmwareNameMark = 'Q';
constexpr size_t kFirmwareNumberDigits = 4;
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
  std::array<uint8_t, kFlashIdBlockLength> flashId{};
  if (!controller || controller->ReadFlashId(flashId.data(), kFlashIdBlockLength, 0) != 0) {
    return Fail(context, kErrorReadFlashId);
  }
  return flashId[kFlashIdRunModeOffset] == kRunModeIsp || Fail(context, kErrorNotIspMode);
}

// A firmware that does not name itself with 'Q' is not asked; one whose number is not four
// digits counts as one too old.
bool FirmwareClearsSmart(const std::array<uint8_t, kDriveInfoBytes>& driveInfo) {
  if (driveInfo[kFirmwareNameByte] != kFirmwareNameMark) return true;
  int number = 0;
  for (size_t i = 1; i <= kFirmwareNumberDigits; ++i) {
    const uint8_t digit = driveInfo[kFirmwareNameByte + i];
    if (!std::isdigit(digit)) return false;
    number = number * 10 + (digit - '0');
  }
  return number >= kFirstClearSmartFirmware;
}

bool ClearSmart(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  QV5813RN* controller = worker.Controller();
  if (!CheckIspRunMode(controller, context)) return false;
  std::array<uint8_t, kDriveInfoBytes> driveInfo{};
  if (controller->ReadDriveInfo(driveInfo.data(), kDriveInfoBytes) != 0) return Fail(context, kErrorReadDriveInfo);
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
  worker.Context().MajorStepCode = kStepDoQc;
  const bool passed = CheckIspRunMode(worker.Controller(), worker.Context()) && DoQcProcedure(worker);
  ShowResultText(worker);
  return passed;
}

bool ClearSmartFlow(InitQvxDiskThread& worker) {
  worker.ResetPortStatus();
  worker.Context().MajorStepCode = kStepClearSmart;
  const bool passed = ClearSmart(worker);
  ShowResultText(worker);
  return passed;
}
