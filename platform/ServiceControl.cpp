/*
 * Puts handles and a last error on top of a backend that knows services only by name and answers
 * with error codes. OpenSCManager gives the manager handle, from which CreateService and
 * OpenService make service handles sharing the same backend. The other calls get the backend
 * through ServiceOf, pass it the handle's name, and turn its code into a bool. No service state is
 * kept here, so each answer is the backend's at the time of the call.
 */
#include "platform/ServiceControl.h"

#include <cstring>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform {

// The backend behind a service handle; null (with ERROR_INVALID_HANDLE) for a handle that is
// no open service.
ServiceControlBackend* ServiceOf(const ServiceHandle& service) {
  // A manager handle is valid too but has no service name, so it must be refused here before its
  // empty name reaches the backend.
  if (!service.IsValid() || service.manager_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return service.services_;
}

namespace {

// On success the last error stays as it was, so it means something only after a call has failed.
bool Succeeded(uint32_t error) {
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error);
  return false;
}

}  // namespace

ServiceHandle OpenSCManager(uint32_t access) {
  ServiceHandle handle;
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  ServiceControlBackend* services = backend ? backend->Services() : nullptr;
  if (!services) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return handle;
  }
  if (!Succeeded(services->OpenManager(access))) return handle;
  // Filled in only once the backend has agreed: IsValid looks at backend_ alone, so the handle
  // returned on the earlier exits counts as invalid.
  handle.backend_ = std::move(backend);
  handle.services_ = services;
  handle.manager_ = true;
  return handle;
}

ServiceHandle CreateService(const ServiceHandle& manager, std::string_view name, std::string_view displayName,
                            uint32_t, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                            std::string_view binaryPath) {
  ServiceHandle handle;
  if (!manager.IsValid() || !manager.manager_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return handle;
  }
  // The initializers follow the field order of ServiceConfig, where the binary path stands before
  // the display name, the reverse of this function's parameters.
  ServiceConfig config{serviceType, startType, errorControl, std::string(binaryPath), std::string(displayName)};
  if (!Succeeded(manager.services_->Create(name, config))) return handle;
  // Sharing ownership of the backend lets the service handle outlive the manager handle it came
  // from.
  handle.backend_ = manager.backend_;
  handle.services_ = manager.services_;
  handle.name_ = std::string(name);
  return handle;
}

ServiceHandle OpenService(const ServiceHandle& manager, std::string_view name, uint32_t) {
  ServiceHandle handle;
  if (!manager.IsValid() || !manager.manager_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  if (!Succeeded(manager.services_->Open(name))) return handle;
  handle.backend_ = manager.backend_;
  handle.services_ = manager.services_;
  handle.name_ = std::string(name);
  return handle;
}

bool StartService(const ServiceHandle& service) {
  ServiceControlBackend* services = ServiceOf(service);
  return services && Succeeded(services->Start(service.Name()));
}

bool ControlService(const ServiceHandle& service, uint32_t control, ServiceStatus* status) {
  ServiceControlBackend* services = ServiceOf(service);
  if (!services) return false;
  ServiceStatus answer{};
  bool ok = Succeeded(services->Control(service.Name(), control, answer));
  // Copied even when the control was refused, so the caller gets what the backend filled in, or
  // zeros.
  if (status) *status = answer;
  return ok;
}

bool QueryServiceStatus(const ServiceHandle& service, ServiceStatus* status) {
  ServiceControlBackend* services = ServiceOf(service);
  // For a bad handle ServiceOf has already set the error, which must not be replaced by the one
  // for a null status.
  if (!services || !status) return services ? FailWith(ERROR_INVALID_PARAMETER) : false;
  return Succeeded(services->QueryStatus(service.Name(), *status));
}

bool QueryServiceConfig(const ServiceHandle& service, std::span<uint8_t> buffer, uint32_t* bytesNeeded) {
  ServiceControlBackend* services = ServiceOf(service);
  if (!services) return false;
  ServiceConfig config;
  if (!Succeeded(services->QueryConfig(service.Name(), config))) return false;
  // The record's 36 bytes are reserved first, so that text offsets count from its start. With the
  // path "a.sys" and the name "Disk", the path is at 36, the name at 42, and the reply is 47 bytes
  // long.
  std::vector<uint8_t> reply(sizeof(QueryServiceConfigRecord));
  auto addText = [&reply](const std::string& text) {
    auto offset = static_cast<uint32_t>(reply.size());
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0);
    return offset;
  };
  QueryServiceConfigRecord record{};
  record.dwServiceType = config.serviceType;
  record.dwStartType = config.startType;
  record.dwErrorControl = config.errorControl;
  record.binaryPathNameOffset = addText(config.binaryPath);
  record.displayNameOffset = addText(config.displayName);
  // Copied last, when both offsets are known and the vector no longer grows and moves its bytes.
  std::memcpy(reply.data(), &record, sizeof record);
  // Set before the size check, so a call with an empty buffer can ask for the size.
  if (bytesNeeded) *bytesNeeded = static_cast<uint32_t>(reply.size());
  if (buffer.size() < reply.size()) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer.data(), reply.data(), reply.size());
  return true;
}

bool DeleteService(const ServiceHandle& service) {
  ServiceControlBackend* services = ServiceOf(service);
  return services && Succeeded(services->Delete(service.Name()));
}

}  // namespace platform
