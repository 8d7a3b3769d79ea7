#pragma once
// Builders of the controller's vendor commands: each fills a 64-byte NVMe command from its
// arguments, apart from the code that sends it, so that a command can be checked without a
// drive. Vendor commands carry the sub-command in CDW12 and, when they move data, the length
// in 32-bit words in CDW10; their opcode (from the controller's opcode table) gives the
// direction: bit 0 data to the drive, bit 1 data from it. NSID is 0.

#include <cstdint>
#include <vector>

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

inline constexpr uint8_t kVendorOpcodeC0 = 0xC0;

// Vendor sub-commands (CDW12).
inline constexpr uint32_t kSubCommandForceRom = 0x01;
inline constexpr uint32_t kSubCommandWriteProductionFlag = 0x07;
inline constexpr uint32_t kSubCommandWriteEfuse = 0x0C;
inline constexpr uint32_t kSubCommandClearSmart = 0x0E;
inline constexpr uint32_t kSubCommandReadFlashId = 0x40;
inline constexpr uint32_t kSubCommandReadFlashPage = 0x4E;  // the page selector in bits 8-15
inline constexpr uint32_t kSubCommandReadGlobalEraseCount = 0x53;
inline constexpr uint32_t kSubCommandReadLightSwitch = 0x58;
inline constexpr uint32_t kSubCommandDownloadEfuse = 0x85;
inline constexpr uint32_t kSubCommandReadDriveInfo = 0x87;
inline constexpr uint32_t kSubCommandCodeDownload = 0x88;           // the whole image in one command
inline constexpr uint32_t kSubCommandCodeDownloadPacket = 0x80000088;  // one packet of it
inline constexpr uint32_t kSubCommandReadPcieConfig = 0x90;
inline constexpr uint32_t kSubCommandSetPsidMsid = 0xCC;

// CDW13 of a code-download packet: its first sector, bit 31 on the last packet.
inline constexpr uint32_t kCodeDownloadLastPacket = 0x80000000;
inline constexpr uint32_t kCodeSectorBytes = 512;

// A vendor command: CDW10 = length / 4 when the opcode moves data, else 0.
platform::NvmeCommand BuildVendorCommand(uint8_t opcode, uint32_t length, uint32_t subCommand, uint32_t cdw13 = 0,
                                         uint32_t cdw14 = 0);
// The flash-ID read: sub-command 40h, the argument byte in CDW13.
platform::NvmeCommand BuildReadFlashId(uint8_t opcode, uint32_t length, uint8_t argument);
// The return to ROM: sub-command 01h, CDW13 = 1 with the flag.
platform::NvmeCommand BuildForceRom(uint8_t opcode, bool flag);
// One flash page: CDW12 = selector << 8 | 4Eh; CDW13 = block | page << 16 (16 bits each);
// CDW14 = mode | b1 << 8 | b2 << 16 | b3 << 24.
platform::NvmeCommand BuildReadFlashPage(uint8_t opcode, uint32_t length, uint32_t block, uint32_t page,
                                         uint8_t mode, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t selector);
// The namespace split's vendor command: opcode C0h with `value` (the SLC percentage) in CDW10
// and sub-command 0, the one vendor command with its parameter in CDW10.
platform::NvmeCommand BuildVendorCommandC0(uint8_t value);

// One command of a code download: where its data starts in the image, how many bytes it sends
// (the last packet raised to whole sectors, so it reaches past the image) and the command.
struct CodeDownloadPacket {
  uint32_t offset;
  uint32_t length;
  platform::NvmeCommand command;
};
// The commands that download an image of `length` bytes in packets of `packetSectors` sectors,
// starting at `startSector`: one command of the whole image (sub-command 88h) when a packet is
// larger than the image; otherwise packets (80000088h) with their first sector in CDW13, the
// last one marked in bit 31 and, with `final`, CDW14 = 1. A packet size of 0 gives one empty
// packet, which the command core refuses.
std::vector<CodeDownloadPacket> PlanCodeDownload(uint8_t opcode, uint32_t length, uint32_t packetSectors,
                                                 uint32_t startSector, bool final);
