#include "platform/DeviceIo.h"

#include <mutex>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform {

namespace {

std::mutex backendMutex;
std::shared_ptr<DeviceBackend> installedBackend;

std::shared_ptr<DeviceBackend> Backend() {
  std::lock_guard lock(backendMutex);
  return installedBackend;
}

}  // namespace

void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
  std::lock_guard lock(backendMutex);
  installedBackend = std::move(backend);
}

DeviceHandle DeviceHandle::Open(std::string_view name, uint32_t access, uint32_t share) {
  DeviceHandle handle;
  std::shared_ptr<DeviceBackend> backend = Backend();
  if (!backend) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return handle;
  }
  handle.channel_ = backend->Open(name, access, share);
  if (handle.channel_) handle.backend_ = std::move(backend);
  return handle;
}

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : backend_(std::move(other.backend_)), channel_(std::move(other.channel_)) {}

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
  return IoControl(code, std::span(static_cast<const uint8_t*>(input), input ? inputLength : 0),
                   std::span(static_cast<uint8_t*>(output), output ? outputLength : 0), returned);
}

uint32_t GetLogicalDrives() {
  std::shared_ptr<DeviceBackend> backend = Backend();
  return backend ? backend->LogicalDrives() : 0;
}

OsVersion GetOsVersion() {
  std::shared_ptr<DeviceBackend> backend = Backend();
  if (!backend) return OsVersion{6, 2, 9200, 2};
  return backend->QueryOsVersion();
}

}  // namespace platform
