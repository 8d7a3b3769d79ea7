/*
 * Routes device opens, control codes and system queries to the one backend installed for the
 * process. An open handle holds a channel and a share of its backend, so replacing the installed
 * one does not disturb it. A request that completes later moves into the caller's Overlapped
 * record, which takes its own share and learns of completion only by polling. Failures found here
 * are reported through the last error.
 */
#include "platform/DeviceIo.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform {

namespace {

std::mutex backendMutex;
std::shared_ptr<DeviceBackend> installedBackend;

// The privileges of the workstation's system that the station may ask for.
constexpr std::string_view kPrivilegeNames[] = {"SeLoadDriverPrivilege", "SeDebugPrivilege", "SeShutdownPrivilege",
                                                "SeBackupPrivilege", "SeRestorePrivilege"};

}  // namespace

// The lock covers only the copying of the pointer. The caller's copy then keeps the backend alive
// for the length of its call, even if another thread installs a different one meanwhile.
std::shared_ptr<DeviceBackend> InstalledDeviceBackend() {
  std::lock_guard lock(backendMutex);
  return installedBackend;
}

void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
  std::lock_guard lock(backendMutex);
  installedBackend = std::move(backend);
}

DeviceHandle DeviceHandle::Open(std::string_view name, uint32_t access, uint32_t share) {
  DeviceHandle handle;
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  if (!backend) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return handle;
  }
  handle.channel_ = backend->Open(name, access, share);
  // Without a channel the handle keeps no backend either and stays invalid; the last error is the
  // one the backend's Open set.
  if (handle.channel_) handle.backend_ = std::move(backend);
  return handle;
}

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : backend_(std::move(other.backend_)), channel_(std::move(other.channel_)) {}

// Written out because a memberwise move would replace backend_ first and could destroy the old
// backend while its channel still exists.
DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
  if (this != &other) {
    Close();
    channel_ = std::move(other.channel_);
    backend_ = std::move(other.backend_);
  }
  return *this;
}

DeviceHandle::~DeviceHandle() { Close(); }

void DeviceHandle::Close() {
  channel_.reset();  // before the backend it belongs to
  backend_.reset();
}

bool DeviceHandle::IoControl(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint32_t* returned) {
  uint32_t count = 0;
  bool ok = false;
  if (!channel_) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else {
    ok = channel_->IoControl(code, input, output, count);
  }
  if (returned) *returned = count;
  return ok;
}

bool DeviceHandle::IoControl(uint32_t code, const void* input, size_t inputLength, void* output,
                             size_t outputLength, uint32_t* returned) {
  // A null pointer becomes an empty span whatever length came with it.
  return IoControl(code, std::span(static_cast<const uint8_t*>(input), input ? inputLength : 0),
                   std::span(static_cast<uint8_t*>(output), output ? outputLength : 0), returned);
}

bool DeviceHandle::IoControl(uint32_t code, const void* input, size_t inputLength, void* output,
                             size_t outputLength, uint32_t* returned, Overlapped& overlapped) {
  uint32_t count = 0;
  // Cleared first, so that the refusals below and a pending request report 0 bytes.
  if (returned) *returned = 0;
  if (!channel_) return FailWith(ERROR_INVALID_HANDLE);
  // Pending() polls, so a record whose earlier request has finished unnoticed is settled here and
  // can be used again.
  if (overlapped.Pending()) return FailWith(ERROR_INVALID_PARAMETER);
  std::unique_ptr<PendingRequest> pending;
  bool ok = channel_->IoControlOverlapped(
      code, std::span(static_cast<const uint8_t*>(input), input ? inputLength : 0),
      std::span(static_cast<uint8_t*>(output), output ? outputLength : 0), count, pending);
  overlapped.returned_ = ok ? count : 0;
  if (pending) {
    overlapped.pending_ = std::move(pending);
    // The record shares the backend, not the channel, so closing the handle leaves the backend in
    // place for the request.
    overlapped.backend_ = backend_;
    overlapped.status_ = STATUS_PENDING;
    return FailWith(ERROR_IO_PENDING);
  }
  overlapped.status_ = ok ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
  if (returned) *returned = overlapped.returned_;
  return ok;
}

// Polls only while a request is held. The first final answer is stored and the request released,
// so later calls return the same status. BytesReturned does not poll: after a request of 512 bytes
// it stays 0 until Status has seen the success.
uint32_t Overlapped::Status() {
  if (pending_) {
    uint32_t count = 0;
    uint32_t status = pending_->Poll(count);
    if (status != STATUS_PENDING) {
      status_ = status;
      returned_ = status == STATUS_SUCCESS ? count : 0;
      pending_.reset();
      backend_.reset();
    }
  }
  return status_;
}

// A request that has completed but was not polled since also ends as STATUS_CANCELLED with 0
// bytes.
void Overlapped::Cancel() {
  if (!pending_) return;
  pending_.reset();  // before the backend it belongs to
  backend_.reset();
  status_ = STATUS_CANCELLED;
  returned_ = 0;
}

uint32_t GetLogicalDrives() {
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  return backend ? backend->LogicalDrives() : 0;
}

bool IsWow64Process(bool* wow64) {
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  std::optional<bool> answer = backend ? backend->Wow64Process() : std::nullopt;
  // On failure `wow64` is left untouched; on success it is written unchecked, so it must not be
  // null.
  if (!answer) return FailWith(ERROR_PROC_NOT_FOUND);
  *wow64 = *answer;
  return true;
}

bool EnableProcessPrivilege(std::string_view name) {
  if (std::find(std::begin(kPrivilegeNames), std::end(kPrivilegeNames), name) == std::end(kPrivilegeNames)) {
    return FailWith(ERROR_NO_SUCH_PRIVILEGE);
  }
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  if (!backend || !backend->HoldsPrivilege(name)) return FailWith(ERROR_NOT_ALL_ASSIGNED);
  // Clears an older error, so that a caller who looks at the last error after the call sees
  // success too.
  SetLastError(ERROR_SUCCESS);
  return true;
}

OsVersion GetOsVersion() {
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  // Unlike the drive mask and the WOW64 query, the version has a real answer without a backend.
  if (!backend) return OsVersion{6, 2, 9200, 2};
  return backend->QueryOsVersion();
}

}  // namespace platform
