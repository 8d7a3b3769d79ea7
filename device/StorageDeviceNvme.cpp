// StorageDevice: the NVMe dispatch, its four transports (system NVMe driver, USB-NVMe bridge
// tunnel, open miniport pass-through; none for ATA devices) and the bridge's GPIO requests.

#include <cstring>
#include <memory>
#include <new>

#include "device/StorageDevice.h"
#include "platform/ByteOrder.h"
#include "platform/UsbNvmeBridge.h"

namespace {

// Carries one NVMe command to the drive through the transport that the flag word selects, and
// sends GPIO requests to the USB bridge. SendNvmeCommand is the dispatcher: it looks at the flags
// and, for the system driver, at the opcode, then hands the packet to one transport. That
// transport rebuilds the command in the layout its driver or bridge expects, and the answer comes
// back in the same packet. The bridge has no NVMe control code of its own, so its commands travel
// as a sequence of SCSI buffer writes and reads that must run in order on one handle. Each request
// opens the device if it is closed and leaves an open handle open.
constexpr uint32_t kProtocolCommandLength = 84;  // the header with its first command dword
// The regions of the protocol command buffer follow each other without gaps: the 64-byte NVMe
// command starts at 80 and ends at 144, where 64 bytes of error info begin, and these end at 208,
// where the data begin. Changing one offset means moving the ones after it.
constexpr uint32_t kProtocolCommandOffset = 80;
constexpr uint32_t kProtocolErrorInfoOffset = 144;
constexpr uint32_t kProtocolErrorInfoLength = 64;
constexpr uint32_t kProtocolDataOffset = 208;
// Four bytes more than the data offset, so a command without data still gets a buffer that reaches
// past offset 208.
constexpr uint32_t kProtocolBufferExtra = 212;
// Eight bytes of query header and the 40-byte protocol block that follows it; the reply has its
// data at the same place.
constexpr uint32_t kProtocolQueryDataOffset = 48;
constexpr uint32_t kProtocolQueryExtra = 52;
constexpr uint32_t kFirmwareDownloadHeader = 32;
// Serves twice: as the Version of the download structure and as the room added to the image
// length. It exceeds the 32-byte header by 8, so the buffer ends 8 bytes after the image.
constexpr uint32_t kFirmwareDownloadExtra = 40;
constexpr uint32_t kFirmwareInfoReplyLength = 248;
// ReadBuffer and WriteBuffer count in 512-byte sectors, so the size of a bridge block is converted
// once here.
constexpr uint32_t kBridgeBlockSectors = platform::kBridgeBlockSize / 512;

// The trailing parentheses zero the memory, and callers rely on that for the structure fields they
// do not set. Returns null when memory runs out instead of throwing.
std::unique_ptr<uint8_t[]> ZeroedBuffer(size_t length) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[length]()); }

}  // namespace

// The order of the tests is the priority of the transports: the system driver comes before the
// bridge, and a device with no matching flag ends at the miniport. ATA and SAT devices are refused
// just before that, because they would otherwise fall through to the miniport request.
bool StorageDevice::SendNvmeCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength,
                                    bool admin, bool ignoreLockFailure) {
  uint8_t opcode = packet->NVMeCmd.Opcode();
  if (flags_ & DEVICE_INBOX_NVME) {
    // Vendor commands start at 0xC0 in the admin set and at 0x80 in the I/O set. Admin opcode 0xC1
    // therefore goes out as a protocol command, while admin opcode 0x84 reaches the switch and is
    // refused.
    bool vendorSpecific = admin ? opcode >= 0xC0 : opcode >= 0x80;
    if (vendorSpecific) return NvmeProtocolCommand(packet, dataLength, metaLength, admin, ignoreLockFailure);
    switch (opcode) {
      case 0x10: return NvmeFirmwareActivate(packet, dataLength, metaLength, admin, ignoreLockFailure);
      case 0x11: return NvmeFirmwareDownload(packet, dataLength, metaLength, admin, ignoreLockFailure);
      case 0x02:
      case 0x06: return NvmeQueryProtocolData(packet, dataLength, metaLength, admin, ignoreLockFailure);
      default: return false;  // the system driver carries no other command
    }
  }
  if (flags_ & DEVICE_USB_NVME_BRIDGE) return NvmeOverBridge(packet, dataLength, metaLength, admin, ignoreLockFailure);
  if (flags_ & (DEVICE_ATA | DEVICE_SAT)) return false;
  return NvmeMiniportPassThrough(packet, dataLength, metaLength, admin, ignoreLockFailure);
}

// Builds header, command, error info and data in one buffer that serves as input and output of the
// control code. The packet's data buffer must hold dataLength bytes. The completion entry, and the
// data of a reading command, are copied back even when the control code fails, so the caller has
// to go by the return value.
bool StorageDevice::NvmeProtocolCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t, bool admin,
                                        bool ignoreLockFailure) {
  // Declared first so that its destructor closes the handle on every return path below. If the
  // handle was already open, the lambda does not run and the handle stays open afterwards.
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;
  uint32_t size = dataLength + kProtocolBufferExtra;
  std::unique_ptr<uint8_t[]> buffer = ZeroedBuffer(size);
  if (!buffer) return false;
  auto* command = reinterpret_cast<platform::StorageProtocolCommand*>(buffer.get());
  command->Version = 1;
  command->Length = kProtocolCommandLength;
  command->ProtocolType = platform::ProtocolTypeNvme;
  command->Flags = platform::STORAGE_PROTOCOL_COMMAND_FLAG_ADAPTER_REQUEST;
  command->CommandLength = sizeof(platform::NvmeCommand);
  command->ErrorInfoLength = kProtocolErrorInfoLength;
  command->TimeOutValue = timeoutSeconds_;
  command->ErrorInfoOffset = kProtocolErrorInfoOffset;
  command->CommandSpecific = admin ? platform::STORAGE_PROTOCOL_SPECIFIC_NVME_ADMIN_COMMAND
                                   : platform::STORAGE_PROTOCOL_SPECIFIC_NVME_NVM_COMMAND;
  std::memcpy(buffer.get() + kProtocolCommandOffset, &packet->NVMeCmd, sizeof packet->NVMeCmd);
  uint8_t opcode = packet->NVMeCmd.Opcode();
  if (NvmeOpcodeWritesData(opcode)) {
    // The opcode decides which pair of length and offset is filled. The other pair stays zero from
    // the buffer's initialisation, which tells the driver that nothing moves in that direction.
    command->DataToDeviceTransferLength = dataLength;
    command->DataToDeviceBufferOffset = kProtocolDataOffset;
    std::memcpy(buffer.get() + kProtocolDataOffset, packet->DataBuffer(), dataLength);
  } else if (NvmeOpcodeReadsData(opcode)) {
    command->DataFromDeviceTransferLength = dataLength;
    command->DataFromDeviceBufferOffset = kProtocolDataOffset;
  }
  bool ok = Control(platform::IOCTL_STORAGE_PROTOCOL_COMMAND, buffer.get(), size, buffer.get(), size);
  if (NvmeOpcodeReadsData(opcode)) std::memcpy(packet->DataBuffer(), buffer.get() + kProtocolDataOffset, dataLength);
  // The completion entry is taken from the start of the error info area.
  std::memcpy(&packet->CplEntry, buffer.get() + kProtocolErrorInfoOffset, sizeof packet->CplEntry);
  return ok;
}

// The commit action and slot of the packet are not forwarded: the system driver activates slot 1.
bool StorageDevice::NvmeFirmwareActivate(NvmePassThroughPacket*, uint32_t, uint32_t, bool, bool ignoreLockFailure) {
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;
  platform::StorageHwFirmwareActivate activate{};
  activate.Version = sizeof activate;
  activate.Size = sizeof activate;
  activate.Flags = platform::STORAGE_HW_FIRMWARE_REQUEST_FLAG_CONTROLLER;
  activate.Slot = 1;
  return Control(platform::IOCTL_STORAGE_FIRMWARE_ACTIVATE, &activate, sizeof activate, &activate,
                 sizeof activate);
}

// Sends one piece of a firmware image to slot 1 through the system driver. The caller splits the
// image and gives the position of each piece in cdw11.
bool StorageDevice::NvmeFirmwareDownload(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t, bool,
                                         bool ignoreLockFailure) {
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;
  platform::StorageHwFirmwareInfoQuery query{};
  query.Version = sizeof query;
  query.Size = sizeof query;
  query.Flags = platform::STORAGE_HW_FIRMWARE_REQUEST_FLAG_CONTROLLER;
  uint8_t info[kFirmwareInfoReplyLength] = {};
  // Only the success of this query counts: its reply is not evaluated, but a driver that cannot
  // answer it gets no download request.
  if (!Control(platform::IOCTL_STORAGE_FIRMWARE_GET_INFO, &query, sizeof query, info, sizeof info)) {
    return false;
  }
  uint32_t size = dataLength + kFirmwareDownloadExtra;
  std::unique_ptr<uint8_t[]> buffer = ZeroedBuffer(size);
  if (!buffer) return false;
  auto* download = reinterpret_cast<platform::StorageHwFirmwareDownload*>(buffer.get());
  download->Version = kFirmwareDownloadExtra;
  download->Size = size;
  download->Flags = platform::STORAGE_HW_FIRMWARE_REQUEST_FLAG_CONTROLLER;
  download->Slot = 1;
  // NVMe counts the offset in dwords, the system structure in bytes: cdw11 = 0x400 becomes 4096.
  // Widening to 64 bits before the multiplication keeps large offsets from wrapping.
  download->Offset = uint64_t{packet->NVMeCmd.cdw11} * 4;
  download->BufferSize = dataLength;
  std::memcpy(buffer.get() + kFirmwareDownloadHeader, packet->DataBuffer(), dataLength);
  return Control(platform::IOCTL_STORAGE_FIRMWARE_DOWNLOAD, buffer.get(), size, buffer.get(), size);
}

// Turns Get Log Page (0x02) and Identify (0x06) into a storage property query, since the system
// driver answers these as properties. The amount to return comes from dataLength, not from the
// length field in the command. The packet's data buffer is overwritten even on failure.
bool StorageDevice::NvmeQueryProtocolData(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t, bool,
                                          bool ignoreLockFailure) {
  const platform::NvmeCommand& nvme = packet->NVMeCmd;
  uint8_t opcode = nvme.Opcode();
  if (opcode != 0x02 && opcode != 0x06) return false;
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;
  uint32_t size = dataLength + kProtocolQueryExtra;
  std::unique_ptr<uint8_t[]> buffer = ZeroedBuffer(size);
  if (!buffer) return false;
  auto* query = reinterpret_cast<platform::StorageProtocolQuery*>(buffer.get());
  query->query.QueryType = platform::PropertyStandardQuery;
  query->protocol.ProtocolType = platform::ProtocolTypeNvme;
  // Counted from the start of the protocol block, not of the buffer: 40 here plus the 8 bytes
  // before that block give offset 48, where the data are picked up below.
  query->protocol.ProtocolDataOffset = sizeof query->protocol;
  query->protocol.ProtocolDataLength = dataLength;
  if (opcode == 0x02) {
    query->query.PropertyId = platform::StorageAdapterProtocolSpecificProperty;
    query->protocol.DataType = platform::NVMeDataTypeLogPage;
    // The low byte of cdw10 is the log page identifier; the bits above it hold other command
    // fields and would falsify the request value. The sub-value takes the log offset from cdw12.
    query->protocol.ProtocolDataRequestValue = nvme.cdw10 & 0xFF;
    query->protocol.ProtocolDataRequestSubValue = nvme.cdw12;
  } else {
    // A namespace is asked of the device, the controller of the adapter. ReadNvmeIdentify sends
    // nsid 0 for the controller and so arrives at the adapter property.
    query->query.PropertyId = nvme.nsid != 0 ? platform::StorageDeviceProtocolSpecificProperty
                                             : platform::StorageAdapterProtocolSpecificProperty;
    query->protocol.DataType = platform::NVMeDataTypeIdentify;
    query->protocol.ProtocolDataRequestValue = nvme.cdw10;
    query->protocol.ProtocolDataRequestSubValue = nvme.nsid;
  }
  bool ok = Control(platform::IOCTL_STORAGE_QUERY_PROPERTY, buffer.get(), size, buffer.get(), size);
  std::memcpy(packet->DataBuffer(), buffer.get() + kProtocolQueryDataOffset, dataLength);
  return ok;
}

// First step of every exchange with the bridge: it announces what the following buffer transfer
// means. With a command, the last byte is the queue (0 admin, 1 I/O); with a null command, the
// command area stays zero and the byte is the GPIO sub-command.
bool StorageDevice::WriteBridgeCommandBlock(const platform::NvmeCommand* command, uint8_t queueOrGpio) {
  platform::BridgeCommandBlock block{};
  if (command) block.command = *command;
  block.timeoutSeconds = timeoutSeconds_;
  block.queueOrGpio = queueOrGpio;
  return WriteBuffer(platform::kBridgeBufferMode, platform::kBridgeCommandBuffer, kBridgeBlockSectors,
                     reinterpret_cast<const uint8_t*>(&block));
}

// Every transfer is a whole number of 512-byte sectors: data to the drive are padded with zeros
// to the next whole sector, so that nothing of them is dropped; of data from the drive only
// whole sectors are read.
bool StorageDevice::NvmeOverBridge(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t, bool admin,
                                   bool ignoreLockFailure) {
  // Held over the whole exchange, so the command block, data and status steps share one handle
  // instead of each opening and closing its own.
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;
  uint8_t opcode = packet->NVMeCmd.Opcode();
  // Rounds up: 700 bytes take 2 sectors. The sum is made in 64 bits so that a length close to the
  // 32-bit limit does not wrap to a small count.
  uint32_t writeSectors = static_cast<uint32_t>((uint64_t{dataLength} + 511) / 512);
  std::unique_ptr<uint8_t[]> data = ZeroedBuffer(size_t{writeSectors} * 512);
  // The two low opcode bits give the data direction. A command with both clear does not use this
  // buffer and can go on without it.
  if (!data && (opcode & 0x03)) return false;
  if (!WriteBridgeCommandBlock(&packet->NVMeCmd, admin ? 0 : 1)) return false;
  bool moved;
  if (NvmeOpcodeWritesData(opcode)) {
    std::memcpy(data.get(), packet->DataBuffer(), dataLength);
    moved = WriteBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, writeSectors, data.get());
  } else if (NvmeOpcodeReadsData(opcode)) {
    // Rounds down: for 700 bytes one sector is read, and the remaining 188 bytes reach the caller
    // as zeros from the buffer's initialisation.
    moved = ReadBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, dataLength / 512, data.get());
  } else {
    uint8_t scratch[platform::kBridgeBlockSize];
    // A command without data still has a data step; the block read here is thrown away, and the
    // status is read after it.
    moved = ReadBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, kBridgeBlockSectors, scratch);
  }
  if (!moved) return false;
  if (NvmeOpcodeReadsData(opcode)) std::memcpy(packet->DataBuffer(), data.get(), dataLength);
  platform::BridgeStatusReply reply;
  if (!ReadBuffer(platform::kBridgeBufferMode, platform::kBridgeStatusBuffer, kBridgeBlockSectors, reinterpret_cast<uint8_t*>(&reply))) {
    return false;
  }
  // The reply counts as a completion only with its signature and with bit 0 of the flags set.
  // Otherwise the packet's completion entry keeps its earlier content.
  if (std::memcmp(reply.signature, "NVMe", 4) != 0 || !(reply.flags & 0x01)) return false;
  packet->CplEntry = reply.completion;
  return true;
}

// Sends the packet itself, in place, as input and output of the miniport control code, so it must
// have room for the data and meta-data behind its fixed part. The request goes to the SCSI port
// instead of the drive's path, which is why the lock rule is ignored.
bool StorageDevice::NvmeMiniportPassThrough(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength,
                                            bool admin, bool) {
  RequestHandle request(*this, [&] { return OpenScsiPortByAddress(); });
  if (!IsOpen()) return false;
  using namespace platform;
  uint32_t payload = dataLength + metaLength;
  SrbIoControl& header = packet->SrbIoCtrl;
  header.HeaderLength = sizeof header;
  // The driver expects the length of what follows the SRB header, so the header's own size is
  // subtracted.
  header.Length = payload + kNvmePassThroughSize - sizeof header;
  uint32_t inputLength = kNvmePassThroughSize;
  // A zero control code selects the standard pass-through, so callers must clear the header for an
  // ordinary NVMe command.
  if (header.ControlCode != 0) {
    // A control code of the maker's miniport, preset by the caller with its signature.
    packet->Direction = NVME_BI_DIRECTION;
    packet->ReturnBufferLen = kNvmePassThroughSize + payload;
    // The direction of a preset code is not known here, so the full payload goes both ways.
    inputLength = kNvmePassThroughSize + payload;
  } else {
    std::memcpy(header.Signature, NVME_SIG_STR, sizeof header.Signature);
    header.ControlCode = NVME_PASS_THROUGH_SRB_IO_CODE;
    uint8_t opcode = packet->NVMeCmd.Opcode();
    if (NvmeOpcodeWritesData(opcode)) {
      packet->Direction = NVME_FROM_HOST_TO_DEV;
      packet->ReturnBufferLen = kNvmePassThroughSize;
      // Only the side that carries data includes the payload. With 4096 bytes to write, the input
      // is the fixed part plus 4096 and the output just the fixed part; a read has it the other
      // way round.
      inputLength = kNvmePassThroughSize + payload;
    } else if (NvmeOpcodeReadsData(opcode)) {
      packet->Direction = NVME_FROM_DEV_TO_HOST;
      packet->ReturnBufferLen = kNvmePassThroughSize + payload;
    } else {
      packet->Direction = NVME_NO_DATA_TX;
      packet->ReturnBufferLen = kNvmePassThroughSize;
    }
  }
  packet->QueueId = admin ? 0 : 1;
  packet->DataBufferLen = payload;
  packet->MetaDataLen = metaLength;
  header.Timeout = timeoutSeconds_;
  return Control(IOCTL_SCSI_MINIPORT, packet, inputLength, packet, packet->ReturnBufferLen);
}

// `out` must hold 4096 bytes and is written only on success. For the controller the given nsid is
// ignored and 0 is sent.
bool StorageDevice::ReadNvmeIdentify(uint8_t* out, uint32_t nsid, bool controller) {
  if (!out) return false;
  NvmePacketBuffer buffer(kNvmeIdentifyLength);
  if (!buffer.IsAllocated()) return false;
  platform::NvmeCommand& command = buffer.Packet()->NVMeCmd;
  command.cdw0 = 0x06;
  command.cdw10 = controller ? 1 : 0;  // CNS 1: the controller, CNS 0: a namespace
  command.nsid = controller ? 0 : nsid;
  if (!SendNvmeCommand(buffer.Packet(), kNvmeIdentifyLength, 0, true, true)) return false;
  std::memcpy(out, buffer.Data(), kNvmeIdentifyLength);
  return true;
}

// Passes a bare control code to the miniport. The preset signature and code make
// NvmeMiniportPassThrough keep them; a controlCode of 0 would instead be replaced by the standard
// pass-through.
bool StorageDevice::SendQvxCtrlCode(uint32_t controlCode) {
  NvmePacketBuffer buffer(0);
  if (!buffer.IsAllocated()) return false;
  platform::SrbIoControl& header = buffer.Packet()->SrbIoCtrl;
  std::memcpy(header.Signature, platform::QVX_SIG_STR, sizeof header.Signature);
  header.ControlCode = controlCode;
  return SendNvmeCommand(buffer.Packet(), 0, 0, true, true);
}

// Two writes on one handle: the command block names the sub-command, then the data buffer brings
// the value.
bool StorageDevice::SetBridgeGpio(uint8_t subCommand, uint16_t value) {
  RequestHandle request(*this, [&] { return OpenLocked(); });
  if (!IsOpen()) return false;
  if (!WriteBridgeCommandBlock(nullptr, subCommand)) return false;
  platform::BridgeGpioBlock block{};
  std::memcpy(block.signature, "GPIO", 4);
  // Low byte first: 0x1234 is stored as 0x34, 0x12.
  block.data[0] = static_cast<uint8_t>(value);
  block.data[1] = static_cast<uint8_t>(value >> 8);
  return WriteBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, kBridgeBlockSectors, reinterpret_cast<uint8_t*>(&block));
}

// `out` must hold a whole BridgeGpioBlock; it is written only after the signature has been
// checked, so a failed call leaves it as it was.
bool StorageDevice::GetBridgeGpio(uint8_t subCommand, uint8_t* out) {
  RequestHandle request(*this, [&] {
    // Up to five attempts, without a pause between them. None is made when the handle is already
    // open.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (OpenLocked()) return true;
    }
    return false;
  });
  if (!IsOpen()) return false;
  if (!WriteBridgeCommandBlock(nullptr, subCommand)) return false;
  platform::BridgeGpioBlock reply;
  if (!ReadBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, kBridgeBlockSectors, reinterpret_cast<uint8_t*>(&reply))) {
    return false;
  }
  if (std::memcmp(reply.signature, "GPIO", 4) != 0) return false;
  std::memcpy(out, &reply, sizeof reply);
  return true;
}

// Leaves `value` untouched on failure.
bool StorageDevice::GetBridgeGpioValue(uint8_t subCommand, uint32_t* value) {
  platform::BridgeGpioBlock reply;
  if (!GetBridgeGpio(subCommand, reinterpret_cast<uint8_t*>(&reply))) return false;
  *value = reply.Dword();
  return true;
}

// Reads one sector, so `out` must hold 512 bytes. A block without the GPIO signature is still
// returned as a success, unlike in GetBridgeGpio.
bool StorageDevice::ReadBridgeInfo(uint8_t subCommand, uint8_t* out) {
  RequestHandle request(*this, [&] { return OpenLocked(); });
  if (!IsOpen()) return false;
  if (!WriteBridgeCommandBlock(nullptr, subCommand)) return false;
  bool ok = ReadBuffer(platform::kBridgeBufferMode, platform::kBridgeDataBuffer, 1, out);
  // With the signature present, the four bytes after it are kept as the location code, low byte
  // first: 01 02 00 00 gives 0x201.
  if (ok && std::memcmp(out, "GPIO", 4) == 0) locationCode_ = platform::LoadLe32(std::span<const uint8_t>(out, 8), 4);
  return ok;
}
