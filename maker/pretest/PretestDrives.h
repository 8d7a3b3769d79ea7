#pragma once
// The pretest library's drives: the slots that the last drive open filled, each with the drive
// behind it and the state the library keeps for it between calls, and the frame that every
// entry runs in.

#include <cstdint>
#include <functional>
#include <array>
#include <span>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "maker/VendorLibraryEntries.h"
#include "maker/common/LibraryServices.h"
#include "maker/common/LibraryDrive.h"
#include "maker/pretest/SlotTurn.h"

namespace maker {

// What the library keeps per slot between calls. Later entries add their own fields here.
struct SlotState {
  uint8_t runMode = 0xFF;     // as the last run-mode check read it (FFh: not read yet)
  uint32_t ispSectors = 0;    // of the last ISP download
  uint32_t infoSectors = 0;   // of the last saved info block
};

// One drive of the open, reached by its slot. Calls on one slot come one at a time (the
// station's rule); the turn only keeps a stray second caller from interleaving.
class SlotDrive {
 public:
  SlotDrive(int32_t index, const std::string& name) : index_(index), drive_(OpenLibraryDrive(name)) {}

  int32_t Index() const { return index_; }
  LibraryDrive& Drive() { return *drive_; }
  SlotState& State() { return state_; }
  SlotTurn& Turn() { return turn_; }
  // Gone: switched off or removed since the open.
  bool Gone() { return !drive_->Answers(); }

  // Vendor commands that leave their failure in the status table; false on failure. A buffer
  // must be given for any length above 0.
  bool Read(uint32_t cdw12, uint8_t* buffer, size_t bytes, uint8_t* status, uint32_t cdw13 = 0,
            uint32_t cdw14 = 0);
  bool Write(uint32_t cdw12, const uint8_t* buffer, size_t bytes, uint8_t* status, uint32_t cdw13 = 0,
             uint32_t cdw14 = 0);
  bool NoData(uint32_t cdw12, uint8_t* status, uint32_t cdw13 = 0);
  bool Command(const platform::NvmeCommand& command, uint8_t* buffer, size_t bytes, uint32_t direction, bool admin,
               uint8_t* status);
  // The drive answers its port (for entries whose work is the library's own).
  bool Answers(uint8_t* status);

 private:
  int32_t index_;
  std::unique_ptr<LibraryDrive> drive_;
  SlotState state_;
  SlotTurn turn_;
};

// A failed command's reason into the status table; true when it succeeded.
bool Judge(const CommandResult& result, uint8_t* status);

class DriveTable {
 public:
  // Finds the drives and fills the slots (0 beyond the count); the count of drives found. The
  // bench's fault rules are read again first.
  uint8_t Open(QvxDriveHandle* slots, uint8_t* count);
  void Close();
  // The drive of a slot of the last open; null for an empty, stale or unknown slot.
  std::shared_ptr<SlotDrive> Find(const QvxDriveHandle* slot);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<SlotDrive>> drives_;
  uint32_t generation_ = 0;
};

DriveTable& Drives();

// The frame of an entry on a drive: records the call with its arguments, applies faults, finds
// the slot's drive and runs `work` in the slot's turn. 1 when the work succeeded; 0 with status
// bytes 0 and 1 set otherwise (cleared on success).
uint8_t RunOnDrive(std::string_view entry, QvxDriveHandle* slot, uint8_t* status,
                   std::span<const uint64_t> arguments, const std::function<bool(SlotDrive&)>& work);
// The frame of an entry without a slot (the calculations, start-up and the drive open).
uint8_t RunCalculation(std::string_view entry, uint8_t* status, std::span<const uint64_t> arguments,
                       const std::function<bool()>& work);

template <typename... Arguments>
uint8_t OnDrive(std::string_view entry, QvxDriveHandle* slot, uint8_t* status,
                const std::function<bool(SlotDrive&)>& work, Arguments... arguments) {
  const std::array<uint64_t, sizeof...(Arguments)> recorded = {RecordedArgument(arguments)...};
  return RunOnDrive(entry, slot, status, recorded, work);
}
template <typename... Arguments>
uint8_t Calculation(std::string_view entry, uint8_t* status, const std::function<bool()>& work,
                    Arguments... arguments) {
  const std::array<uint64_t, sizeof...(Arguments)> recorded = {RecordedArgument(arguments)...};
  return RunCalculation(entry, status, recorded, work);
}

}  // namespace maker
