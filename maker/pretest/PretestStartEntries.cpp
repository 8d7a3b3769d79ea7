// The pretest library's start-up entries, its drive open and close, and its NVMe entries.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "maker/common/MakerExport.h"
#include "maker/common/VendorSubCommands.h"
#include "maker/pretest/PretestDrives.h"
#include "maker/pretest/PretestLibrary.h"

QVX_PRETEST_INIT_ENTRIES(MAKER_DECLARE_EXPORT)
QVX_PRETEST_NVME_ENTRIES(MAKER_DECLARE_EXPORT)

using namespace maker;
using platform::NvmeCommand;

namespace {
constexpr uint8_t kOpFormatNvm = 0x80, kOpIdentify = 0x06, kOpWrite = 0x01, kOpRead = 0x02;
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;

// Shared by the sector entries and the LBA entries; the latter pass a null status. Sends one
// command to namespace 1. cdw11, the upper half of the start address, stays zero, so `first`
// covers sectors 0 to FFFFFFFFh.
bool ReadOrWriteSectors(SlotDrive& drive, uint8_t* buffer, uint32_t first, uint32_t sectors, bool write,
                        uint8_t* status) {
  // Has to come before the count is put into the command's form: 0 - 1 would wrap to FFFFFFFFh and
  // ask for a long transfer instead of none.
  if (sectors == 0) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  NvmeCommand command{};
  command.cdw0 = write ? kOpWrite : kOpRead;
  command.nsid = 1;
  command.cdw10 = first;
  // NVMe counts blocks from zero, so 8 sectors go out as 7. The count field is the low 16 bits of
  // this dword, which makes 65536 sectors the most that one command can ask for.
  command.cdw12 = sectors - 1;
  return drive.Command(command, buffer, size_t{sectors} * kSectorBytes,
                       write ? platform::NVME_FROM_HOST_TO_DEV : platform::NVME_FROM_DEV_TO_HOST, false, status);
}

bool SendControlCode(SlotDrive& drive, uint32_t code, uint8_t* status) {
  if (drive.Drive().Control(code, {})) return true;
  SetStatus(status, kStatusNotReached, 0);
  return false;
}
}  // namespace

// Reads the layout anew on every call, so a change in System.ini takes effect with the next
// initialisation, not before.
uint8_t QVXInitHXPtestDll() {
  return Calculation("QVXInitHXPtestDll", nullptr, [] {
    ReadLibraryLayout();
    return true;
  });
}

uint8_t QVXGetHXPtestDllVersion(char* versionText, uint32_t kind) {
  // The null check stands after the frame, so a call without a buffer is still recorded before it
  // returns 0. `kind` is recorded and selects nothing.
  if (!Calculation("QVXGetHXPtestDllVersion", nullptr, [] { return true; }, versionText, kind) || !versionText) return 0;
  // Copies all 16 bytes, the NUL included, so the caller's buffer must hold at least that many.
  std::memcpy(versionText, kPretestLibraryVersion, sizeof kPretestLibraryVersion);
  return 1;
}

uint8_t QvxNVMeOpenPCIeDrive(QvxDriveHandle* slots, uint8_t* count, uint8_t* status) {
  return Calculation(
      "QvxNVMeOpenPCIeDrive", status,
      [&] {
        if (!slots || !count) {
          SetStatus(status, kStatusBadArgument, 0);
          return false;
        }
        // The number found decides nothing here: with no drive the work still succeeds, and the
        // caller has to look at `count`.
        Drives().Open(slots, count);
        return true;
      },
      slots, count, status);
}

uint8_t QvxNVMeClosePCIeDrive(uint8_t* status) {
  return Calculation(
      "QvxNVMeClosePCIeDrive", status,
      [] {
        Drives().Close();
        return true;
      },
      status);
}

uint8_t QvxNVMePassThrough(QvxDriveHandle* slot, uint8_t* buffer, uint32_t sectors, uint32_t opcode,
                           uint32_t subCommand, uint32_t cdw13, uint32_t cdw14, uint32_t cdw15, uint8_t* status) {
  return OnDrive(
      "QvxNVMePassThrough", slot, status,
      [&](SlotDrive& drive) {
        // Vendor is called directly here, so the length rule of SlotDrive's Read and Write is
        // checked by hand. With 0 sectors a null buffer is accepted and gives an empty span.
        if (sectors > 0 && !buffer) {
          SetStatus(status, kStatusBadArgument, 0);
          return false;
        }
        // Only the low byte of `opcode` goes out, so 1C1h is sent as C1h. Judge turns the result
        // into both the status bytes and the outcome of the work.
        return Judge(drive.Drive().Vendor(static_cast<uint8_t>(opcode), subCommand,
                                          std::span(buffer, size_t{sectors} * kSectorBytes), cdw13, cdw14, cdw15),
                     status);
      },
      slot, buffer, sectors, opcode, subCommand, cdw13, cdw14, cdw15, status);
}

uint8_t QvxNVMeReadSector(QvxDriveHandle* slot, uint8_t* buffer, uint32_t firstSector, uint32_t sectors,
                          uint8_t* status) {
  // The list after the work is what the frame records. It repeats the entry's parameters in their
  // order, slot and status included, and has to be kept in step with the signature.
  return OnDrive(
      "QvxNVMeReadSector", slot, status,
      [&](SlotDrive& drive) { return ReadOrWriteSectors(drive, buffer, firstSector, sectors, false, status); }, slot,
      buffer, firstSector, sectors, status);
}

uint8_t QvxNVMeWriteSector(QvxDriveHandle* slot, uint8_t* buffer, uint32_t firstSector, uint32_t sectors,
                           uint8_t* status) {
  return OnDrive(
      "QvxNVMeWriteSector", slot, status,
      [&](SlotDrive& drive) { return ReadOrWriteSectors(drive, buffer, firstSector, sectors, true, status); }, slot,
      buffer, firstSector, sectors, status);
}

// Identify Controller with a controller flag, else Identify Namespace of `nsid`.
uint8_t QvxNVMeIdentifyDevice(QvxDriveHandle* slot, uint8_t* buffer, uint32_t sectors, uint32_t nsid,
                              uint32_t controller, uint8_t* status) {
  return OnDrive(
      "QvxNVMeIdentifyDevice", slot, status,
      [&](SlotDrive& drive) {
        NvmeCommand command{};
        command.cdw0 = kOpIdentify;
        command.nsid = controller ? 0 : nsid;
        command.cdw10 = controller ? 1 : 0;
        // Identify data is 4096 bytes long, so a larger buffer is cut to that: 16 sectors ask for
        // 4096 bytes, 2 sectors for 1024.
        return drive.Command(command, buffer, std::min<size_t>(size_t{sectors} * kSectorBytes, 4096),
                             platform::NVME_FROM_DEV_TO_HOST, true, status);
      },
      slot, buffer, sectors, nsid, controller, status);
}

// Sends the stop code only. The matching resume code is sent by QvxNVMeRecoveryDevDriver, which
// the caller has to call itself.
uint8_t QvxNVMeStopDevDriver(QvxDriveHandle* slot, uint8_t* status) {
  return OnDrive(
      "QvxNVMeStopDevDriver", slot, status,
      [&](SlotDrive& drive) { return SendControlCode(drive, platform::QVX_CTRL_STOP_DRIVER, status); },
      slot, status);
}

uint8_t QvxNVMeRecoveryDevDriver(QvxDriveHandle* slot, uint8_t* status) {
  return OnDrive(
      "QvxNVMeRecoveryDevDriver", slot, status,
      [&](SlotDrive& drive) { return SendControlCode(drive, platform::QVX_CTRL_RESUME_DRIVER, status); },
      slot, status);
}

// Formats every namespace (user data erased, LBA format 0); the entry has no status table.
uint8_t QvxNVMeFormat(QvxDriveHandle* slot) {
  return OnDrive(
      "QvxNVMeFormat", slot, nullptr,
      [](SlotDrive& drive) {
        NvmeCommand command{};
        command.cdw0 = kOpFormatNvm;
        command.nsid = kAllNamespaces;
        command.cdw10 = 1 << 9;  // secure erase: user data erase
        // With no status table, a failure shows only as the entry's 0.
        return drive.Command(command, nullptr, 0, platform::NVME_NO_DATA_TX, true, nullptr);
      },
      slot);
}

// The LBA entries: `timeoutMs` bounds the command (the drive's own latency decides in the bench).
uint8_t QvxNVMeWriteLba(QvxDriveHandle* slot, uint8_t* buffer, uint32_t firstSector, uint32_t sectors,
                        uint32_t timeoutMs) {
  // `timeoutMs` goes into the record of the call and not into the command.
  return OnDrive(
      "QvxNVMeWriteLba", slot, nullptr,
      [&](SlotDrive& drive) { return ReadOrWriteSectors(drive, buffer, firstSector, sectors, true, nullptr); }, slot,
      buffer, firstSector, sectors, timeoutMs);
}

uint8_t QvxNVMeReadLba(QvxDriveHandle* slot, uint8_t* buffer, uint32_t firstSector, uint32_t sectors,
                       uint32_t timeoutMs) {
  return OnDrive(
      "QvxNVMeReadLba", slot, nullptr,
      [&](SlotDrive& drive) { return ReadOrWriteSectors(drive, buffer, firstSector, sectors, false, nullptr); }, slot,
      buffer, firstSector, sectors, timeoutMs);
}
