// A disk of the simulated machine ("\\.\PHYSICALDRIVE<n>"): the storage queries, the SCSI
// address, SCSI and ATA pass-through, and on the system NVMe driver the protocol commands,
// protocol-specific queries and firmware requests.

#include <algorithm>
#include <cstring>

#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"
#include "sim/FixtureNodes.h"
#include "sim/MachineNodes.h"

namespace sim {

namespace {

using namespace platform;

// Copies the bytes instead of casting, so the input needs no alignment. Input longer than the
// structure is accepted, and short input leaves the structure untouched.
template <typename Structure>
bool ReadStructure(std::span<const uint8_t> input, Structure& structure) {
  if (input.size() < sizeof structure) return false;
  std::memcpy(&structure, input.data(), sizeof structure);
  return true;
}

// Checks no bounds: the caller must already know that the output holds the offset plus the
// structure.
template <typename Structure>
void WriteStructure(std::span<uint8_t> output, const Structure& structure, size_t offset = 0) {
  std::memcpy(output.data() + offset, &structure, sizeof structure);
}

// Fills a fixed-width field with spaces and no terminator, cutting longer text. ABC in a field of
// 8 becomes ABC and five spaces.
void PutText(uint8_t* field, size_t length, const std::string& text) {
  std::memset(field, ' ', length);
  std::memcpy(field, text.data(), std::min(length, text.size()));
}

// Takes the most significant byte first, and holds at most four bytes. The three bytes 00 02 00
// give 0x200, or 512.
uint32_t BigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

std::string DeviceNameOfDisk(uint32_t number) { return Format("\\\\.\\PHYSICALDRIVE%u", number); }

}  // namespace

// Exactly one of ata_, nvme_ and media_ is created, and the rest of the class tells the kinds of
// disk apart by which pointer is set. The USB bridge is the one case with a second object: it
// works on the drive in nvme_, so that drive has to be created first.
DiskNode::DiskNode(const DiskSettings& settings)
    : Node(DeviceNameOfDisk(settings.number)), settings_(settings), present_(settings.present) {
  switch (settings.kind) {
    case DiskKind::SystemDisk:
    case DiskKind::Sata:
    case DiskKind::Genesys: ata_ = std::make_unique<AtaDevice>(settings.ata); break;
    case DiskKind::NvmeInbox:
    case DiskKind::NvmeMiniport: nvme_ = std::make_unique<NvmeDrive>(settings.nvme); break;
    case DiskKind::UsbNvmeBridge:
      nvme_ = std::make_unique<NvmeDrive>(settings.nvme);
      bridge_ = std::make_unique<UsbNvmeBridge>(*nvme_, settings);
      break;
    default: media_ = std::make_unique<BlockStore>(settings.capacity, settings.blockSize); break;
  }
}

DiskNode::~DiskNode() = default;

// A disk set to noDisk answers to no name at all. The interface path counts only once it is set;
// otherwise an empty name would match the empty path.
bool DiskNode::Answers(std::string_view name) const {
  if (settings_.noDisk) return false;
  return Node::Answers(name) || (!interfacePath_.empty() && EqualsIgnoreCase(interfacePath_, name));
}

// Power off removes the disk at once, while power on only marks an arrival that Arrive completes
// later. A disk marked to be lost at power off stays lost: later power-ons return before they
// reach the NVMe drive or the pending arrival.
void DiskNode::SetPowered(bool on) {
  if (!on && loseAtPowerOff_) lost_ = true;
  if (on && lost_) return;
  if (nvme_) nvme_->SetPowered(on);
  if (!on) {
    present_ = false;
    arrivalPending_ = false;
  } else if (!present_) {
    arrivalPending_ = true;
  }
}

// Does nothing unless a power-on is waiting, and a power-off in between cancels the wait, so a
// late call cannot bring back a disk that has no power.
void DiskNode::Arrive() {
  if (arrivalPending_) present_ = true;
  arrivalPending_ = false;
}

// The number reported by the device number query and the name the disk is opened by must change
// together.
void DiskNode::Renumber(uint32_t number) {
  settings_.number = number;
  Rename(DeviceNameOfDisk(number));
}

void DiskNode::AttachBoard(std::unique_ptr<MakerBoard> board) { board_ = std::move(board); }

// The result can be null, for instance when the NVMe drive has no attached namespace, so
// ReadCapacity and ReadWrite test it before use.
BlockStore* DiskNode::Media() {
  if (ata_) return &ata_->Media();
  if (nvme_) return nvme_->AttachedNamespace();
  return media_.get();
}

// A true result means that the request was carried out, not that the device was content: a SCSI
// check condition, an ATA error or a failed protocol command is reported inside the returned
// structure. The protocol queries and firmware requests differ, and turn a drive error into a
// failed request.
bool DiskNode::IoControl(Request& request, uint64_t, uint32_t code, std::span<const uint8_t> input,
                         std::span<uint8_t> output, uint32_t& returned) {
  switch (code) {
    case IOCTL_STORAGE_QUERY_PROPERTY: return QueryProperty(request, input, output, returned);
    case IOCTL_STORAGE_GET_DEVICE_NUMBER: {
      if (output.size() < sizeof(StorageDeviceNumber)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
      WriteStructure(output, StorageDeviceNumber{FILE_DEVICE_DISK, settings_.number, 0});
      returned = sizeof(StorageDeviceNumber);
      return true;
    }
    case IOCTL_SCSI_GET_ADDRESS: {
      if (output.size() < sizeof(ScsiAddress)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
      ScsiAddress address{sizeof address, static_cast<uint8_t>(settings_.port), 0, static_cast<uint8_t>(settings_.target),
                          static_cast<uint8_t>(settings_.lun)};
      WriteStructure(output, address);
      returned = sizeof address;
      return true;
    }
    case IOCTL_SCSI_PASS_THROUGH_DIRECT: return ScsiPassThrough(request, input, output, returned);
    case IOCTL_SCSI_PASS_THROUGH: return BufferedScsiPassThrough(request, input, output, returned);
    case IOCTL_ATA_PASS_THROUGH_DIRECT: return AtaPassThrough(request, input, output, returned);
    case IOCTL_STORAGE_PROTOCOL_COMMAND:
      // ProtocolCommand and FirmwareRequest use nvme_ without testing it, so other disks have to
      // be turned away here.
      if (!IsInboxNvme()) return request.Fail(ERROR_INVALID_FUNCTION);
      return ProtocolCommand(request, input, output, returned);
    case IOCTL_STORAGE_FIRMWARE_GET_INFO:
    case IOCTL_STORAGE_FIRMWARE_DOWNLOAD:
    case IOCTL_STORAGE_FIRMWARE_ACTIVATE:
      if (!IsInboxNvme()) return request.Fail(ERROR_INVALID_FUNCTION);
      return FirmwareRequest(request, code, input, output, returned);
    default: return request.Fail(ERROR_INVALID_FUNCTION);
  }
}

bool DiskNode::QueryProperty(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint32_t& returned) {
  StoragePropertyQuery query{};
  if (!ReadStructure(input, query)) return request.Fail(ERROR_INVALID_PARAMETER);
  if (query.PropertyId == StorageAdapterProtocolSpecificProperty ||
      query.PropertyId == StorageDeviceProtocolSpecificProperty) {
    return QueryProtocolData(request, input, output, returned);
  }
  if (query.PropertyId != StorageDeviceProperty || query.QueryType != PropertyStandardQuery) {
    return request.Fail(ERROR_INVALID_FUNCTION);
  }
  // The reply is built whole before any of it is copied out. Room for the descriptor comes first,
  // then each text is appended with its terminator, and addText returns where the text starts,
  // counted from the beginning of the reply.
  std::vector<uint8_t> reply(sizeof(StorageDeviceDescriptor));
  auto addText = [&reply](const std::string& text) {
    auto offset = static_cast<uint32_t>(reply.size());
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0);
    return offset;
  };
  StorageDeviceDescriptor descriptor{};
  descriptor.Version = sizeof descriptor;
  descriptor.RemovableMedia = settings_.kind == DiskKind::UsbStick;
  descriptor.BusType = settings_.busType;
  descriptor.VendorIdOffset = addText(settings_.vendor);
  descriptor.ProductIdOffset = addText(settings_.product);
  descriptor.ProductRevisionOffset = addText(settings_.revision);
  // The NVMe serial is tried first, so a disk behind the USB bridge reports its drive's serial. A
  // plain block store gets an empty text whose offset still points at a terminator.
  descriptor.SerialNumberOffset = addText(nvme_ ? settings_.nvme.serial : ata_ ? settings_.ata.serial : "");
  // Holds the full size even when the output is shorter. A caller can thus ask with 8 bytes,
  // enough for the version and the size, and come back with a buffer that fits.
  descriptor.Size = static_cast<uint32_t>(reply.size());
  std::memcpy(reply.data(), &descriptor, sizeof descriptor);
  if (output.size() < 8) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
  returned = static_cast<uint32_t>(std::min(output.size(), reply.size()));
  std::memcpy(output.data(), reply.data(), returned);
  return true;
}

// Identify of the controller is an adapter property, of a namespace a device property; log
// pages may be asked for through either.
bool DiskNode::QueryProtocolData(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                 uint32_t& returned) {
  StorageProtocolQuery query{};
  if (!IsInboxNvme()) return request.Fail(ERROR_NOT_SUPPORTED);
  if (!ReadStructure(input, query) || query.protocol.ProtocolType != ProtocolTypeNvme) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  const StorageProtocolSpecificData& protocol = query.protocol;
  size_t dataOffset = sizeof(StoragePropertyQuery) + protocol.ProtocolDataOffset;
  // The data offset must clear the protocol structure itself, otherwise the descriptor written at
  // the end would overwrite the data.
  if (protocol.ProtocolDataOffset < sizeof protocol || output.size() < dataOffset + protocol.ProtocolDataLength) {
    return request.Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  NvmeCommand command{};
  if (protocol.DataType == NVMeDataTypeIdentify) {
    // Value 1 asks Identify for the controller, which belongs to the adapter property; the other
    // values belong to the device property, and a mismatch is refused before the drive sees a
    // command.
    bool controller = protocol.ProtocolDataRequestValue == 1;
    uint32_t wanted = controller ? StorageAdapterProtocolSpecificProperty : StorageDeviceProtocolSpecificProperty;
    if (query.query.PropertyId != wanted) return request.Fail(ERROR_INVALID_PARAMETER);
    command.cdw0 = 0x06;
    command.cdw10 = protocol.ProtocolDataRequestValue;
    command.nsid = protocol.ProtocolDataRequestSubValue;
  } else if (protocol.DataType == NVMeDataTypeLogPage) {
    // The log page length travels as a count of dwords less one, split over two command words. For
    // 512 bytes it is 512 / 4 - 1 = 127, so page 2 gives cdw10 = 0x007F0002 and cdw11 = 0.
    uint32_t numd = protocol.ProtocolDataLength / 4 - 1;
    command.cdw0 = 0x02;
    command.nsid = 0xFFFFFFFF;
    command.cdw10 = (protocol.ProtocolDataRequestValue & 0xFF) | (numd & 0xFFFF) << 16;
    command.cdw11 = numd >> 16;
    command.cdw12 = protocol.ProtocolDataRequestSubValue;
  } else {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  // The drive works directly on the caller's buffer, behind the place where the descriptor goes
  // once the command has succeeded.
  std::span<uint8_t> data = output.subspan(dataOffset, protocol.ProtocolDataLength);
  NvmeOutcome outcome = RunNvme(request, *nvme_, "protocol-query", command, data, true,
                                {{"property", query.query.PropertyId}, {"value", protocol.ProtocolDataRequestValue},
                                 {"subvalue", protocol.ProtocolDataRequestSubValue}});
  if (!outcome.delivered) return false;
  if (!outcome.result.Succeeded()) return request.Fail(ERROR_IO_DEVICE);
  StorageProtocolDataDescriptor descriptor{};
  descriptor.Version = sizeof descriptor;
  descriptor.Size = sizeof descriptor;
  // Echoing the caller's protocol data returns the offset and length with it, which is how the
  // caller finds the data behind the descriptor.
  descriptor.protocol = protocol;
  descriptor.protocol.FixedProtocolReturnData = outcome.result.dw0;
  WriteStructure(output, descriptor);
  returned = static_cast<uint32_t>(dataOffset + protocol.ProtocolDataLength);
  return true;
}

bool DiskNode::ScsiPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                               uint32_t& returned) {
  ScsiPassThroughDirect sptd{};
  // The CDB length is bounded here because ExecuteScsi copies that many bytes out of the fixed
  // array without a check of its own.
  if (!ReadStructure(input, sptd) || output.size() < sizeof sptd || sptd.CdbLength > sizeof sptd.Cdb ||
      (sptd.DataTransferLength > 0 && !sptd.DataBuffer)) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  if (sptd.DataTransferLength > settings_.maxTransfer) return request.Fail(ERROR_INVALID_PARAMETER);
  // Has to be set before ExecuteScsi, which writes the timeout into the log entry.
  request.timeoutSeconds = sptd.TimeOutValue;
  std::span<uint8_t> data(static_cast<uint8_t*>(sptd.DataBuffer), sptd.DataTransferLength);
  ScsiOutcome outcome = ExecuteScsi(request, sptd.Cdb, sptd.CdbLength, sptd.DataIn == SCSI_IOCTL_DATA_IN, data);
  // Only a command that never reached an outcome fails the request. One that ended in a check
  // condition goes on, with its status and sense data.
  if (!outcome.carried) return false;
  sptd.ScsiStatus = outcome.status;
  WriteStructure(output, sptd);
  returned = sizeof sptd;
  if (outcome.status == 0x02) {
    size_t length = std::min<size_t>(sptd.SenseInfoLength, outcome.sense.size());
    // Sense data is written only where it lies behind the structure and fits the output. Otherwise
    // it is dropped and the request still succeeds with the status alone.
    if (sptd.SenseInfoOffset >= sizeof sptd && sptd.SenseInfoOffset + length <= output.size()) {
      std::memcpy(output.data() + sptd.SenseInfoOffset, outcome.sense.data(), length);
      returned = static_cast<uint32_t>(sptd.SenseInfoOffset + length);
    }
  }
  return true;
}

// The buffered form: the data and the sense data travel inside the request's own buffers.
bool DiskNode::BufferedScsiPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                       uint32_t& returned) {
  platform::ScsiPassThrough spt{};
  if (!ReadStructure(input, spt) || output.size() < sizeof spt || spt.CdbLength > sizeof spt.Cdb) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  bool dataIn = spt.DataIn == SCSI_IOCTL_DATA_IN;
  // Summed in 64 bits, since an offset and a length near the 32-bit limit would wrap to a small
  // number and pass the check below.
  uint64_t dataEnd = uint64_t{spt.DataBufferOffset} + spt.DataTransferLength;
  // Data read from the disk has to fit the output, data written to it has to lie within the input,
  // and neither may overlap the structure.
  if (spt.DataTransferLength > 0 &&
      (spt.DataBufferOffset < sizeof spt || dataEnd > (dataIn ? output.size() : input.size()))) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  if (spt.DataTransferLength > settings_.maxTransfer) return request.Fail(ERROR_INVALID_PARAMETER);
  request.timeoutSeconds = spt.TimeOutValue;
  // Staging the data in a vector lets ExecuteScsi work on the same kind of span as in the direct
  // form. It starts as zeros, so a read that fills only part of it returns zeros for the rest.
  std::vector<uint8_t> data(spt.DataTransferLength);
  if (!dataIn && !data.empty()) std::memcpy(data.data(), input.data() + spt.DataBufferOffset, data.size());
  ScsiOutcome outcome = ExecuteScsi(request, spt.Cdb, spt.CdbLength, dataIn, data);
  if (!outcome.carried) return false;
  spt.ScsiStatus = outcome.status;
  WriteStructure(output, spt);
  returned = sizeof spt;
  if (dataIn && !data.empty()) {
    std::memcpy(output.data() + spt.DataBufferOffset, data.data(), data.size());
    returned = static_cast<uint32_t>(dataEnd);
  }
  if (outcome.status == 0x02) {
    size_t length = std::min<size_t>(spt.SenseInfoLength, outcome.sense.size());
    if (spt.SenseInfoOffset >= sizeof spt && spt.SenseInfoOffset + length <= output.size()) {
      std::memcpy(output.data() + spt.SenseInfoOffset, outcome.sense.data(), length);
      // The larger end wins because the sense area may lie before the data: with sense ending at
      // byte 88 and data at byte 600, the result must stay 600.
      returned = std::max<uint32_t>(returned, static_cast<uint32_t>(spt.SenseInfoOffset + length));
    }
  }
  return true;
}

bool DiskNode::AtaPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                              uint32_t& returned) {
  // An ATA disk on another bus, such as USB, is refused here; its registers can still be reached
  // through the SCSI command 0x85 in SatPassThrough.
  bool ataBus = settings_.busType == BusTypeAta || settings_.busType == BusTypeSata || settings_.busType == BusTypeRaid;
  if (!ata_ || !ataBus) return request.Fail(ERROR_INVALID_FUNCTION);
  AtaPassThroughDirect registers{};
  if (!ReadStructure(input, registers) || output.size() < sizeof registers ||
      (registers.DataTransferLength > 0 && !registers.DataBuffer)) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  request.timeoutSeconds = registers.TimeOutValue;
  const uint8_t* current = registers.CurrentTaskFile;
  const uint8_t* previous = registers.PreviousTaskFile;
  AtaTaskFile taskFile;
  taskFile.features = current[AtaRegister::Features];
  taskFile.count = current[AtaRegister::Count];
  taskFile.lbaLow = current[AtaRegister::LbaLow];
  taskFile.lbaMid = current[AtaRegister::LbaMid];
  taskFile.lbaHigh = current[AtaRegister::LbaHigh];
  taskFile.device = current[AtaRegister::Device];
  taskFile.command = current[AtaRegister::Command];
  taskFile.lba48 = registers.AtaFlags & ATA_FLAGS_48BIT_COMMAND;
  // In a 48-bit command the previous registers carry the high-order bytes of the count and the
  // address, and the current ones the low-order bytes.
  taskFile.previousCount = previous[AtaRegister::Count];
  taskFile.previousLbaLow = previous[AtaRegister::LbaLow];
  taskFile.previousLbaMid = previous[AtaRegister::LbaMid];
  taskFile.previousLbaHigh = previous[AtaRegister::LbaHigh];
  std::span<uint8_t> data(static_cast<uint8_t*>(registers.DataBuffer), registers.DataTransferLength);
  if (!RunAta(request, *ata_, "ata", taskFile, data)) return false;
  // RunAta leaves its result in the task file, of which only the error and status go back; the
  // count and address registers keep what the caller sent. An ATA error is thus a successful
  // request with the error in its registers.
  registers.CurrentTaskFile[AtaRegister::Error] = taskFile.error;
  registers.CurrentTaskFile[AtaRegister::Status] = taskFile.status;
  WriteStructure(output, registers);
  returned = sizeof registers;
  return true;
}

bool DiskNode::ProtocolCommand(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                               uint32_t& returned) {
  StorageProtocolCommand header{};
  constexpr size_t kCommandOffset = sizeof header;
  // The output must be at least as long as the input because the whole input is copied into it
  // further down.
  if (!ReadStructure(input, header) || input.size() < kCommandOffset + sizeof(NvmeCommand) ||
      header.ProtocolType != ProtocolTypeNvme || header.CommandLength != sizeof(NvmeCommand) ||
      output.size() < input.size()) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  NvmeCommand command;
  std::memcpy(&command, input.data() + kCommandOffset, sizeof command);
  bool admin = header.CommandSpecific == STORAGE_PROTOCOL_SPECIFIC_NVME_ADMIN_COMMAND;
  // The system driver passes vendor-specific commands only.
  if (admin ? command.Opcode() < 0xC0 : command.Opcode() < 0x80) return request.Fail(ERROR_INVALID_PARAMETER);
  auto inBounds = [&](uint64_t offset, uint64_t length) { return offset + length <= output.size(); };
  // All three areas are checked before the command runs, so a bad offset leaves the drive
  // unchanged.
  if (!inBounds(header.ErrorInfoOffset, sizeof(NvmeCompletion)) ||
      !inBounds(header.DataToDeviceBufferOffset, header.DataToDeviceTransferLength) ||
      !inBounds(header.DataFromDeviceBufferOffset, header.DataFromDeviceTransferLength)) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  request.timeoutSeconds = header.TimeOutValue;
  // The copy brings data meant for the drive into the output, so both directions can be served by
  // a span of that one buffer. It has to come before the command runs.
  std::memcpy(output.data(), input.data(), input.size());
  std::span<uint8_t> data;
  // One command moves data one way; when both lengths are given, the data to the device wins.
  if (header.DataToDeviceTransferLength > 0) {
    data = output.subspan(header.DataToDeviceBufferOffset, header.DataToDeviceTransferLength);
  } else if (header.DataFromDeviceTransferLength > 0) {
    data = output.subspan(header.DataFromDeviceBufferOffset, header.DataFromDeviceTransferLength);
  }
  NvmeOutcome outcome = RunNvme(request, *nvme_, "protocol-command", command, data, admin);
  if (!outcome.delivered) return false;
  // A command the drive rejects still completes the request. The caller learns of it from this
  // status and from the completion entry written at the error offset.
  header.ReturnStatus = outcome.result.Succeeded() ? STORAGE_PROTOCOL_STATUS_SUCCESS : STORAGE_PROTOCOL_STATUS_ERROR;
  header.FixedProtocolReturnData = outcome.result.dw0;
  WriteStructure(output, header);
  WriteStructure(output, outcome.result.Completion(), header.ErrorInfoOffset);
  returned = static_cast<uint32_t>(input.size());
  return true;
}

bool DiskNode::FirmwareRequest(Request& request, uint32_t code, std::span<const uint8_t> input,
                               std::span<uint8_t> output, uint32_t& returned) {
  if (code == IOCTL_STORAGE_FIRMWARE_GET_INFO) {
    StorageHwFirmwareInfoQuery query{};
    if (!ReadStructure(input, query)) return request.Fail(ERROR_INVALID_PARAMETER);
    if (output.size() < sizeof(StorageHwFirmwareInfo)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
    StorageHwFirmwareInfo info{};
    info.Version = sizeof info;
    info.SupportUpgrade = 1;
    info.SlotCount = 7;
    info.ActiveSlot = static_cast<uint8_t>(nvme_->ActiveSlot());
    info.PendingActivateSlot = 0xFF;
    info.ImagePayloadAlignment = 4;
    info.ImagePayloadMaxSize = 0x20000;
    size_t size = sizeof info;
    // Lists as many slots as the output has room for, while SlotCount stays 7. A caller with room
    // for the header and two entries gets slots 1 and 2, and Size covers just those.
    for (int slot = 1; slot <= 7 && size + sizeof(StorageHwFirmwareSlotInfo) <= output.size(); ++slot) {
      StorageHwFirmwareSlotInfo slotInfo{};
      slotInfo.Version = slotInfo.Size = sizeof slotInfo;
      slotInfo.SlotNumber = static_cast<uint8_t>(slot);
      std::string revision = nvme_->Slot(slot).revision;
      std::memcpy(slotInfo.Revision, revision.data(), std::min(revision.size(), sizeof slotInfo.Revision));
      WriteStructure(output, slotInfo, size);
      size += sizeof slotInfo;
    }
    info.Size = static_cast<uint32_t>(size);
    // Written last, although it comes first in the output, because Size is known only after the
    // slots have been laid out.
    WriteStructure(output, info);
    returned = static_cast<uint32_t>(size);
    return true;
  }
  NvmeCommand command{};
  std::vector<uint8_t> image;
  std::map<std::string, uint64_t> details;
  if (code == IOCTL_STORAGE_FIRMWARE_DOWNLOAD) {
    StorageHwFirmwareDownload download{};
    // Size and offset must be multiples of 4 because the NVMe command counts in dwords; a
    // remainder would be lost in the divisions below.
    if (!ReadStructure(input, download) || download.BufferSize == 0 || download.BufferSize % 4 != 0 ||
        download.Offset % 4 != 0 || input.size() < sizeof download + download.BufferSize) {
      return request.Fail(ERROR_INVALID_PARAMETER);
    }
    image.assign(input.begin() + sizeof download, input.begin() + sizeof download + download.BufferSize);
    command.cdw0 = 0x11;
    // The length is a count of dwords less one, the offset a plain count. A piece of 4096 bytes at
    // offset 8192 gives cdw10 = 1023 and cdw11 = 2048.
    command.cdw10 = static_cast<uint32_t>(download.BufferSize / 4 - 1);
    command.cdw11 = static_cast<uint32_t>(download.Offset / 4);
    details = {{"offset", download.Offset}, {"slot", download.Slot}};
  } else {
    StorageHwFirmwareActivate activate{};
    if (!ReadStructure(input, activate) || activate.Slot == 0 || activate.Slot > 7) {
      return request.Fail(ERROR_INVALID_PARAMETER);
    }
    // With an image downloaded: replace the slot and activate it; else activate the slot.
    uint32_t action = nvme_->DownloadedImage().empty() ? 2 : 3;
    command.cdw0 = 0x10;
    // The slot sits in the low three bits with the action above it. Slot 2 with action 3 gives 2 |
    // 24 = 26.
    command.cdw10 = activate.Slot | action << 3;
    details = {{"slot", activate.Slot}};
  }
  // Activation passes an empty image, as the command carries no data.
  NvmeOutcome outcome = RunNvme(request, *nvme_, "firmware", command, image, true, details);
  if (!outcome.delivered) return false;
  if (!outcome.result.Succeeded()) return request.Fail(ERROR_IO_DEVICE);
  returned = 0;
  return true;
}

// Both pass-through forms end here. The command is logged first, then checked for a fault, and
// only then run, so a command that a fault stops still shows in the log. The caller must have set
// the request's timeout and checked the CDB length.
ScsiOutcome DiskNode::ExecuteScsi(Request& request, const uint8_t* cdb, uint8_t cdbLength, bool dataIn,
                                  std::span<uint8_t> data) {
  LogEntry entry;
  entry.layer = Layer::Scsi;
  entry.code = cdb[0];
  entry.command.assign(cdb, cdb + cdbLength);
  entry.dataLength = static_cast<uint32_t>(data.size());
  entry.details["in"] = dataIn;
  entry.details["timeout"] = request.timeoutSeconds;
  request.Log(std::move(entry));

  ScsiOutcome failed;
  failed.carried = false;
  std::optional<FaultRule> fault =
      request.Fault(Layer::Scsi, cdb[0], cdbLength > 1 ? std::optional<uint32_t>(cdb[1]) : std::nullopt);
  if (request.FailedByFault(fault)) return failed;
  // An injected check condition answers in place of the device, which therefore keeps its state.
  if (fault && fault->kind == FaultKind::CheckCondition) return CheckCondition(fault->senseKey, fault->asc, fault->ascq);

  ScsiOutcome outcome;
  switch (cdb[0]) {
    case 0x00: break;  // TEST UNIT READY
    case 0x12: outcome = Inquiry(cdb, data); break;
    case 0x25: outcome = ReadCapacity(data); break;
    case 0x28: outcome = ReadWrite(cdb, false, data); break;
    case 0x2A: outcome = ReadWrite(cdb, true, data); break;
    case 0x3B:
      // Bytes 6 to 8 of the CDB hold the length, and the smaller of that and the caller's buffer
      // is used. Disks without the bridge answer ILLEGAL REQUEST, invalid command operation code.
      outcome = bridge_ ? bridge_->WriteBuffer(request, cdb[2], data.first(std::min<size_t>(data.size(), BigEndian(cdb + 6, 3))))
                        : CheckCondition(0x05, 0x20, 0x00);
      break;
    case 0x3C:
      outcome = bridge_ ? bridge_->ReadBuffer(request, cdb[2], data.first(std::min<size_t>(data.size(), BigEndian(cdb + 6, 3))))
                        : CheckCondition(0x05, 0x20, 0x00);
      break;
    case 0x85: outcome = SatPassThrough(request, cdb, data); break;
    default:
      // The maker's boards answer their vendor commands; anything else is an INVALID COMMAND
      // OPERATION CODE.
      outcome = board_ ? board_->Execute(cdb, cdbLength, data) : CheckCondition(0x05, 0x20, 0x00);
      break;
  }
  // Applied after the command has run: the device did its work and the status stays as it was, but
  // the caller reads zeros in place of the data.
  if (outcome.carried && fault && fault->kind == FaultKind::BadData && dataIn) std::fill(data.begin(), data.end(), 0);
  return outcome;
}

ScsiOutcome DiskNode::Inquiry(const uint8_t* cdb, std::span<uint8_t> data) const {
  uint8_t inquiry[96] = {};
  inquiry[0] = 0x00;  // direct-access block device
  // Bit 7 marks removable media, in line with RemovableMedia in QueryProperty.
  inquiry[1] = settings_.kind == DiskKind::UsbStick ? 0x80 : 0x00;
  inquiry[2] = 0x06;
  inquiry[3] = 0x02;  // response data format 2
  // The additional length counts the bytes after this one: 96 - 5 = 91.
  inquiry[4] = sizeof inquiry - 5;
  // The value 0x55 is also the high byte of the allocation length read below, which makes that at
  // least 0x5500, so the allocation length never cuts this longer answer.
  bool genesysLong = settings_.kind == DiskKind::Genesys && cdb[3] == 0x55;
  PutText(inquiry + 8, 8, genesysLong ? "Genesys" : settings_.vendor);
  PutText(inquiry + 16, 16, genesysLong ? "USB Storage" : settings_.product);
  PutText(inquiry + 32, 4, settings_.revision);
  if (genesysLong) inquiry[32] = static_cast<uint8_t>(settings_.genesysRevision);
  // Has to follow the revision, whose field covers bytes 32 to 35: the mark takes bytes 35 to 39
  // and so replaces the revision's last character.
  if (settings_.kind == DiskKind::TeldoBridge) std::memcpy(inquiry + 35, "TELDO", 5);
  size_t allocation = cdb[3] << 8 | cdb[4];
  size_t length = std::min({data.size(), allocation, sizeof inquiry});
  std::memcpy(data.data(), inquiry, length);
  return {};
}

ScsiOutcome DiskNode::ReadCapacity(std::span<uint8_t> data) {
  BlockStore* media = Media();
  // Answers NOT READY, medium not present. The test for zero blocks also keeps the subtraction
  // below from wrapping around.
  if (!media || media->BlockCount() == 0 || (nvme_ && !nvme_->Powered())) return CheckCondition(0x02, 0x3A, 0x00);
  if (data.size() < 8) return InvalidField();
  // Reports the address of the last block, not the number of blocks: 1000 blocks give 999. Larger
  // media are held at 0xFFFFFFFF, the most that the four bytes can carry.
  uint64_t last = std::min<uint64_t>(media->BlockCount() - 1, 0xFFFFFFFF);
  uint32_t blockSize = media->BlockSize();
  for (int i = 0; i < 4; ++i) {
    data[i] = static_cast<uint8_t>(last >> (24 - 8 * i));
    data[4 + i] = static_cast<uint8_t>(blockSize >> (24 - 8 * i));
  }
  return {};
}

ScsiOutcome DiskNode::ReadWrite(const uint8_t* cdb, bool write, std::span<uint8_t> data) {
  BlockStore* media = Media();
  if (!media || media->BlockCount() == 0 || (nvme_ && !nvme_->Powered())) return CheckCondition(0x02, 0x3A, 0x00);
  uint64_t lba = BigEndian(cdb + 2, 4);
  uint64_t blocks = BigEndian(cdb + 7, 2);
  // The range is checked before the buffer, so an address past the end is reported as such even
  // when the buffer is too small as well.
  if (!media->InRange(lba, blocks)) return CheckCondition(0x05, 0x21, 0x00);
  uint64_t length = blocks * media->BlockSize();
  if (data.size() < length) return InvalidField();
  if (write) {
    const auto firstBlock = data.first(std::min<uint64_t>(length, media->BlockSize()));
    // Only the first block is examined, however long the write is. The test for blocks is needed
    // because all_of is true for an empty range, so a write of no blocks at address 0 would
    // otherwise count as a wipe.
    if (lba == 0 && blocks > 0 && std::all_of(firstBlock.begin(), firstBlock.end(), [](uint8_t b) { return b == 0; })) {
      bootSectorWiped_ = true;
    }
    media->Write(lba, data.first(length));
  } else {
    media->Read(lba, data.first(length));
  }
  return {};
}

// ATA PASS-THROUGH(16): the task file from the CDB; with CK_COND, or when the command failed,
// the registers come back in an ATA Status Return descriptor.
ScsiOutcome DiskNode::SatPassThrough(Request& request, const uint8_t* cdb, std::span<uint8_t> data) {
  // Disks that do not translate ATA commands answer as if the operation code were unknown.
  if (!ata_ || !(settings_.sat || settings_.kind == DiskKind::Genesys)) return CheckCondition(0x05, 0x20, 0x00);
  AtaTaskFile taskFile;
  taskFile.lba48 = cdb[1] & 0x01;
  taskFile.features = cdb[4];
  taskFile.count = cdb[6];
  taskFile.lbaLow = cdb[8];
  taskFile.lbaMid = cdb[10];
  taskFile.lbaHigh = cdb[12];
  taskFile.device = cdb[13];
  taskFile.command = cdb[14];
  taskFile.previousCount = cdb[5];
  taskFile.previousLbaLow = cdb[7];
  taskFile.previousLbaMid = cdb[9];
  taskFile.previousLbaHigh = cdb[11];
  if (!RunAta(request, *ata_, "sat", taskFile, data)) {
    ScsiOutcome failed;
    failed.carried = false;
    return failed;
  }
  // CK_COND asks for the registers even after success, so a check condition can follow a command
  // that went well; the sense key set below tells the two apart.
  bool checkCondition = cdb[2] & 0x20;
  bool error = taskFile.status & 0x01;
  if (!checkCondition && !error) return {};
  ScsiOutcome outcome;
  outcome.status = 0x02;
  // Descriptor-format sense data: a header of 8 bytes and one descriptor of 14, which is also the
  // additional length in byte 7. The descriptor's own length byte, 0x0C, counts the 12 bytes after
  // it.
  outcome.sense.assign(22, 0);
  outcome.sense[0] = 0x72;
  outcome.sense[1] = error ? 0x0B : 0x01;  // ABORTED COMMAND, RECOVERED ERROR
  outcome.sense[3] = 0x1D;                 // ATA PASS THROUGH INFORMATION AVAILABLE
  outcome.sense[7] = 14;
  outcome.sense[8] = 0x09;
  outcome.sense[9] = 0x0C;
  outcome.sense[10] = taskFile.lba48;
  outcome.sense[11] = taskFile.error;
  // The registers are the ones RunAta left in the task file, not those from the CDB. Count and
  // address take two bytes each in the descriptor, the low-order byte second, hence the odd
  // positions.
  outcome.sense[13] = taskFile.count;
  outcome.sense[15] = taskFile.lbaLow;
  outcome.sense[17] = taskFile.lbaMid;
  outcome.sense[19] = taskFile.lbaHigh;
  outcome.sense[20] = taskFile.device;
  outcome.sense[21] = taskFile.status;
  return outcome;
}

}  // namespace sim
