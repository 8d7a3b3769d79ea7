/*
 * Simulates a service control manager with a table of services keyed by upper-cased name, guarded
 * by one mutex. Create adds a stopped service, Start and Control call the load and unload
 * callbacks with its binary path, and Delete removes it at once or, if it is running, when it is
 * stopped. Most operations go through OnService, which takes the lock, asks the fault injector,
 * finds the service, runs the operation's own step and logs the result. Results are Windows error
 * codes, with ERROR_SUCCESS for success.
 */
#include "sim/ServiceManager.h"

#include <algorithm>
#include <cctype>

#include "platform/ErrorCodes.h"

namespace sim {

using namespace platform;

namespace {

// Makes names case-insensitive, so "Foo" and "FOO" are one service. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

ServiceManager::ServiceManager(CommandLog& log, FaultInjector& faults, std::function<uint32_t(const std::string&)> load,
                               std::function<void(const std::string&)> unload)
    : log_(log), faults_(faults), load_(std::move(load)), unload_(std::move(unload)) {}

void ServiceManager::SetAdministrator(bool administrator) {
  std::lock_guard lock(mutex_);
  administrator_ = administrator;
}

// The caller must hold mutex_ and keep it for as long as it uses the iterator.
ServiceManager::Table::iterator ServiceManager::Lookup(std::string_view name) { return services_.find(Key(name)); }

// Hands the result back so that a caller can log and return in one statement. The entry carries
// the name as the caller spelled it, not the upper-cased key.
uint32_t ServiceManager::Logged(Operation operation, std::string_view name, uint32_t result) {
  LogEntry entry;
  entry.layer = Layer::Service;
  entry.code = operation;
  entry.device = std::string(name);
  entry.details["result"] = result;
  log_.Add(std::move(entry));
  return result;
}

// Only a fault of kind Refuse counts here; other kinds are ignored. Callers take a nonzero value
// as a refusal, so a rule with lastError 0 lets the operation go on.
uint32_t ServiceManager::Refusal(Operation operation, std::string_view name) {
  std::optional<FaultRule> fault = faults_.Check({std::string(name)}, Layer::Service, operation);
  return fault && fault->kind == FaultKind::Refuse ? fault->lastError : ERROR_SUCCESS;
}

ServiceStatus ServiceManager::StatusOf(const ServiceRecord& service) const {
  ServiceStatus status{};
  status.dwServiceType = service.config.serviceType;
  status.dwCurrentState = service.running ? SERVICE_RUNNING : SERVICE_STOPPED;
  status.dwControlsAccepted = service.running ? SERVICE_ACCEPT_STOP : 0;
  return status;
}

uint32_t ServiceManager::OpenManager(uint32_t) {
  std::lock_guard lock(mutex_);
  return administrator_ ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

uint32_t ServiceManager::Create(std::string_view name, const ServiceConfig& config) {
  std::lock_guard lock(mutex_);
  if (uint32_t refused = Refusal(kCreate, name)) return Logged(kCreate, name, refused);
  auto found = Lookup(name);
  if (found != services_.end()) {
    // A service marked for deletion still occupies its name until it is stopped, and gets its own
    // error code.
    return Logged(kCreate, name, found->second.markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
  }
  services_[Key(name)] = ServiceRecord{config, false, false};
  return Logged(kCreate, name, ERROR_SUCCESS);
}

uint32_t ServiceManager::Open(std::string_view name) {
  std::lock_guard lock(mutex_);
  return Lookup(name) == services_.end() ? ERROR_SERVICE_DOES_NOT_EXIST : ERROR_SUCCESS;
}

// The action gets a valid iterator and runs under the lock, as do the load and unload callbacks it
// calls. It may erase the entry, because found is not used after it returns.
template <typename Action>
uint32_t ServiceManager::OnService(Operation operation, std::string_view name, Action action) {
  std::lock_guard lock(mutex_);
  if (uint32_t refused = Refusal(operation, name)) return Logged(operation, name, refused);
  auto found = Lookup(name);
  if (found == services_.end()) return Logged(operation, name, ERROR_SERVICE_DOES_NOT_EXIST);
  return Logged(operation, name, action(found));
}

uint32_t ServiceManager::Start(std::string_view name) {
  return OnService(kStart, name, [this](Table::iterator found) {
    ServiceRecord& service = found->second;
    // Delete marks only running services, so this test must precede the next one, or a marked
    // service would be reported as already running.
    if (service.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (service.running) return ERROR_SERVICE_ALREADY_RUNNING;
    if (service.config.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
    uint32_t result = load_(service.config.binaryPath);
    // If loading fails, the service stays stopped and the loader's error code goes to the caller.
    service.running = result == ERROR_SUCCESS;
    return result;
  });
}

uint32_t ServiceManager::Control(std::string_view name, uint32_t control, ServiceStatus& status) {
  return OnService(kControl, name, [&](Table::iterator found) {
    ServiceRecord& service = found->second;
    // Filled before the checks, so a refused control still reports the current state. For an
    // unknown name or an injected refusal status is left untouched.
    status = StatusOf(service);
    if (control != SERVICE_CONTROL_STOP) return ERROR_INVALID_SERVICE_CONTROL;
    if (!service.running) return ERROR_SERVICE_NOT_ACTIVE;
    unload_(service.config.binaryPath);
    service.running = false;
    status = StatusOf(service);
    // Completes a deletion that Delete had put off. It has to come last, since erasing destroys
    // the record that service refers to.
    if (service.markedForDelete) services_.erase(found);
    return ERROR_SUCCESS;
  });
}

uint32_t ServiceManager::QueryStatus(std::string_view name, ServiceStatus& status) {
  return OnService(kQueryStatus, name, [&](Table::iterator found) {
    status = StatusOf(found->second);
    return ERROR_SUCCESS;
  });
}

uint32_t ServiceManager::QueryConfig(std::string_view name, ServiceConfig& config) {
  return OnService(kQueryConfig, name, [&](Table::iterator found) {
    config = found->second.config;
    return ERROR_SUCCESS;
  });
}

// A running service is only marked and stays in the table, where it can still be queried and
// stopped; the stop then erases it. A second delete in between reports the mark.
uint32_t ServiceManager::Delete(std::string_view name) {
  return OnService(kDelete, name, [this](Table::iterator found) {
    if (found->second.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (found->second.running) {
      found->second.markedForDelete = true;
    } else {
      services_.erase(found);
    }
    return ERROR_SUCCESS;
  });
}

// Returns a copy, which stays valid after the lock is released. Unlike the operations above it
// neither logs nor asks for faults.
std::optional<ServiceRecord> ServiceManager::Find(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto found = Lookup(name);
  if (found == services_.end()) return std::nullopt;
  return found->second;
}

}  // namespace sim
