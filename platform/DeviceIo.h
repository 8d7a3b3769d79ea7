#pragma once
// Devices of the workstation, reached by name in the device namespace ("\\.\PHYSICALDRIVE3",
// "\\.\E:", "\\.\Scsi2:", "\\.\HCD0"; names match without regard to case): a handle opened by
// name, control codes that take an input and an output byte buffer and report the bytes
// returned, the mask of present drive letters, the system's version and the privileges of the
// process. What stands behind the names is a device backend, which also holds the device tree
// (DeviceSetup.h), the service control manager (ServiceControl.h) and the stand-ins of outside
// programs (ShellExecute.h); the program entry or a test fixture installs one (this build's
// backend is the simulated machine). Without a backend no device exists.
//
// A control code can also be sent without waiting for it: with an Overlapped record the device
// may answer ERROR_IO_PENDING and complete the request later; the record's status tells when.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Access and sharing of an open, as the station passes them.
inline constexpr uint32_t GENERIC_READ = 0x80000000;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000;
inline constexpr uint32_t FILE_SHARE_READ = 0x00000001;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x00000002;

// The fields of the system's version record that the station reads.
struct OsVersion {
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
  uint32_t platformId = 0;  // 2: the NT family
};

// Status words of a request sent without waiting (the kernel's numbering).
inline constexpr uint32_t STATUS_SUCCESS = 0x00000000;
inline constexpr uint32_t STATUS_PENDING = 0x00000103;
inline constexpr uint32_t STATUS_UNSUCCESSFUL = 0xC0000001;
inline constexpr uint32_t STATUS_CANCELLED = 0xC0000120;

// A request that its device completes later, as a backend serves it.
class PendingRequest {
 public:
  virtual ~PendingRequest() = default;
  // STATUS_PENDING while the request runs; then its final status and the bytes it returned.
  // Destroying a request that has not completed cancels it: its output is not written.
  virtual uint32_t Poll(uint32_t& returned) = 0;
};

// One open handle as a backend serves it.
class DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;
  // Carries one control code. `input` and `output` may be the same memory: the input is read
  // before the output is written. On failure the last error is set and false returned.
  virtual bool IoControl(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                         uint32_t& returned) = 0;
  // The same for a request that may complete later: false with ERROR_IO_PENDING and the request
  // in `pending` when it does (the input is taken now, the output written at completion).
  virtual bool IoControlOverlapped(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                                   uint32_t& returned, std::unique_ptr<PendingRequest>& pending) {
    (void)pending;
    return IoControl(code, input, output, returned);
  }
};

class DeviceTreeBackend;
class ServiceControlBackend;
class ProgramBackend;

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Null with the last error set when the name is no present device.
  virtual std::unique_ptr<DeviceChannel> Open(std::string_view name, uint32_t access, uint32_t share) = 0;
  // Bit n set: drive letter 'A' + n is present.
  virtual uint32_t LogicalDrives() = 0;
  virtual OsVersion QueryOsVersion() = 0;
  // The machine's device tree; null when it has none.
  virtual DeviceTreeBackend* DeviceTree() { return nullptr; }
  // True when the process holds the named privilege ("SeLoadDriverPrivilege").
  virtual bool HoldsPrivilege(std::string_view) { return false; }
  // The machine's service control manager; null when it has none.
  virtual ServiceControlBackend* Services() { return nullptr; }
  // The stand-ins of outside programs that the machine runs in place of a host program; null
  // when it has none.
  virtual ProgramBackend* Programs() { return nullptr; }
  // What the system's WOW64 query answers for the station's (32-bit) process: true on a 64-bit
  // system; nullopt when the system has no such query.
  virtual std::optional<bool> Wow64Process() { return std::nullopt; }
};

// Installs the backend behind every later open (null removes it). Handles opened before keep
// the backend they were opened on.
void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend);
// The backend installed now; null when none is.
std::shared_ptr<DeviceBackend> InstalledDeviceBackend();

// The completion record of a request sent without waiting for it (the system's OVERLAPPED).
// One record serves one request at a time; destroying it cancels a request still pending.
class Overlapped {
 public:
  Overlapped() = default;
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;
  ~Overlapped() { Cancel(); }

  // STATUS_PENDING while the request runs, then its final status (STATUS_SUCCESS when it
  // succeeded).
  uint32_t Status();
  bool Pending() { return Status() == STATUS_PENDING; }
  uint32_t BytesReturned() const { return returned_; }
  // Cancels a pending request: its output is not written and its status is STATUS_CANCELLED.
  void Cancel();

 private:
  friend class DeviceHandle;
  std::shared_ptr<DeviceBackend> backend_;  // keeps the device alive while the request runs
  std::unique_ptr<PendingRequest> pending_;
  uint32_t status_ = STATUS_SUCCESS;
  uint32_t returned_ = 0;
};

// An open device; invalid after a failed open or Close. Moving it hands the handle over.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  // An invalid handle with the last error set when the device cannot be opened.
  static DeviceHandle Open(std::string_view name, uint32_t access = GENERIC_READ | GENERIC_WRITE,
                           uint32_t share = FILE_SHARE_READ | FILE_SHARE_WRITE);

  DeviceHandle(DeviceHandle&&) noexcept;
  DeviceHandle& operator=(DeviceHandle&&) noexcept;
  ~DeviceHandle();

  bool IsValid() const { return channel_ != nullptr; }
  void Close();

  // One control code; `returned` (may be null) receives the bytes written to the output.
  // An invalid handle fails with ERROR_INVALID_HANDLE.
  bool IoControl(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                 uint32_t* returned = nullptr);
  bool IoControl(uint32_t code, const void* input, size_t inputLength, void* output, size_t outputLength,
                 uint32_t* returned = nullptr);
  // A control code that may complete later: false with ERROR_IO_PENDING while the record's
  // status is STATUS_PENDING; the output must stay valid until the request completes or is
  // cancelled. A request that completes at once leaves its status in the record as well. A
  // record whose request is still pending is refused (ERROR_INVALID_PARAMETER).
  bool IoControl(uint32_t code, const void* input, size_t inputLength, void* output, size_t outputLength,
                 uint32_t* returned, Overlapped& overlapped);

 private:
  std::shared_ptr<DeviceBackend> backend_;  // keeps the backend alive while the handle is open
  std::unique_ptr<DeviceChannel> channel_;
};

// The drive letters present (bit 0 = A:), as GetLogicalDrives reports them; 0 without a backend.
uint32_t GetLogicalDrives();
// The system's version as the version query reports it.
OsVersion GetOsVersion();
// The system's WOW64 query about the current process: false when the system has no such query
// (or no backend is installed); otherwise true with the answer in `wow64`.
bool IsWow64Process(bool* wow64);
// Enables a privilege for the process: true when the process holds it; false with
// ERROR_NOT_ALL_ASSIGNED when it does not, ERROR_NO_SUCH_PRIVILEGE for a name that is no
// privilege.
bool EnableProcessPrivilege(std::string_view name);

}  // namespace platform
