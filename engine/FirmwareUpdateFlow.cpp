/*
 * Sends the port's loaded ISP image to the drive and then commits it, stopping at the first part
 * that fails. The entry function resets the port status, runs the update and frees the work memory
 * on both outcomes. The download and the commit return only a bool; the update function turns a
 * false into the status line and the step, error and call codes. The commit runs only after a
 * download that returned true.
 */
#include "engine/FirmwareUpdateFlow.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "device/QV5813RN.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"

namespace {
constexpr int64_t kPieceBytes = 32768;
constexpr uint32_t kDwordBytes = 4;
constexpr uint32_t kCommitReplaceAndActivate = 3;
constexpr uint32_t kFirmwareSlot = 1;

constexpr int kDownloadProgress = 10, kDownloadFailProgress = 55;
constexpr int kActivateProgress = 60, kActivateFailProgress = 95;

// A failure named by the codes of the command that failed.
bool Fail(PortMPContext& context, uint8_t step, uint8_t error, uint8_t api) {
  RecordStepCode(context, step);
  context.SubErrorCode = error;
  context.DllApiCode = api;
  return false;
}

bool UpdateFirmware(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  if (!InitMemory(context, worker.Run().Options)) {
    worker.ShowStepStatus("Init Memory Fail", kInitMemoryFailProgress, false);
    return Fail(context, kStepInitMemory, kErrorInitMemory, 0);
  }
  worker.ShowStepStatus("Download FW Image Pass", kDownloadProgress, true);
  if (!DownloadFirmwareImage(worker)) {
    worker.ShowStepStatus("Download FW Image Fail", kDownloadFailProgress, false);
    return Fail(context, kStepDownloadIsp, kErrorDownloadIsp, kApiVendorCommand);
  }
  worker.ShowStepStatus("FW Active Pass", kActivateProgress, true);
  if (!CommitFirmwareImage(worker)) {
    worker.ShowStepStatus("FW Active Fail", kActivateFailProgress, false);
    return Fail(context, kStepCheckIspMode, kErrorNotIspMode, kApiVendorCommand);
  }
  worker.ShowStepStatus("FFU Pass", 100, true);
  return true;
}

}  // namespace

bool DownloadFirmwareImage(InitQvxDiskThread& worker) {
  QV5813RN* controller = worker.Controller();
  const uint8_t* image = worker.Context().IspImage;
  const int64_t total = worker.Context().IspTotalLength;
  // Decided before the controller is looked at, so an empty image succeeds even without one.
  if (total <= 0) return true;
  if (!controller || total > static_cast<int64_t>(sizeof worker.Context().IspImage)) return false;
  for (int64_t offset = 0; offset < total; offset += kPieceBytes) {
    const auto length = static_cast<uint32_t>(std::min(kPieceBytes, total - offset));
    // A fresh zeroed buffer each round supplies the padding, and since 32768 is a multiple of 4
    // the rounded length never exceeds it.
    std::array<uint8_t, kPieceBytes> piece{};
    std::memcpy(piece.data(), image + offset, length);
    // For an image of 70001 bytes the pieces start at 0, 32768 and 65536; the last holds 4465
    // bytes, and (4465 + 3) / 4 * 4 sends 4468.
    const uint32_t sent = (length + kDwordBytes - 1) / kDwordBytes * kDwordBytes;
    if (controller->FirmwareImageDownload(piece.data(), sent, static_cast<uint32_t>(offset)) != 0) return false;
  }
  return true;
}

bool CommitFirmwareImage(InitQvxDiskThread& worker) {
  QV5813RN* controller = worker.Controller();
  return controller && controller->CommitFirmware(kCommitReplaceAndActivate, kFirmwareSlot) == 0;
}

bool FirmwareUpdateFlow(InitQvxDiskThread& worker) {
  worker.ResetPortStatus();
  const bool passed = UpdateFirmware(worker);
  FreeMemory(worker.Context());
  return passed;
}
