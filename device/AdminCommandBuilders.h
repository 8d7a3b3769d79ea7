#pragma once
// Builders of the standard NVMe admin commands that the station sends (Identify, Get Log Page,
// Format NVM, firmware download and commit, namespace management and attachment), apart from
// the code that sends them, and the data structures of the namespace commands.

#include <cstddef>
#include <cstdint>

#include "device/IdentifyNamespace.h"
#include "platform/NvmeMiniport.h"

inline constexpr uint8_t kNvmeOpcodeGetLogPage = 0x02;
inline constexpr uint8_t kNvmeOpcodeIdentify = 0x06;
inline constexpr uint8_t kNvmeOpcodeNamespaceManagement = 0x0D;
inline constexpr uint8_t kNvmeOpcodeFirmwareCommit = 0x10;
inline constexpr uint8_t kNvmeOpcodeFirmwareImageDownload = 0x11;
inline constexpr uint8_t kNvmeOpcodeNamespaceAttachment = 0x15;
inline constexpr uint8_t kNvmeOpcodeFormatNvm = 0x80;

// NSID of every namespace.
inline constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;

// Identify: of the controller (CNS 1, NSID 0) or of namespace `nsid` (CNS 0).
platform::NvmeCommand BuildIdentify(uint32_t nsid, bool controller);
// Format NVM with LBA format 0, no secure erase and no protection information.
platform::NvmeCommand BuildFormatNvm(uint32_t nsid);
// Get Log Page of `length` bytes (NUMD = length / 4 - 1, split over CDW10 and CDW11) from the
// byte offset given in two halves.
platform::NvmeCommand BuildGetLogPage(uint8_t logId, uint8_t lsp, uint32_t length, uint32_t nsid, uint32_t offsetLow,
                                      uint32_t offsetHigh);
// Firmware Commit: CDW10 bits 0-2 the slot, 3-5 the commit action, 31 the boot partition.
platform::NvmeCommand BuildFirmwareCommit(uint32_t action, uint32_t slot, bool bootPartition);
// Firmware Image Download of `length` bytes at byte `offset` (NUMD and OFST in dwords).
platform::NvmeCommand BuildFirmwareImageDownload(uint32_t length, uint32_t offset);
// Namespace Management: create (select 0) or delete (select 1).
platform::NvmeCommand BuildNamespaceManagement(uint32_t nsid, bool remove);
// Namespace Attachment: attach (select 0) or detach (select 1).
platform::NvmeCommand BuildNamespaceAttachment(uint32_t nsid, bool detach);

#pragma pack(push, 1)

// The data of the namespace attachment commands: a list of controller ids.
struct NvmeControllerList {
  uint16_t count;      // bytes 0-1
  uint16_t ids[2047];  // bytes 2-4095
};
static_assert(sizeof(NvmeControllerList) == 4096);
static_assert(offsetof(NvmeControllerList, ids) == 2);

#pragma pack(pop)

// The list with one entry, controller id 0.
NvmeControllerList BuildControllerList();
// The data of a namespace create: a namespace of `blocks` logical blocks (size and capacity), LBA
// format 0, marked as SLC when asked.
IdentifyNamespace BuildNamespaceCreateData(uint64_t blocks, bool slc);
