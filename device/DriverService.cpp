/*
 * Installs, starts, stops and removes kernel-driver services. Apart from creation, each operation
 * goes through OpenedService, which needs both the manager and the service to open, so a missing
 * service makes it return false. Creation first runs the removal, which spares services that are
 * not demand-start.
 */
#include "device/DriverService.h"

#include <cstring>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/ServiceControl.h"

namespace {

// The manager and the named service, both opened with full access; `service` is invalid when
// either open failed.
struct OpenedService {
  // Declared before the service, so it is destroyed after it: the service handle goes first.
  platform::ServiceHandle manager;
  platform::ServiceHandle service;
  explicit OpenedService(std::string_view name) : manager(platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS)) {
    if (manager.IsValid()) service = platform::OpenService(manager, name, platform::SERVICE_ALL_ACCESS);
  }
};

}  // namespace

bool IsWow64() {
  bool wow64 = false;
  return platform::IsWow64Process(&wow64) && wow64;
}

bool CreateDriverService(std::string_view driverPath, bool demand, std::string_view name) {
  // The result is ignored, because having no old service of this name is the normal case.
  DeleteDriverService(name);
  platform::ServiceHandle manager = platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS);
  if (!manager.IsValid()) return false;
  platform::ServiceHandle service = platform::CreateService(
      manager, name, name, platform::SERVICE_ALL_ACCESS, platform::SERVICE_KERNEL_DRIVER,
      demand ? platform::SERVICE_DEMAND_START : platform::SERVICE_SYSTEM_START, platform::SERVICE_ERROR_NORMAL,
      driverPath);
  return service.IsValid();
}

bool StartDriverService(std::string_view name) {
  OpenedService opened(name);
  if (!opened.service.IsValid()) return false;
  // The error code is asked for only when the start failed, and directly after it, before another
  // call can replace it.
  return platform::StartService(opened.service) || platform::GetLastError() == platform::ERROR_SERVICE_ALREADY_RUNNING;
}

bool StopService(std::string_view name) {
  OpenedService opened(name);
  if (!opened.service.IsValid()) return false;
  platform::ServiceStatus status{};
  return platform::ControlService(opened.service, platform::SERVICE_CONTROL_STOP, &status);
}

bool DeleteDriverService(std::string_view name) {
  OpenedService opened(name);
  if (!opened.service.IsValid()) return false;
  platform::ServiceStatus status{};
  platform::ControlService(opened.service, platform::SERVICE_CONTROL_STOP, &status);
  uint32_t needed = 0;
  // A call with an empty buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the
  // needed size; any other outcome gives up without deleting.
  if (platform::QueryServiceConfig(opened.service, {}, &needed) ||
      platform::GetLastError() != platform::ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<uint8_t> buffer(needed);
  if (!platform::QueryServiceConfig(opened.service, buffer, &needed)) return false;
  platform::QueryServiceConfigRecord config;
  std::memcpy(&config, buffer.data(), sizeof config);
  // The stop control has already been sent by now, so a service of another start type may be
  // stopped but stays installed.
  if (config.dwStartType != platform::SERVICE_DEMAND_START) return false;
  return platform::DeleteService(opened.service);
}
