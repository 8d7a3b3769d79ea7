#pragma once
// Devices of the workstation, reached by name in the device namespace ("\\.\PHYSICALDRIVE3",
// "\\.\E:", "\\.\Scsi2:", "\\.\HCD0"; names match without regard to case): a handle opened by
// name, control codes that take an input and an output byte buffer and report the bytes
// returned, the mask of present drive letters, the system's version and the privileges of the
// process. What stands behind the names is a device backend, which also holds the device tree
// (DeviceSetup.h); the program entry or a test fixture installs one (this build's backend is
// the simulated machine). Without a backend no device exists.

#include <cstdint>
#include <memory>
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

// One open handle as a backend serves it.
class DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;
  // Carries one control code. `input` and `output` may be the same memory: the input is read
  // before the output is written. On failure the last error is set and false returned.
  virtual bool IoControl(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                         uint32_t& returned) = 0;
};

class DeviceTreeBackend;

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
};

// Installs the backend behind every later open (null removes it). Handles opened before keep
// the backend they were opened on.
void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend);
// The backend installed now; null when none is.
std::shared_ptr<DeviceBackend> InstalledDeviceBackend();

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

 private:
  std::shared_ptr<DeviceBackend> backend_;  // keeps the backend alive while the handle is open
  std::unique_ptr<DeviceChannel> channel_;
};

// The drive letters present (bit 0 = A:), as GetLogicalDrives reports them; 0 without a backend.
uint32_t GetLogicalDrives();
// The system's version as the version query reports it.
OsVersion GetOsVersion();
// Enables a privilege for the process: true when the process holds it; false with
// ERROR_NOT_ALL_ASSIGNED when it does not, ERROR_NO_SUCH_PRIVILEGE for a name that is no
// privilege.
bool EnableProcessPrivilege(std::string_view name);

}  // namespace platform
