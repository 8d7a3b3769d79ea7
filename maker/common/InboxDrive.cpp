/*
 * Sorts NVMe commands by opcode onto three kinds of driver request, all sent through the one disk
 * handle. Whatever the route, the outcome is a CommandResult: NotCarried with the system's error
 * when the request fails, otherwise Completed with an NVMe status. The device tree supplies what
 * the handle cannot, the controller's PCI location. The search for drives uses the same class,
 * opening each candidate disk and sending it Identify before the disks are put in order.
 */
#include "maker/common/InboxDrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "maker/common/DeviceInterfaces.h"
#include "maker/common/ScsiCommand.h"
#include "platform/ByteOrder.h"
#include "platform/ErrorCodes.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"

namespace maker {

using namespace platform;

namespace {

constexpr char kInterfacePrefix[] = "\\\\?\\";
constexpr uint16_t kMakerPciVendor = 0x1E7B;
// The friendly name of every NVMe disk begins so.
constexpr char kNvmeDiskName[] = "NVMe ";
constexpr uint8_t kOpIdentify = 0x06, kOpWrite = 0x01, kOpRead = 0x02;
constexpr uint8_t kRead10 = 0x28, kWrite10 = 0x2A;
constexpr uint32_t kSectorBytes = 512;
constexpr size_t kIdentifyBytes = 4096;
// The protocol command's layout: the header, the command, the completion, then the data.
constexpr size_t kCommandOffset = sizeof(StorageProtocolCommand);
constexpr size_t kCompletionOffset = kCommandOffset + sizeof(NvmeCommand);
constexpr size_t kDataOffset = kCompletionOffset + sizeof(NvmeCompletion);

// What the driver passes through: vendor-specific commands only.
bool IsVendorSpecific(uint8_t opcode, bool admin) { return admin ? opcode >= 0xC0 : opcode >= 0x80; }

CommandResult NotCarried(uint32_t lastError) {
  CommandResult result;
  result.lastError = lastError;
  return result;
}

CommandResult Completed(const NvmeCompletion& completion) {
  CommandResult result;
  result.delivered = true;
  result.sct = completion.StatusCodeType();
  result.sc = completion.StatusCode();
  result.dw0 = completion.dw0;
  return result;
}

// The disk numbers of the drive letters present, from C: upward, each disk once.
std::vector<int64_t> DisksInLetterOrder() {
  std::vector<int64_t> disks;
  const uint32_t letters = GetLogicalDrives();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    // Bit 0 stands for A:, so C: is bit 2.
    if ((letters & (1u << (letter - 'A'))) == 0) continue;
    const int64_t disk = DiskNumberOf(Format("\\\\.\\%c:", letter));
    // A letter that gives no disk number is passed over. A second partition's letter does not move
    // its disk, which keeps the place of its first letter.
    if (disk >= 0 && std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(disk);
  }
  return disks;
}

}  // namespace

// The base is built first and takes the string by move, so the open must use Name();
// `interfacePath` no longer holds the path by then.
InboxDrive::InboxDrive(std::string interfacePath)
    : LibraryDrive(std::move(interfacePath)), handle_(DeviceHandle::Open(Name())) {}

CommandResult InboxDrive::Nvme(const NvmeCommand& command, std::span<uint8_t> data, uint32_t direction, bool admin,
                               uint32_t timeoutSeconds) {
  const uint8_t opcode = command.Opcode();
  // The order matters little here, as the opcode ranges do not overlap, but `admin` does: opcode
  // 02h is a Read only on the I/O side. A command that fits no route fails below without reaching
  // the driver.
  if (IsVendorSpecific(opcode, admin)) return ProtocolCommand(command, data, direction, admin, timeoutSeconds);
  if (admin && opcode == kOpIdentify) return Identify(command, data);
  if (!admin && (opcode == kOpRead || opcode == kOpWrite) && command.nsid == 1) {
    return ReadOrWrite(command, data, timeoutSeconds);
  }
  return NotCarried(ERROR_NOT_SUPPORTED);
}

CommandResult InboxDrive::ProtocolCommand(const NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                                          bool admin, uint32_t timeoutSeconds) {
  // One zeroed buffer serves as input and output, so the completion and any data from the drive
  // come back at the offsets set here.
  std::vector<uint8_t> buffer(kDataOffset + data.size());
  StorageProtocolCommand header{};
  header.Version = 1;
  header.Length = sizeof header;
  header.ProtocolType = ProtocolTypeNvme;
  header.Flags = STORAGE_PROTOCOL_COMMAND_FLAG_ADAPTER_REQUEST;
  header.CommandLength = sizeof command;
  header.ErrorInfoLength = sizeof(NvmeCompletion);
  header.ErrorInfoOffset = kCompletionOffset;
  header.TimeOutValue = timeoutSeconds;
  header.CommandSpecific =
      admin ? STORAGE_PROTOCOL_SPECIFIC_NVME_ADMIN_COMMAND : STORAGE_PROTOCOL_SPECIFIC_NVME_NVM_COMMAND;
  // A direction given with empty data counts as no transfer, and the lengths and offsets stay
  // zero.
  const bool toDrive = direction == NVME_FROM_HOST_TO_DEV && !data.empty();
  const bool fromDrive = direction == NVME_FROM_DEV_TO_HOST && !data.empty();
  if (toDrive) {
    header.DataToDeviceTransferLength = static_cast<uint32_t>(data.size());
    header.DataToDeviceBufferOffset = kDataOffset;
    std::copy(data.begin(), data.end(), buffer.begin() + kDataOffset);
  } else if (fromDrive) {
    header.DataFromDeviceTransferLength = static_cast<uint32_t>(data.size());
    header.DataFromDeviceBufferOffset = kDataOffset;
  }
  std::memcpy(buffer.data(), &header, sizeof header);
  std::memcpy(buffer.data() + kCommandOffset, &command, sizeof command);
  // False means that the request itself failed and there is no completion to read. An error status
  // from the drive comes back through the completion instead.
  if (!handle_.IoControl(IOCTL_STORAGE_PROTOCOL_COMMAND, buffer, buffer)) return NotCarried(GetLastError());
  // Copied whatever the completion says, so the caller's data is overwritten even when the command
  // ends with an error status.
  if (fromDrive) std::copy_n(buffer.begin() + kDataOffset, data.size(), data.begin());
  NvmeCompletion completion{};
  std::memcpy(&completion, buffer.data() + kCompletionOffset, sizeof completion);
  return Completed(completion);
}

// The driver answers Identify only as a property: of the adapter for the controller, of the
// device for a namespace. A refusal is a failed request, not a completion.
CommandResult InboxDrive::Identify(const NvmeCommand& command, std::span<uint8_t> data) {
  // The low byte of CDW10 selects the structure: 1 is the controller's, and other values go to the
  // device property with the namespace id as sub-value.
  const bool controller = (command.cdw10 & 0xFF) == 1;
  std::vector<uint8_t> buffer(sizeof(StorageProtocolQuery) + kIdentifyBytes);
  StorageProtocolQuery query{};
  query.query.PropertyId = controller ? StorageAdapterProtocolSpecificProperty : StorageDeviceProtocolSpecificProperty;
  query.query.QueryType = PropertyStandardQuery;
  query.protocol.ProtocolType = ProtocolTypeNvme;
  query.protocol.DataType = NVMeDataTypeIdentify;
  query.protocol.ProtocolDataRequestValue = command.cdw10 & 0xFF;
  query.protocol.ProtocolDataRequestSubValue = command.nsid;
  // Counted from the start of the protocol block, not of the buffer. In the answer a version and a
  // size take the place of the property id and query type, so the data begins right behind a whole
  // query, where it is read below.
  query.protocol.ProtocolDataOffset = sizeof query.protocol;
  query.protocol.ProtocolDataLength = kIdentifyBytes;
  std::memcpy(buffer.data(), &query, sizeof query);
  if (!handle_.IoControl(IOCTL_STORAGE_QUERY_PROPERTY, buffer, buffer)) return NotCarried(GetLastError());
  // A smaller `data` gets the first bytes; one beyond 4096 bytes keeps its tail as it was.
  std::copy_n(buffer.begin() + sizeof query, std::min(data.size(), kIdentifyBytes), data.begin());
  // The property query returns no completion, so a zeroed one stands for success: status 0/0 and
  // dw0 0.
  return Completed(NvmeCompletion{});
}

// The disk is namespace 1: its blocks are the sectors of CDW10 (first) and CDW12 (count - 1).
CommandResult InboxDrive::ReadOrWrite(const NvmeCommand& command, std::span<uint8_t> data, uint32_t timeoutSeconds) {
  const uint32_t first = command.cdw10;
  // The count is zero-based: 7 in CDW12 means 8 sectors and needs 4096 bytes of data.
  const uint32_t sectors = (command.cdw12 & 0xFFFF) + 1;
  // A short buffer is refused before anything is sent. A longer one is allowed, and only the part
  // the sectors cover is transferred.
  if (data.size() < size_t{sectors} * kSectorBytes) return NotCarried(ERROR_INVALID_PARAMETER);
  const bool write = command.Opcode() == kOpWrite;
  uint8_t cdb[10] = {write ? kWrite10 : kRead10};
  // Shifts of 24, 16, 8 and 0 put sector 12345678h into bytes 2 to 5 as 12, 34, 56, 78.
  for (int i = 0; i < 4; ++i) cdb[2 + i] = static_cast<uint8_t>(first >> (24 - 8 * i));  // big-endian LBA
  cdb[7] = static_cast<uint8_t>(sectors >> 8);
  cdb[8] = static_cast<uint8_t>(sectors);
  if (!SendScsiCommand(handle_, cdb, write, data.first(size_t{sectors} * kSectorBytes), timeoutSeconds)) {
    return NotCarried(GetLastError());
  }
  // The SCSI route has no NVMe completion either, so success is reported as a zeroed one.
  return Completed(NvmeCompletion{});
}

bool InboxDrive::Control(uint32_t code, std::span<uint8_t> answer) {
  // Answers must come first: the shared helper reports success for codes other than the controller
  // id without touching the drive, so a removed drive would seem to accept them.
  return Answers() && ControlWithoutMiniport(code, answer, [this] { return PciLocation(); });
}

bool InboxDrive::Answers() {
  StorageDeviceNumber number{};
  // A handle stays valid after its disk is gone, so the disk is sent a small request that it has
  // to answer.
  return IsOpen() && handle_.IoControl(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number);
}

uint32_t InboxDrive::PciLocation() const {
  for (const DeviceInterface& disk : PresentInterfaces(GUID_DEVINTERFACE_DISK)) {
    // Windows device paths do not depend on case, and the listed one may differ in case from the
    // one the drive was opened by.
    if (!EqualsIgnoreCase(disk.path, Name())) continue;
    DevInst controller = 0;
    if (CmGetParent(&controller, disk.device, 0) != CR_SUCCESS) return kNoControllerId;
    unsigned bus = 0, device = 0, function = 0;
    // All three numbers must be read, or there is no id. "PCI bus 3, device 2, function 1" gives
    // 030000h, 10h and 1, together 030011h.
    if (std::sscanf(TextProperty(controller, DeviceProperty::LocationInformation).c_str(),
                    "PCI bus %u, device %u, function %u", &bus, &device, &function) != 3) {
      return kNoControllerId;
    }
    return (bus & 0xFF) << 16 | (device & 0x1F) << 3 | (function & 7);
  }
  return kNoControllerId;
}

bool IsInboxDriveName(std::string_view name) { return name.starts_with(kInterfacePrefix); }

std::vector<std::string> FindInboxDrives() {
  struct Found {
    int64_t disk;
    std::string path;
  };
  std::vector<Found> found;
  for (const DeviceInterface& disk : PresentInterfaces(GUID_DEVINTERFACE_DISK)) {
    // Tested before the open, so disks with other names are neither opened nor sent a command.
    if (!TextProperty(disk.device, DeviceProperty::FriendlyName).starts_with(kNvmeDiskName)) continue;
    InboxDrive drive(disk.path);
    NvmeCommand identify{};
    identify.cdw0 = kOpIdentify;
    identify.cdw10 = 1;
    std::vector<uint8_t> controller(kIdentifyBytes);
    // The first two bytes of the controller's Identify data are its PCI vendor id, low byte first.
    // A disk that fails to open or to answer is left out like one of another vendor.
    if (!drive.IsOpen() || !drive.Nvme(identify, controller, NVME_FROM_DEV_TO_HOST, true, 10).Succeeded() ||
        LoadLe16(controller) != kMakerPciVendor) {
      continue;
    }
    // The order below needs the disk number, so a disk that no longer gives one is dropped.
    const int64_t number = DiskNumberOf(disk.path);
    if (number >= 0) found.push_back({number, disk.path});
  }
  const std::vector<int64_t> byLetter = DisksInLetterOrder();
  // A disk with a letter ranks by its first letter, the others after them by disk number.
  const auto rank = [&byLetter](int64_t disk) {
    const auto letter = std::find(byLetter.begin(), byLetter.end(), disk);
    // With C: on disk 2 and D: on disk 0, disks 2 and 0 rank 0 and 1, while disks 1 and 3 without
    // letters rank 2 + 1 = 3 and 2 + 3 = 5. Adding the list's size keeps these behind the lettered
    // disks.
    return letter != byLetter.end() ? letter - byLetter.begin() : static_cast<int64_t>(byLetter.size()) + disk;
  };
  std::sort(found.begin(), found.end(),
            [&rank](const Found& a, const Found& b) { return rank(a.disk) < rank(b.disk); });
  std::vector<std::string> paths;
  for (Found& drive : found) paths.push_back(std::move(drive.path));
  return paths;
}

}  // namespace maker
