#include "device/HwSetup.h"

#include "device/CarriedImages.h"
#include "device/CommonServices.h"
#include "device/DriverService.h"
#include "device/FileHelpers.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/ShellExecute.h"

namespace {

constexpr char kToolFileName[] = "HwSetup.exe";
constexpr int kDeleteAttempts = 5;
constexpr uint32_t kDeleteRetryMs = 500;

// Starts the written tool hidden with the parameters; the started program when it is to be kept.
std::shared_ptr<platform::RunningProgram> StartTool(const std::string& parameters, bool keepProcess) {
  platform::ShellExecuteInfo info;
  info.fMask = keepProcess ? platform::SEE_MASK_NOCLOSEPROCESS : 0;
  info.lpFile = HwSetupToolPath();
  info.lpParameters = parameters;
  info.nShow = platform::SW_HIDE;
  platform::ShellExecuteEx(info);
  return info.hProcess;
}

// Writes the tool and, when it was written, starts it without keeping the process; then, when
// asked, the delete attempts. (A file left by a tool that still runs cannot be replaced; that
// old file is not started.)
void RunToolAndDelete(const std::string& parameters, bool deleteAfterwards) {
  if (!WriteHwSetupTool()) return;
  std::string path = HwSetupToolPath();
  StartTool(parameters, false);
  if (!deleteAfterwards) return;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (!platform::FileExists(path)) break;
    platform::DeleteFile(path);
    Delay(kDeleteRetryMs);
  }
}

}  // namespace

std::string HwSetupToolPath() { return GetExeFolder() + kToolFileName; }

bool WriteHwSetupTool() { return WriteBufferToFile(HwSetupToolPath(), HwSetupImage(IsWow64())); }

void HwSetupRestart() {
  if (!WriteHwSetupTool()) return;
  std::string path = HwSetupToolPath();
  if (auto tool = StartTool("restart", true)) tool->Wait(platform::INFINITE);
  platform::DeleteFile(path);
}

void HwSetupRescan(bool wait) { RunToolAndDelete("rescan", wait); }

void HwSetupChangeProperty(int testerType) {
  RunToolAndDelete(testerType == 12 ? "chgproperty \"10B58618\"" : "chgproperty \"10B58748\"", true);
}
