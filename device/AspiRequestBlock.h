#pragma once
// The ASPI-style request block that every SCSI request of the station hands to
// StorageDevice::ExecSrb (the SRB_ExecSCSICmd layout), and the pass-through buffer the
// executor builds from it. Byte-packed; the three pointers keep their place with the host's
// pointer size (100 bytes with 4-byte pointers).

#include <cstddef>
#include <cstdint>

#include "platform/StorageIoControl.h"

// Command byte.
inline constexpr uint8_t SC_HA_INQUIRY = 0x00;
inline constexpr uint8_t SC_EXEC_SCSI_CMD = 0x02;
inline constexpr uint8_t SC_ABORT_SRB = 0x03;

// Status byte.
inline constexpr uint8_t SS_PENDING = 0x00;
inline constexpr uint8_t SS_COMP = 0x01;
inline constexpr uint8_t SS_ERR = 0x04;
inline constexpr uint8_t SS_NO_DEVICE = 0x82;
inline constexpr uint8_t SS_INVALID_SRB = 0xE6;

// Direction flags.
inline constexpr uint8_t SRB_DIR_IN = 0x08;
inline constexpr uint8_t SRB_DIR_OUT = 0x10;

inline constexpr uint8_t SENSE_LEN = 32;

#pragma pack(push, 1)
struct SRB_ExecSCSICmd {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint16_t SRB_Rsvd1;
  uint32_t SRB_BufLen;
  uint8_t* SRB_BufPointer;
  uint8_t SRB_SenseLen;
  uint8_t SRB_CDBLen;
  uint8_t SRB_HaStat;
  uint8_t SRB_TargStat;
  void* SRB_PostProc;
  void* SRB_Rsvd2;
  uint8_t SRB_Rsvd3[16];
  uint8_t CDBByte[16];
  uint8_t SenseArea[SENSE_LEN + 4];
};
#pragma pack(pop)
inline constexpr size_t kPointerGrowth = 3 * (sizeof(void*) - 4);
static_assert(sizeof(SRB_ExecSCSICmd) == 100 + kPointerGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufLen) == 12);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 16 + sizeof(void*));
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48 + kPointerGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64 + kPointerGrowth);

// The pass-through structure, 4 spare bytes and the sense area, one buffer for input and output.
struct ScsiPassThroughBuffer {
  platform::ScsiPassThroughDirect sptd;
  uint8_t spare[4];
  uint8_t sense[SENSE_LEN];
};
static_assert(offsetof(ScsiPassThroughBuffer, sense) == sizeof(platform::ScsiPassThroughDirect) + 4);
