#pragma once
// The simulated machine's service control manager: a table of services with their
// configuration and state. Starting a kernel-driver service loads its driver image through the
// machine, which checks the file the station wrote; stopping it unloads the driver. A deleted
// service that still runs is marked for deletion and goes when it stops. Only an administrator
// opens the manager. Every call is recorded in the command log (Layer::Service); a fault rule of
// that layer (code: the operation) refuses a call with its error.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ServiceControl.h"
#include "sim/CommandLog.h"
#include "sim/FaultInjector.h"

namespace sim {

struct ServiceRecord {
  platform::ServiceConfig config;
  bool running = false;
  bool markedForDelete = false;
};

class ServiceManager : public platform::ServiceControlBackend {
 public:
  // `load` loads the driver image at a path (ERROR_SUCCESS or the refusal); `unload` unloads
  // the driver loaded from it.
  ServiceManager(CommandLog& log, FaultInjector& faults, std::function<uint32_t(const std::string&)> load,
                 std::function<void(const std::string&)> unload);

  void SetAdministrator(bool administrator);

  uint32_t OpenManager(uint32_t access) override;
  uint32_t Create(std::string_view name, const platform::ServiceConfig& config) override;
  uint32_t Open(std::string_view name) override;
  uint32_t Start(std::string_view name) override;
  uint32_t Control(std::string_view name, uint32_t control, platform::ServiceStatus& status) override;
  uint32_t QueryStatus(std::string_view name, platform::ServiceStatus& status) override;
  uint32_t QueryConfig(std::string_view name, platform::ServiceConfig& config) override;
  uint32_t Delete(std::string_view name) override;

  // What a test sees of a service; nullopt when there is none of that name.
  std::optional<ServiceRecord> Find(std::string_view name);

 private:
  // The operations in the command log's code.
  enum Operation : uint32_t { kCreate, kStart, kControl, kDelete, kQueryStatus, kQueryConfig };
  using Table = std::map<std::string, ServiceRecord>;
  Table::iterator Lookup(std::string_view name);
  uint32_t Logged(Operation operation, std::string_view name, uint32_t result);
  // The error of a fault rule that refuses the call, or ERROR_SUCCESS.
  uint32_t Refusal(Operation operation, std::string_view name);
  // One logged operation on an existing service, under the lock: the action's result, or the
  // refusal of a fault rule or of a missing service.
  template <typename Action>
  uint32_t OnService(Operation operation, std::string_view name, Action action);
  platform::ServiceStatus StatusOf(const ServiceRecord& service) const;

  std::mutex mutex_;
  CommandLog& log_;
  FaultInjector& faults_;
  std::function<uint32_t(const std::string&)> load_;
  std::function<void(const std::string&)> unload_;
  bool administrator_ = true;
  Table services_;  // by upper-case name
};

}  // namespace sim
