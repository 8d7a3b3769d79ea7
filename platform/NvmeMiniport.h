#pragma once
// The packet of NVMe miniport drivers (IOCTL_SCSI_MINIPORT on "\\.\Scsi<n>:"): the miniport
// control header, then the NVMe fields, then the data. The open NVMe miniport answers the
// signature "NvmeMini" with code 0xE0002000 (one NVMe command); the controller maker's miniport
// answers "QvxCtrl " with its own codes. The 64-byte command and the 16-byte completion are the
// submission and completion queue entries of the NVMe base specification.

#include <cstddef>
#include <cstdint>

namespace platform {

#pragma pack(push, 1)

struct SrbIoControl {
  uint32_t HeaderLength;  // 28
  char Signature[8];
  uint32_t Timeout;  // seconds
  uint32_t ControlCode;
  uint32_t ReturnCode;
  uint32_t Length;  // bytes after this header
};
static_assert(sizeof(SrbIoControl) == 28);

struct NvmeCommand {
  uint32_t cdw0;  // opcode in bits 0-7
  uint32_t nsid;
  uint32_t cdw2, cdw3;
  uint64_t metadataPointer;
  uint64_t dataPointer[2];
  uint32_t cdw10, cdw11, cdw12, cdw13, cdw14, cdw15;

  uint8_t Opcode() const { return static_cast<uint8_t>(cdw0); }
};
static_assert(sizeof(NvmeCommand) == 64);
static_assert(offsetof(NvmeCommand, cdw10) == 40);

struct NvmeCompletion {
  uint32_t dw0;
  uint32_t dw1;
  uint16_t sqHead;
  uint16_t sqId;
  uint16_t commandId;
  uint16_t status;  // bit 0 phase, bits 1-8 SC, bits 9-11 SCT, bit 14 more, bit 15 do not retry

  uint8_t StatusCode() const { return static_cast<uint8_t>(status >> 1); }
  uint8_t StatusCodeType() const { return static_cast<uint8_t>((status >> 9) & 7); }
};
static_assert(sizeof(NvmeCompletion) == 16);
static_assert(offsetof(NvmeCompletion, status) == 14);

constexpr uint16_t NvmeStatusField(uint8_t sct, uint8_t sc) {
  return static_cast<uint16_t>(((sct & 7u) << 9) | (uint32_t{sc} << 1));
}

// NVME_PASS_THROUGH_IOCTL: 152 bytes of header; the data (then the meta-data) follows.
struct NvmePassThroughIoctl {
  SrbIoControl SrbIoCtrl;
  uint32_t VendorSpecific[6];
  NvmeCommand NVMeCmd;
  NvmeCompletion CplEntry;
  uint32_t Direction;
  uint32_t QueueId;  // 0 admin, 1 I/O
  uint32_t DataBufferLen;
  uint32_t MetaDataLen;
  uint32_t ReturnBufferLen;

  uint8_t* DataBuffer() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(NvmePassThroughIoctl) == 152);
static_assert(offsetof(NvmePassThroughIoctl, NVMeCmd) == 52);
static_assert(offsetof(NvmePassThroughIoctl, CplEntry) == 116);
static_assert(offsetof(NvmePassThroughIoctl, Direction) == 132);
static_assert(offsetof(NvmePassThroughIoctl, ReturnBufferLen) == 148);

#pragma pack(pop)

// The packet with one byte of data, as the drivers size it: the header plus one.
inline constexpr uint32_t kNvmePassThroughSize = sizeof(NvmePassThroughIoctl) + 1;

inline constexpr char NVME_SIG_STR[8] = {'N', 'v', 'm', 'e', 'M', 'i', 'n', 'i'};
inline constexpr char QVX_SIG_STR[8] = {'Q', 'v', 'x', 'C', 't', 'r', 'l', ' '};
inline constexpr uint32_t NVME_PASS_THROUGH_SRB_IO_CODE = 0xE0002000;

inline constexpr uint32_t NVME_NO_DATA_TX = 0;
inline constexpr uint32_t NVME_FROM_HOST_TO_DEV = 1;
inline constexpr uint32_t NVME_FROM_DEV_TO_HOST = 2;
inline constexpr uint32_t NVME_BI_DIRECTION = 3;

// ReturnCode values of the miniports.
inline constexpr uint32_t NVME_IOCTL_SUCCESS = 0;
inline constexpr uint32_t NVME_IOCTL_INVALID_SIGNATURE = 2;
inline constexpr uint32_t NVME_IOCTL_INVALID_CODE = 0x0B;

// Control codes of the controller maker's miniport ("QvxCtrl ").
inline constexpr uint32_t QVX_CTRL_CONTROLLER_ID = 0xE0001C00;
inline constexpr uint32_t QVX_CTRL_STOP_DRIVER = 0xE0001C10;
inline constexpr uint32_t QVX_CTRL_RESUME_DRIVER = 0xE0001C14;
inline constexpr uint32_t QVX_CTRL_PCI_ID = 0xE0001C28;
inline constexpr uint32_t QVX_CTRL_MAX_PAYLOAD_SIZE = 0xE0001E44;

}  // namespace platform
