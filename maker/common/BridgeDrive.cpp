/*
 * Carries NVMe commands to a drive behind a USB bridge inside SCSI buffer writes and reads. A
 * command takes three transfers in fixed order: the command block, the data phase that runs it,
 * and the status reply. GPIO queries reuse the command block without an NVMe command and tell
 * whether a drive is present and how the bridge is placed. The transfers of one exchange belong
 * together, so two exchanges on the same bridge must not interleave. Discovery filters the USB
 * disks by id and keeps those whose presence query succeeds.
 */
#include "maker/common/BridgeDrive.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "maker/common/ScsiCommand.h"
#include "maker/common/UsbPlace.h"
#include "platform/Format.h"
#include "platform/LastError.h"

namespace maker {

using namespace platform;

namespace {

constexpr char kDiskPrefix[] = "\\\\.\\PHYSICALDRIVE";
// The maker's bridges are USB devices 1E7B:58xx.
constexpr uint16_t kMakerVendorId = 0x1E7B;
constexpr uint16_t kBridgeProductMask = 0xFF00, kBridgeProducts = 0x5800;
constexpr uint8_t kWriteBuffer = 0x3B, kReadBuffer = 0x3C;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kGpioTimeoutSeconds = 10;
constexpr uint32_t kTesterHubWord = 0x80000000, kPlainHubWord = 0xFF000000;

// Rounds up to whole sectors: 0 gives 0, 1 and 512 give 1, 513 gives 2.
uint32_t Sectors(size_t bytes) { return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes); }

}  // namespace

// The name must start with the disk prefix. The base class is built first and takes over the
// string, so the members read Name() and not the moved-from parameter. The sizeof counts the
// terminating zero, hence the minus one: for disk 12 the digits start at offset 17 and give 12.
BridgeDrive::BridgeDrive(std::string diskName)
    : LibraryDrive(std::move(diskName)),
      diskNumber_(static_cast<uint32_t>(std::strtoul(Name().c_str() + sizeof kDiskPrefix - 1, nullptr, 10))),
      handle_(DeviceHandle::Open(Name())) {}

// Bytes 6 to 8 hold the length with the high byte first, so 4096 bytes go out as 00 10 00. Only 24
// bits fit, so the data must stay below 16 MiB. Bytes 3 to 5, the buffer offset, stay zero.
bool BridgeDrive::Buffer(bool write, uint8_t bufferId, std::span<uint8_t> data, uint32_t timeoutSeconds) {
  uint8_t cdb[10] = {write ? kWriteBuffer : kReadBuffer, kBridgeBufferMode, bufferId};
  cdb[6] = static_cast<uint8_t>(data.size() >> 16);
  cdb[7] = static_cast<uint8_t>(data.size() >> 8);
  cdb[8] = static_cast<uint8_t>(data.size());
  return SendScsiCommand(handle_, cdb, write, data, timeoutSeconds);
}

// One field serves two uses: the queue for an NVMe command (0 admin, 1 I/O) or the subcommand of a
// GPIO query, which passes no command and sends that part zeroed. The timeout goes both into the
// block and to the SCSI transfer.
bool BridgeDrive::WriteCommandBlock(const NvmeCommand* command, uint8_t queueOrGpio, uint32_t timeoutSeconds) {
  BridgeCommandBlock block{};
  if (command) block.command = *command;
  block.timeoutSeconds = timeoutSeconds;
  block.queueOrGpio = queueOrGpio;
  return Buffer(true, kBridgeCommandBuffer, std::span(reinterpret_cast<uint8_t*>(&block), sizeof block),
                timeoutSeconds);
}

CommandResult BridgeDrive::Nvme(const NvmeCommand& command, std::span<uint8_t> data, uint32_t direction, bool admin,
                                uint32_t timeoutSeconds) {
  CommandResult result;
  // The error is stored before the return frees the local buffers, as later calls could change it.
  const auto fail = [&result] {
    result.lastError = GetLastError();
    return result;
  };
  if (!WriteCommandBlock(&command, admin ? 0 : 1, timeoutSeconds)) return fail();
  // The data phase moves whole sectors and runs the command; one without data still reads a block.
  std::vector<uint8_t> moved(data.empty() ? kBridgeBlockSize : size_t{Sectors(data.size())} * kSectorBytes);
  // A command without data must still run a data phase, so it reads one block whatever its
  // direction says. A 700-byte write moves 1024 bytes, the last 324 of them zero.
  const bool toDrive = direction == NVME_FROM_HOST_TO_DEV && !data.empty();
  if (toDrive) std::copy(data.begin(), data.end(), moved.begin());
  if (!Buffer(toDrive, kBridgeDataBuffer, moved, timeoutSeconds)) return fail();
  // Only the caller's own length is copied back, so the rounded-up tail never runs past the end of
  // the span.
  if (direction == NVME_FROM_DEV_TO_HOST) std::copy_n(moved.begin(), data.size(), data.begin());
  BridgeStatusReply reply{};
  if (!Buffer(false, kBridgeStatusBuffer, std::span(reinterpret_cast<uint8_t*>(&reply), sizeof reply),
              timeoutSeconds) ||
      std::memcmp(reply.signature, "NVMe", 4) != 0 || !(reply.flags & 0x01)) {
    return fail();
  }
  // Delivered means that a valid completion came back. The command itself may still have failed,
  // which the status type and code tell.
  result.delivered = true;
  result.sct = reply.completion.StatusCodeType();
  result.sc = reply.completion.StatusCode();
  result.dw0 = reply.completion.dw0;
  return result;
}

bool BridgeDrive::ReadGpio(uint8_t subCommand, std::span<uint8_t, kBridgeBlockSize> reply) {
  return WriteCommandBlock(nullptr, subCommand, kGpioTimeoutSeconds) &&
         Buffer(false, kBridgeDataBuffer, reply, kGpioTimeoutSeconds) && std::memcmp(reply.data(), "GPIO", 4) == 0;
}

// The order matters: a query needs an open handle, and the reply is looked at only once its
// signature has matched. A valid reply with a zero word counts as no drive.
bool BridgeDrive::Answers() {
  std::array<uint8_t, kBridgeBlockSize> reply{};
  return IsOpen() && ReadGpio(kGpioPresence, reply) && reinterpret_cast<const BridgeGpioBlock*>(reply.data())->Dword() != 0;
}

// Searches the USB disks anew on each call, and a disk no longer found gives kNoControllerId. On a
// plain hub the top byte is FFh and the bridge is not asked. On a tester hub bit 31 is set and the
// low seven bits of reply byte 4 fill bits 24 to 30: 05h there adds 85000000h to the place. A
// failed query leaves those bits at 0.
uint32_t BridgeDrive::LocationWord() {
  const std::vector<UsbDisk> disks = FindUsbDisks();
  const auto disk = std::find_if(disks.begin(), disks.end(),
                                 [this](const UsbDisk& usb) { return usb.diskNumber == diskNumber_; });
  if (disk == disks.end()) return kNoControllerId;
  if (!disk->place.onTesterHub) return disk->place.Word() | kPlainHubWord;
  std::array<uint8_t, kBridgeBlockSize> reply{};
  const uint32_t info = ReadGpio(kGpioBridgeInfo, reply) ? reply[4] & 0x7Fu : 0;
  return disk->place.Word() | kTesterHubWord | info << 24;
}

// The location goes in as a callable, so the USB search runs only if the control code asks for it.
bool BridgeDrive::Control(uint32_t code, std::span<uint8_t> answer) {
  return Answers() && ControlWithoutMiniport(code, answer, [this] { return LocationWord(); });
}

bool IsBridgeDriveName(std::string_view name) { return name.starts_with(kDiskPrefix); }

// The ids are checked before the disk is opened, so other USB disks get no bridge commands. Only
// names are returned, in the order of the USB search, and the drive opened for the test lasts one
// pass of the loop.
std::vector<std::string> FindBridgeDrives() {
  std::vector<std::string> disks;
  for (const UsbDisk& usb : FindUsbDisks()) {
    if (usb.vendorId != kMakerVendorId || (usb.productId & kBridgeProductMask) != kBridgeProducts) continue;
    BridgeDrive drive(Format("%s%u", kDiskPrefix, usb.diskNumber));
    if (drive.Answers()) disks.push_back(drive.Name());
  }
  return disks;
}

}  // namespace maker
