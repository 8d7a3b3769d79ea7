#pragma once
// The service control manager of the workstation: services (here kernel drivers) created with
// their configuration, opened by name, started, sent the stop control, queried for their status
// and configuration, and deleted. The manager belongs to the installed device backend
// (DeviceIo.h); without one, or when the backend has none, opening the manager fails with
// ERROR_CALL_NOT_IMPLEMENTED. Handles close themselves.
//
// Results as the system gives them: starting a running service fails with
// ERROR_SERVICE_ALREADY_RUNNING, stopping a stopped one with ERROR_SERVICE_NOT_ACTIVE, creating
// an existing one with ERROR_SERVICE_EXISTS; a deleted service that still runs is marked for
// deletion and goes when it stops.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class DeviceBackend;

inline constexpr uint32_t SC_MANAGER_ALL_ACCESS = 0x000F003F;
inline constexpr uint32_t SERVICE_ALL_ACCESS = 0x000F01FF;

inline constexpr uint32_t SERVICE_KERNEL_DRIVER = 0x00000001;
inline constexpr uint32_t SERVICE_BOOT_START = 0;
inline constexpr uint32_t SERVICE_SYSTEM_START = 1;
inline constexpr uint32_t SERVICE_AUTO_START = 2;
inline constexpr uint32_t SERVICE_DEMAND_START = 3;
inline constexpr uint32_t SERVICE_DISABLED = 4;
inline constexpr uint32_t SERVICE_ERROR_NORMAL = 1;

inline constexpr uint32_t SERVICE_CONTROL_STOP = 1;
inline constexpr uint32_t SERVICE_STOPPED = 1;
inline constexpr uint32_t SERVICE_RUNNING = 4;
inline constexpr uint32_t SERVICE_ACCEPT_STOP = 1;

#pragma pack(push, 1)
// SERVICE_STATUS.
struct ServiceStatus {
  uint32_t dwServiceType;
  uint32_t dwCurrentState;
  uint32_t dwControlsAccepted;
  uint32_t dwWin32ExitCode;
  uint32_t dwServiceSpecificExitCode;
  uint32_t dwCheckPoint;
  uint32_t dwWaitHint;
};
static_assert(sizeof(ServiceStatus) == 28);

// QUERY_SERVICE_CONFIG as this platform returns it: the text pointers are offsets from the start
// of the record, whose NUL-terminated texts follow it in the same buffer (0: no text).
struct QueryServiceConfigRecord {
  uint32_t dwServiceType;
  uint32_t dwStartType;
  uint32_t dwErrorControl;
  uint32_t binaryPathNameOffset;
  uint32_t loadOrderGroupOffset;
  uint32_t dwTagId;
  uint32_t dependenciesOffset;
  uint32_t serviceStartNameOffset;
  uint32_t displayNameOffset;
};
static_assert(sizeof(QueryServiceConfigRecord) == 36);
static_assert(offsetof(QueryServiceConfigRecord, dwStartType) == 4);
#pragma pack(pop)

// A service's configuration as the manager keeps it.
struct ServiceConfig {
  uint32_t serviceType = SERVICE_KERNEL_DRIVER;
  uint32_t startType = SERVICE_DEMAND_START;
  uint32_t errorControl = SERVICE_ERROR_NORMAL;
  std::string binaryPath;
  std::string displayName;
};

// What a backend offers of its service control manager. Each call returns ERROR_SUCCESS or the
// system error code of the refusal; names match without regard to case.
class ServiceControlBackend {
 public:
  virtual ~ServiceControlBackend() = default;
  // Whether the process may open the manager with that access.
  virtual uint32_t OpenManager(uint32_t access) = 0;
  virtual uint32_t Create(std::string_view name, const ServiceConfig& config) = 0;
  // Whether a service of that name exists (ERROR_SERVICE_DOES_NOT_EXIST).
  virtual uint32_t Open(std::string_view name) = 0;
  virtual uint32_t Start(std::string_view name) = 0;
  virtual uint32_t Control(std::string_view name, uint32_t control, ServiceStatus& status) = 0;
  virtual uint32_t QueryStatus(std::string_view name, ServiceStatus& status) = 0;
  virtual uint32_t QueryConfig(std::string_view name, ServiceConfig& config) = 0;
  virtual uint32_t Delete(std::string_view name) = 0;
};

// A handle of the manager or of one service; invalid after a failed open.
class ServiceHandle {
 public:
  ServiceHandle() = default;
  bool IsValid() const { return backend_ != nullptr; }
  const std::string& Name() const { return name_; }

 private:
  friend ServiceHandle OpenSCManager(uint32_t access);
  friend ServiceHandle CreateService(const ServiceHandle&, std::string_view, std::string_view, uint32_t, uint32_t,
                                     uint32_t, uint32_t, std::string_view);
  friend ServiceHandle OpenService(const ServiceHandle&, std::string_view, uint32_t);
  friend ServiceControlBackend* ServiceOf(const ServiceHandle&);

  std::shared_ptr<DeviceBackend> backend_;  // keeps the manager alive while the handle is open
  ServiceControlBackend* services_ = nullptr;
  bool manager_ = false;
  std::string name_;  // a service handle's service
};

// Each call that fails sets the last error.
ServiceHandle OpenSCManager(uint32_t access);
ServiceHandle CreateService(const ServiceHandle& manager, std::string_view name, std::string_view displayName,
                            uint32_t access, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                            std::string_view binaryPath);
ServiceHandle OpenService(const ServiceHandle& manager, std::string_view name, uint32_t access);
bool StartService(const ServiceHandle& service);
bool ControlService(const ServiceHandle& service, uint32_t control, ServiceStatus* status);
bool QueryServiceStatus(const ServiceHandle& service, ServiceStatus* status);
// Fills the buffer with the record and its texts; a buffer that is too small fails with
// ERROR_INSUFFICIENT_BUFFER, and `bytesNeeded` receives the size that would do.
bool QueryServiceConfig(const ServiceHandle& service, std::span<uint8_t> buffer, uint32_t* bytesNeeded);
bool DeleteService(const ServiceHandle& service);

}  // namespace platform
