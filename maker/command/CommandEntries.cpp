// The command library: commands to a drive by its library index, the position of the drive in
// the drive order of the pretest library's open (the maker's miniport ports in port order, the
// drives on the system NVMe driver in the station's scan order, then the drives behind the
// maker's USB bridges in disk order). The library finds that order again
// at index 0 (a scan asks for the drives in index order) and whenever an index lies beyond what
// it found, and reads the bench's fault rules again then.

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "maker/common/LibraryServices.h"
#include "maker/common/MakerExport.h"
#include "maker/common/LibraryDrive.h"

QVX_COMMAND_ENTRIES(MAKER_DECLARE_EXPORT)

namespace maker {
const char* const kLibraryName = "Command";
}

using namespace maker;

namespace {
constexpr int32_t kIoctlFailed = -1;
constexpr uint8_t kNoPhysicalId = 0xFF;
constexpr uint32_t kPhysicalPorts = 12;

class CommandDrives {
 public:
  // The port of a library index; empty when there is no such drive.
  std::string Port(uint32_t index) {
    std::lock_guard lock(mutex_);
    if (index == 0 || index >= ports_.size()) {
      Services().faults.ReadBenchRules();
      ports_ = FindLibraryDrives();
    }
    return index < ports_.size() ? ports_[index] : std::string();
  }
  void SetTimeout(uint32_t index, uint32_t seconds) {
    std::lock_guard lock(mutex_);
    timeouts_[index] = seconds;
  }
  uint32_t Timeout(uint32_t index) {
    std::lock_guard lock(mutex_);
    auto found = timeouts_.find(index);
    return found == timeouts_.end() ? 30 : found->second;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> ports_;
  std::map<uint32_t, uint32_t> timeouts_;  // seconds by library index
};

CommandDrives& Drives() {
  static CommandDrives drives;
  return drives;
}

// Records the call and applies its faults: the drive's port (empty: no such drive), or nullopt
// when the call must fail now.
template <typename... Arguments>
std::optional<std::string> Begin(std::string_view entry, uint32_t index, Arguments... arguments) {
  std::string port = Drives().Port(index);
  const std::array<uint64_t, sizeof...(Arguments)> recorded = {RecordedArgument(arguments)...};
  if (!BeginEntry(entry, static_cast<int32_t>(index), nullptr, recorded,
                  [&port] { return port.empty() || !OpenLibraryDrive(port)->Answers(); })) {
    return std::nullopt;
  }
  return port;
}
}  // namespace

// One NVMe command (64 bytes) with `length` bytes of data in the direction given (the
// miniport's: 0 none, 1 to the drive, 2 from it), on the admin queue.
uint8_t NVMePassThruVendor(uint32_t index, uint8_t* command, uint8_t* buffer, uint32_t length, uint32_t direction) {
  std::optional<std::string> port = Begin("NVMePassThruVendor", index, index, command, buffer, length, direction);
  if (!port || port->empty() || !command || (length > 0 && !buffer)) return 0;
  platform::NvmeCommand nvme{};
  std::memcpy(&nvme, command, sizeof nvme);
  return OpenLibraryDrive(*port)->Nvme(nvme, std::span(buffer, length), direction, true, Drives().Timeout(index))
                 .Succeeded()
             ? 1
             : 0;
}

// A control code of the maker's miniport; its answer (`length` bytes) into `value`. Behind a USB
// bridge the controller id is the drive's location word.
int32_t NVMePassThruVendorIOCTL(uint32_t index, void* value, uint32_t length, uint32_t controlCode) {
  std::optional<std::string> port = Begin("NVMePassThruVendorIOCTL", index, index, value, length, controlCode);
  if (!port || port->empty() || (length > 0 && !value)) return kIoctlFailed;
  return OpenLibraryDrive(*port)->Control(controlCode, std::span(static_cast<uint8_t*>(value), length)) ? 0
                                                                                                        : kIoctlFailed;
}

uint8_t SetDeviceTimeOutNVMe(uint32_t index, uint32_t seconds) {
  std::optional<std::string> port = Begin("SetDeviceTimeOutNVMe", index, index, seconds);
  if (!port || port->empty()) return 0;
  Drives().SetTimeout(index, seconds);
  return 1;
}

// The entry exists and always fails: the station never sends a SCSI command through it.
uint8_t SCSICDBPassThru(uint32_t index, uint8_t* cdb, uint32_t cdbLength, uint8_t* buffer, uint32_t length,
                        uint32_t direction) {
  Begin("SCSICDBPassThru", index, index, cdb, cdbLength, buffer, length, direction);
  return 0;
}

// The physical port of a drive is its place in the drive order, 0 to 11; FFh for no drive.
uint8_t GetPhysicalId(uint32_t index) {
  std::optional<std::string> port = Begin("GetPhysicalId", index, index);
  if (!port || port->empty()) return kNoPhysicalId;
  return static_cast<uint8_t>(index % kPhysicalPorts);
}
