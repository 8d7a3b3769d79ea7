/*
 * Puts the bridge driver on the system, removes it, and sends its requests. WritePlxDriverFile
 * stores the image, then InstallPlxDriver starts the service and fills BridgeSwitchInfos. Every
 * request passes through PlxIoControl, which takes the device mutex, opens PlxDeviceHandle when it
 * is closed, and then either sends with the caller's completion record or waits through
 * SendAndWait on the shared one.
 */
#include "device/PlxDriver.h"

#include <cstring>

#include "device/CarriedImages.h"
#include "device/CommonServices.h"
#include "device/DriverService.h"
#include "device/FileHelpers.h"
#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/NamedMutex.h"

platform::BridgeSwitchInfo BridgeSwitchInfos[platform::kBridgeSwitchRecords] = {};
platform::DeviceHandle PlxDeviceHandle;

namespace {

// The completion record of every request sent without one of the caller's.
platform::Overlapped SharedOverlapped;

// Held around every use of PlxDeviceHandle and SharedOverlapped. A station mutex: a thread that
// waits for it waits on the station clock, and its owner may take it again, as a request's wait
// runs window messages that may send requests of their own.
const platform::NamedMutex& DeviceMutex() {
  static const platform::NamedMutex mutex = platform::NamedMutex::Create("Plx8748Dev");
  return mutex;
}

constexpr uint32_t kServiceStartWaitMs = 1000;

// Gives a handle of its own and leaves PlxDeviceHandle alone, which lets UninstallPlxDriver probe
// the device without the mutex.
platform::DeviceHandle OpenDevice() {
  return platform::DeviceHandle::Open(platform::kPlxDeviceName, platform::GENERIC_READ | platform::GENERIC_WRITE,
                                      platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE);
}

// Sends a request with the shared record and waits for a pending one.
bool SendAndWait(uint32_t code, const void* input, uint32_t inputLength, void* output, uint32_t outputLength) {
  if (PlxDeviceHandle.IoControl(code, input, inputLength, output, outputLength, nullptr, SharedOverlapped)) return true;
  // Any other error is final; only a pending request has a status worth polling.
  if (platform::GetLastError() != platform::ERROR_IO_PENDING) return false;
  const uint32_t start = platform::GetTickCount();
  while (SharedOverlapped.Status() == platform::STATUS_PENDING) {
    // The unsigned difference stays right when the tick count wraps: start 0xFFFFFF00 and now
    // 0x00000100 give 512 ms.
    if (platform::GetTickCount() - start >= kPlxRequestTimeoutMs) {
      SharedOverlapped.Cancel();
      return false;
    }
    Delay(1);
  }
  return SharedOverlapped.Status() == platform::STATUS_SUCCESS;
}

bool Request(uint32_t code) { return PlxIoControl(code, nullptr, 0, nullptr, 0, nullptr); }

}  // namespace

std::string GetPlxDriverPath() { return GetExeFolder() + platform::kPlxDriverFileName; }

bool WritePlxDriverFile(std::string& path) {
  path = GetPlxDriverPath();
  return WriteBufferToFile(path, PlxDriverImage(IsWow64()));
}

bool InstallPlxDriver(const std::string& path) {
  std::memset(BridgeSwitchInfos, 0, sizeof BridgeSwitchInfos);
  if (!CreateDriverService(path, true, platform::kPlxServiceName)) return false;
  // The result is not checked: a driver that did not start shows below, when its device does not
  // open.
  StartDriverService(platform::kPlxServiceName);
  Delay(kServiceStartWaitMs);
  // Taken after the wait, so that other threads' requests are not held up for that second, and
  // kept until the close, so that none of them comes between query and read.
  platform::NamedMutexLock lock(DeviceMutex());
  if (!OpenPlxDevice()) return false;
  bool read = PlxReadTesterInfo(BridgeSwitchInfos, sizeof BridgeSwitchInfos);
  ClosePlxDevice();
  return read;
}

bool UninstallPlxDriver() {
  platform::DeviceHandle device = OpenDevice();
  if (!device.IsValid()) return false;
  // A service that could not be stopped is not deleted.
  bool removed = StopService(platform::kPlxServiceName) && DeleteDriverService(platform::kPlxServiceName);
  device.Close();
  return removed;
}

bool OpenPlxDevice() {
  platform::NamedMutexLock lock(DeviceMutex());
  if (!PlxDeviceHandle.IsValid()) PlxDeviceHandle = OpenDevice();
  return PlxDeviceHandle.IsValid();
}

bool ClosePlxDevice() {
  platform::NamedMutexLock lock(DeviceMutex());
  if (!PlxDeviceHandle.IsValid()) return false;
  PlxDeviceHandle.Close();
  return true;
}

bool PlxDeviceOpens() {
  platform::NamedMutexLock lock(DeviceMutex());
  const bool opened = OpenPlxDevice();
  ClosePlxDevice();
  return opened;
}

bool PlxIoControl(uint32_t code, const void* input, uint32_t inputLength, void* output, uint32_t outputLength,
                  platform::Overlapped* overlapped) {
  platform::NamedMutexLock lock(DeviceMutex());
  // True only when this call opened the device, so a handle that was open before stays open.
  // OpenPlxDevice takes the mutex a second time, which its owner may do.
  bool openedHere = !PlxDeviceHandle.IsValid() && OpenPlxDevice();
  bool result = false;
  if (PlxDeviceHandle.IsValid()) {
    if (overlapped) {
      // The result stays false even when the request completes at once; the caller judges it by
      // its own record.
      PlxDeviceHandle.IoControl(code, input, inputLength, output, outputLength, nullptr, *overlapped);
    } else {
      result = SendAndWait(code, input, inputLength, output, outputLength);
    }
  }
  if (openedHere) ClosePlxDevice();
  return result;
}

bool PlxUpdatePci() { return Request(platform::IOCTL_PLX_UPDATE_PCI); }
bool PlxQueryTesterInfo() { return Request(platform::IOCTL_PLX_QUERY_TESTER_INFO); }
bool PlxRestorePci() { return Request(platform::IOCTL_PLX_RESTORE_PCI); }
bool PlxPostPowerOn() { return Request(platform::IOCTL_PLX_POST_POWER_ON); }
bool PlxPrePowerOff() { return Request(platform::IOCTL_PLX_PRE_POWER_OFF); }

bool PlxReadTesterInfo(void* buffer, uint32_t size) {
  if (!PlxQueryTesterInfo()) return false;
  return PlxIoControl(platform::IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, buffer, size, nullptr);
}

bool PlxReadPortStatus(void* buffer, uint32_t size) {
  if (size < sizeof(platform::PlxPortStatus)) return false;
  // A local copy keeps the buffer unchanged on failure; of a 16-byte buffer only the first 8 bytes
  // are written.
  platform::PlxPortStatus status{};
  if (!PlxIoControl(platform::IOCTL_PLX_PORT_STATUS, nullptr, 0, &status, sizeof status, nullptr)) return false;
  std::memcpy(buffer, &status, sizeof status);
  return true;
}
