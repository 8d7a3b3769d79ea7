/*
 * Keeps the table of open drives and runs the entries' work. Open gives the caller slot values
 * that carry the generation of that open, and Find turns such a value back into a drive until
 * Close or the next Open. RunOnDrive looks up the drive, passes the call through BeginEntry and
 * does the work in the drive's turn; RunCalculation does the same without a drive. The work leaves
 * the reason of a failure in the status, and the two runners clear it on success.
 */
#include "maker/pretest/PretestDrives.h"

#include <algorithm>
#include <cstring>

namespace maker {

using platform::NvmeCommand;

// Delivery is judged first, because a command that was not delivered has no drive status to
// report.
bool Judge(const CommandResult& result, uint8_t* status) {
  if (!result.delivered) {
    SetStatus(status, kStatusNotReached, 0);
    return false;
  }
  if (!result.Succeeded()) {
    SetStatus(status, kStatusRefused, result.sc);
    return false;
  }
  return true;
}

bool SlotDrive::Read(uint32_t cdw12, uint8_t* buffer, size_t bytes, uint8_t* status, uint32_t cdw13,
                     uint32_t cdw14) {
  if (bytes > 0 && !buffer) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  return Judge(drive_->Vendor(kVendorRead, cdw12, std::span(buffer, bytes), cdw13, cdw14), status);
}

bool SlotDrive::Write(uint32_t cdw12, const uint8_t* buffer, size_t bytes, uint8_t* status, uint32_t cdw13,
                      uint32_t cdw14) {
  if (bytes > 0 && !buffer) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  // The command gets a copy, so the caller's const buffer is not handed on as writable memory.
  std::vector<uint8_t> data(buffer, buffer + bytes);
  return Judge(drive_->Vendor(kVendorWrite, cdw12, data, cdw13, cdw14), status);
}

bool SlotDrive::NoData(uint32_t cdw12, uint8_t* status, uint32_t cdw13) {
  return Judge(drive_->Vendor(kVendorNoData, cdw12, {}, cdw13), status);
}

bool SlotDrive::Command(const NvmeCommand& command, uint8_t* buffer, size_t bytes, uint32_t direction, bool admin,
                        uint8_t* status) {
  if (bytes > 0 && !buffer) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  return Judge(drive_->Nvme(command, std::span(buffer, bytes), direction, admin), status);
}

bool SlotDrive::Answers(uint8_t* status) {
  if (!Gone()) return true;
  SetStatus(status, kStatusNotReached, 0);
  return false;
}

// A slot holds the open's generation above its position, so a slot of an earlier open finds
// nothing.
namespace {
constexpr QvxDriveHandle kPositionBits = 8;
QvxDriveHandle SlotValue(uint32_t generation, size_t index) {
  // Generation 3 and index 0 give 0x301. The index is stored plus one, so a used slot is not 0,
  // the value of an empty one.
  return QvxDriveHandle{generation} << kPositionBits | (index + 1);
}
}  // namespace

uint8_t DriveTable::Open(QvxDriveHandle* slots, uint8_t* count) {
  Services().faults.ReadBenchRules();
  // The search runs before the lock is taken, so calls to Find do not wait for it.
  std::vector<std::string> ports = FindLibraryDrives();
  if (ports.size() > kQvxDriveHandleSlots) ports.resize(kQvxDriveHandleSlots);
  std::lock_guard lock(mutex_);
  ++generation_;
  drives_.clear();
  for (size_t i = 0; i < ports.size(); ++i) {
    drives_.push_back(std::make_shared<SlotDrive>(static_cast<int32_t>(i), ports[i]));
  }
  for (size_t i = 0; slots && i < kQvxDriveHandleSlots; ++i) {
    slots[i] = i < drives_.size() ? SlotValue(generation_, i) : 0;
  }
  if (count) *count = static_cast<uint8_t>(drives_.size());
  return static_cast<uint8_t>(drives_.size());
}

void DriveTable::Close() {
  std::lock_guard lock(mutex_);
  // Calls still running hold their own shared pointer, so their drive outlives its removal from
  // the table.
  drives_.clear();
}

std::shared_ptr<SlotDrive> DriveTable::Find(const QvxDriveHandle* slot) {
  if (!slot || *slot == 0) return nullptr;
  std::lock_guard lock(mutex_);
  size_t position = (*slot & ((QvxDriveHandle{1} << kPositionBits) - 1));
  // The range is tested before the index is used. Comparing the whole value then rejects an older
  // open: 0x201 has position 1 but does not equal 0x301.
  if (position == 0 || position > drives_.size() || *slot != SlotValue(generation_, position - 1)) return nullptr;
  return drives_[position - 1];
}

DriveTable& Drives() {
  static DriveTable table;
  return table;
}

uint8_t RunOnDrive(std::string_view entry, QvxDriveHandle* slot, uint8_t* status,
                   std::span<const uint64_t> arguments, const std::function<bool(SlotDrive&)>& work) {
  std::shared_ptr<SlotDrive> drive = Drives().Find(slot);
  int32_t index = drive ? drive->Index() : -1;
  // Comes before the test for a missing drive, so a call on an empty or outdated slot is still
  // recorded, with index -1, and can meet a fault.
  if (!BeginEntry(entry, index, status, arguments, [&drive] { return !drive || drive->Gone(); })) return 0;
  if (!drive) {
    SetStatus(status, kStatusNoDrive, 0);
    return 0;
  }
  // Taken only after BeginEntry, so a delayed or hanging call does not keep others from the drive.
  std::lock_guard turn(drive->Turn());
  if (!work(*drive)) return 0;
  SetStatus(status, kStatusNone, 0);
  return 1;
}

uint8_t RunCalculation(std::string_view entry, uint8_t* status, std::span<const uint64_t> arguments,
                       const std::function<bool()>& work) {
  if (!BeginEntry(entry, -1, status, arguments, [] { return false; })) return 0;
  if (!work()) return 0;
  SetStatus(status, kStatusNone, 0);
  return 1;
}

}  // namespace maker
