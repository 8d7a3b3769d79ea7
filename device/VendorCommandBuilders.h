#pragma once
// Builders of the controller's commands: each fills a 64-byte NVMe command from its
// arguments, apart from the code that sends it, so that a command can be checked without a
// drive. Vendor commands carry the sub-command in CDW12 and, when they move data, the length
// in 32-bit words in CDW10; their opcode (from the controller's opcode table) gives the
// direction: bit 0 data to the drive, bit 1 data from it.

#include <cstdint>

#include "platform/NvmeMiniport.h"

// Indexes of the controller's vendor opcode table.
enum VendorOpcodeIndex : int {
  kVendorOpcodeNoData = 0,
  kVendorOpcodeWrite = 1,
  kVendorOpcodeRead = 2,
  kVendorOpcodeReturnToRom = 3,
  kVendorOpcodeCodeDownload = 4,
  kVendorOpcodeFlashIdRead = 5,
};

// Vendor sub-commands (CDW12).
inline constexpr uint32_t kSubCommandReadFlashId = 0x40;

inline constexpr uint8_t kNvmeOpcodeIdentify = 0x06;
inline constexpr uint32_t kFlashIdBlockLength = 2048;
inline constexpr uint32_t kFlashIdSignatureOffset = 496;
inline constexpr uint32_t kFlashIdRunModeOffset = 4;

// A vendor command: CDW10 = length / 4 when the opcode moves data, else 0.
platform::NvmeCommand BuildVendorCommand(uint8_t opcode, uint32_t length, uint32_t subCommand, uint32_t cdw13 = 0,
                                         uint32_t cdw14 = 0);
// The flash-ID read: sub-command 40h, the argument byte in CDW13.
platform::NvmeCommand BuildReadFlashId(uint8_t opcode, uint32_t length, uint8_t argument);
// Identify: of the controller (CNS 1, NSID 0) or of namespace `nsid` (CNS 0).
platform::NvmeCommand BuildIdentify(uint32_t nsid, bool controller);
