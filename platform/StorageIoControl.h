#pragma once
// Control codes of the storage stack and the byte layouts they carry, as the station and the
// drivers behind the device namespace exchange them. Layouts without pointers keep their bytes
// exactly; the two "direct" pass-through layouts hold a pointer to the caller's data and keep
// their fields and order with the host's pointer size.

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t CtlCode(uint32_t deviceType, uint32_t function, uint32_t method, uint32_t access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
inline constexpr uint32_t METHOD_BUFFERED = 0;
inline constexpr uint32_t FILE_ANY_ACCESS = 0;
inline constexpr uint32_t FILE_READ_WRITE_ACCESS = 3;

inline constexpr uint32_t IOCTL_STORAGE_QUERY_PROPERTY = CtlCode(0x2D, 0x500, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_STORAGE_GET_DEVICE_NUMBER = CtlCode(0x2D, 0x420, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_STORAGE_PROTOCOL_COMMAND = CtlCode(0x2D, 0x4F0, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_STORAGE_FIRMWARE_GET_INFO = CtlCode(0x2D, 0x700, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_STORAGE_FIRMWARE_DOWNLOAD = CtlCode(0x2D, 0x701, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_STORAGE_FIRMWARE_ACTIVATE = CtlCode(0x2D, 0x702, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_SCSI_MINIPORT = CtlCode(0x04, 0x402, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH = CtlCode(0x04, 0x401, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = CtlCode(0x04, 0x405, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = CtlCode(0x04, 0x406, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_ATA_PASS_THROUGH_DIRECT = CtlCode(0x04, 0x40C, METHOD_BUFFERED, FILE_READ_WRITE_ACCESS);
inline constexpr uint32_t IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS = CtlCode(0x56, 0, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t FSCTL_LOCK_VOLUME = CtlCode(0x09, 6, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t FSCTL_UNLOCK_VOLUME = CtlCode(0x09, 7, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t FSCTL_DISMOUNT_VOLUME = CtlCode(0x09, 8, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t FSCTL_IS_VOLUME_MOUNTED = CtlCode(0x09, 10, METHOD_BUFFERED, FILE_ANY_ACCESS);
static_assert(IOCTL_STORAGE_QUERY_PROPERTY == 0x002D1400);
static_assert(IOCTL_STORAGE_GET_DEVICE_NUMBER == 0x002D1080);
static_assert(IOCTL_SCSI_PASS_THROUGH == 0x0004D004);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x0004D014);
static_assert(FSCTL_LOCK_VOLUME == 0x00090018);

// STORAGE_BUS_TYPE values that the station tells apart.
inline constexpr uint32_t BusTypeAta = 0x03;
inline constexpr uint32_t BusTypeUsb = 0x07;
inline constexpr uint32_t BusTypeRaid = 0x08;
inline constexpr uint32_t BusTypeSata = 0x0B;
inline constexpr uint32_t BusTypeNvme = 0x11;

// Property ids and query types of IOCTL_STORAGE_QUERY_PROPERTY.
inline constexpr uint32_t StorageDeviceProperty = 0;
inline constexpr uint32_t StorageAdapterProtocolSpecificProperty = 49;
inline constexpr uint32_t StorageDeviceProtocolSpecificProperty = 50;
inline constexpr uint32_t PropertyStandardQuery = 0;

inline constexpr uint32_t ProtocolTypeNvme = 3;
inline constexpr uint32_t NVMeDataTypeIdentify = 1;
inline constexpr uint32_t NVMeDataTypeLogPage = 2;

#pragma pack(push, 1)

struct StoragePropertyQuery {
  uint32_t PropertyId;
  uint32_t QueryType;
  // AdditionalParameters follow.
};
static_assert(sizeof(StoragePropertyQuery) == 8);

// The reply to StorageDeviceProperty; the texts its offsets name follow in the same buffer.
struct StorageDeviceDescriptor {
  uint32_t Version;
  uint32_t Size;
  uint8_t DeviceType;
  uint8_t DeviceTypeModifier;
  uint8_t RemovableMedia;
  uint8_t CommandQueueing;
  uint32_t VendorIdOffset;
  uint32_t ProductIdOffset;
  uint32_t ProductRevisionOffset;
  uint32_t SerialNumberOffset;
  uint32_t BusType;
  uint32_t RawPropertiesLength;
};
static_assert(sizeof(StorageDeviceDescriptor) == 36);
static_assert(offsetof(StorageDeviceDescriptor, BusType) == 28);

// The additional parameters of a protocol-specific query, and of its reply descriptor.
struct StorageProtocolSpecificData {
  uint32_t ProtocolType;
  uint32_t DataType;
  uint32_t ProtocolDataRequestValue;
  uint32_t ProtocolDataRequestSubValue;
  uint32_t ProtocolDataOffset;  // from the start of this structure
  uint32_t ProtocolDataLength;
  uint32_t FixedProtocolReturnData;
  uint32_t ProtocolDataRequestSubValue2;
  uint32_t ProtocolDataRequestSubValue3;
  uint32_t Reserved;
};
static_assert(sizeof(StorageProtocolSpecificData) == 40);

// Query and reply of a protocol-specific property: the protocol data follows at byte 48.
struct StorageProtocolQuery {
  StoragePropertyQuery query;
  StorageProtocolSpecificData protocol;
};
static_assert(sizeof(StorageProtocolQuery) == 48);
struct StorageProtocolDataDescriptor {
  uint32_t Version;
  uint32_t Size;
  StorageProtocolSpecificData protocol;
};
static_assert(sizeof(StorageProtocolDataDescriptor) == 48);

inline constexpr uint32_t STORAGE_PROTOCOL_COMMAND_FLAG_ADAPTER_REQUEST = 0x80000000;
inline constexpr uint32_t STORAGE_PROTOCOL_SPECIFIC_NVME_ADMIN_COMMAND = 1;
inline constexpr uint32_t STORAGE_PROTOCOL_SPECIFIC_NVME_NVM_COMMAND = 2;
inline constexpr uint32_t STORAGE_PROTOCOL_STATUS_SUCCESS = 1;
inline constexpr uint32_t STORAGE_PROTOCOL_STATUS_ERROR = 2;

// IOCTL_STORAGE_PROTOCOL_COMMAND: the command at byte 80, then error information and data at
// the offsets the header names (from its start).
struct StorageProtocolCommand {
  uint32_t Version;
  uint32_t Length;
  uint32_t ProtocolType;
  uint32_t Flags;
  uint32_t ReturnStatus;
  uint32_t ErrorCode;
  uint32_t CommandLength;
  uint32_t ErrorInfoLength;
  uint32_t DataToDeviceTransferLength;
  uint32_t DataFromDeviceTransferLength;
  uint32_t TimeOutValue;
  uint32_t ErrorInfoOffset;
  uint32_t DataToDeviceBufferOffset;
  uint32_t DataFromDeviceBufferOffset;
  uint32_t CommandSpecific;
  uint32_t Reserved0;
  uint32_t FixedProtocolReturnData;
  uint32_t Reserved1[3];
  // Command follows at byte 80.
};
static_assert(sizeof(StorageProtocolCommand) == 80);
static_assert(offsetof(StorageProtocolCommand, ErrorInfoOffset) == 44);
static_assert(offsetof(StorageProtocolCommand, CommandSpecific) == 56);

inline constexpr uint32_t STORAGE_HW_FIRMWARE_REQUEST_FLAG_CONTROLLER = 0x00000001;

struct StorageHwFirmwareInfoQuery {
  uint32_t Version;
  uint32_t Size;
  uint32_t Flags;
  uint32_t Reserved;
};
static_assert(sizeof(StorageHwFirmwareInfoQuery) == 16);

struct StorageHwFirmwareSlotInfo {
  uint32_t Version;
  uint32_t Size;
  uint8_t SlotNumber;
  uint8_t ReadOnly;  // bit 0
  uint8_t Reserved[6];
  uint8_t Revision[16];
};
static_assert(sizeof(StorageHwFirmwareSlotInfo) == 32);

// The firmware information reply: the slot records follow the header.
struct StorageHwFirmwareInfo {
  uint32_t Version;
  uint32_t Size;
  uint8_t SupportUpgrade;  // bit 0
  uint8_t SlotCount;
  uint8_t ActiveSlot;
  uint8_t PendingActivateSlot;
  uint8_t FirmwareShared;
  uint8_t Reserved[3];
  uint32_t ImagePayloadAlignment;
  uint32_t ImagePayloadMaxSize;
};
static_assert(sizeof(StorageHwFirmwareInfo) == 24);

// IOCTL_STORAGE_FIRMWARE_DOWNLOAD: the image piece follows at byte 32.
struct StorageHwFirmwareDownload {
  uint32_t Version;
  uint32_t Size;
  uint32_t Flags;
  uint8_t Slot;
  uint8_t Reserved[3];
  uint64_t Offset;
  uint64_t BufferSize;
};
static_assert(sizeof(StorageHwFirmwareDownload) == 32);

struct StorageHwFirmwareActivate {
  uint32_t Version;
  uint32_t Size;
  uint32_t Flags;
  uint8_t Slot;
  uint8_t Reserved0[3];
};
static_assert(sizeof(StorageHwFirmwareActivate) == 16);

// The reply to IOCTL_STORAGE_GET_DEVICE_NUMBER.
inline constexpr uint32_t FILE_DEVICE_DISK = 0x07;
struct StorageDeviceNumber {
  uint32_t DeviceType;
  uint32_t DeviceNumber;
  uint32_t PartitionNumber;  // 0 for the whole disk
};
static_assert(sizeof(StorageDeviceNumber) == 12);

struct ScsiAddress {
  uint32_t Length;
  uint8_t PortNumber;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
};
static_assert(sizeof(ScsiAddress) == 8);

struct DiskExtent {
  uint32_t DiskNumber;
  uint32_t Reserved;  // alignment of the 64-bit fields
  int64_t StartingOffset;
  int64_t ExtentLength;
};
struct VolumeDiskExtents {
  uint32_t NumberOfDiskExtents;
  uint32_t Reserved;
  DiskExtent Extents[1];
};
static_assert(sizeof(VolumeDiskExtents) == 32);
static_assert(offsetof(VolumeDiskExtents, Extents) == 8);

#pragma pack(pop)

// IOCTL_SCSI_PASS_THROUGH_DIRECT: the data moves through DataBuffer; the sense data is written
// at SenseInfoOffset from the start of the structure, inside the caller's buffer.
struct ScsiPassThroughDirect {
  uint16_t Length;
  uint8_t ScsiStatus;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
  uint8_t CdbLength;
  uint8_t SenseInfoLength;
  uint8_t DataIn;  // 1 data from the device, 0 data to it (or none)
  uint32_t DataTransferLength;
  uint32_t TimeOutValue;
  void* DataBuffer;
  uint32_t SenseInfoOffset;
  uint8_t Cdb[16];
};
static_assert(offsetof(ScsiPassThroughDirect, DataTransferLength) == 12);
static_assert(offsetof(ScsiPassThroughDirect, DataBuffer) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(ScsiPassThroughDirect) == (sizeof(void*) == 8 ? 56 : 44));
// IOCTL_SCSI_PASS_THROUGH: the data and the sense data stand in the caller's buffer at
// DataBufferOffset and SenseInfoOffset from the start of the structure; the data of a read comes
// back in the output buffer.
struct ScsiPassThrough {
  uint16_t Length;
  uint8_t ScsiStatus;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
  uint8_t CdbLength;
  uint8_t SenseInfoLength;
  uint8_t DataIn;
  uint32_t DataTransferLength;
  uint32_t TimeOutValue;
  uintptr_t DataBufferOffset;
  uint32_t SenseInfoOffset;
  uint8_t Cdb[16];
};
static_assert(offsetof(ScsiPassThrough, DataBufferOffset) == offsetof(ScsiPassThroughDirect, DataBuffer));
static_assert(sizeof(ScsiPassThrough) == sizeof(ScsiPassThroughDirect));
inline constexpr uint8_t SCSI_IOCTL_DATA_OUT = 0;
inline constexpr uint8_t SCSI_IOCTL_DATA_IN = 1;

// IOCTL_ATA_PASS_THROUGH_DIRECT: task files are features, count, LBA low, mid, high, device,
// command (status after the command), reserved; the error comes back in the features byte.
struct AtaPassThroughDirect {
  uint16_t Length;
  uint16_t AtaFlags;
  uint8_t PathId;
  uint8_t TargetId;
  uint8_t Lun;
  uint8_t ReservedAsUchar;
  uint32_t DataTransferLength;
  uint32_t TimeOutValue;
  uint32_t ReservedAsUlong;
  void* DataBuffer;
  uint8_t PreviousTaskFile[8];
  uint8_t CurrentTaskFile[8];
};
static_assert(offsetof(AtaPassThroughDirect, DataBuffer) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(AtaPassThroughDirect) == (sizeof(void*) == 8 ? 48 : 40));
inline constexpr uint16_t ATA_FLAGS_DRDY_REQUIRED = 0x01;
inline constexpr uint16_t ATA_FLAGS_DATA_IN = 0x02;
inline constexpr uint16_t ATA_FLAGS_DATA_OUT = 0x04;
inline constexpr uint16_t ATA_FLAGS_48BIT_COMMAND = 0x08;
inline constexpr uint16_t ATA_FLAGS_USE_DMA = 0x10;
inline constexpr uint16_t ATA_FLAGS_NO_MULTIPLE = 0x20;
// Byte positions in a task file; after the command the error stands in the features byte and
// the status in the command byte.
namespace AtaRegister {
enum : int { Features = 0, Count, LbaLow, LbaMid, LbaHigh, Device, Command, Error = Features, Status = Command };
}

}  // namespace platform
