/*
 * Turns plain arguments into filled NVMe vendor commands and sends nothing itself.
 * BuildVendorCommand does the shared layout; the flash and ROM builders add their sub-command and
 * pack their parameters into CDW13 and CDW14. PlanCodeDownload goes through it too, once per
 * packet. BuildVendorCommandC0 fills its command directly, because its parameter takes the place
 * of the word count in CDW10.
 */
#include "device/VendorCommandBuilders.h"

#include "device/NvmePacket.h"

platform::NvmeCommand BuildVendorCommand(uint8_t opcode, uint32_t length, uint32_t subCommand, uint32_t cdw13,
                                         uint32_t cdw14) {
  platform::NvmeCommand command{};
  command.cdw0 = opcode;
  // A length of 1024 gives 256 in CDW10. The division drops a remainder, so 1023 would announce
  // 255 words.
  bool movesData = NvmeOpcodeWritesData(opcode) || NvmeOpcodeReadsData(opcode);
  command.cdw10 = movesData ? length / 4 : 0;
  command.cdw12 = subCommand;
  command.cdw13 = cdw13;
  command.cdw14 = cdw14;
  return command;
}

platform::NvmeCommand BuildReadFlashId(uint8_t opcode, uint32_t length, uint8_t argument) {
  return BuildVendorCommand(opcode, length, kSubCommandReadFlashId, argument);
}

platform::NvmeCommand BuildForceRom(uint8_t opcode, bool flag) {
  return BuildVendorCommand(opcode, 0, kSubCommandForceRom, flag ? 1 : 0);
}

platform::NvmeCommand BuildReadFlashPage(uint8_t opcode, uint32_t length, uint32_t block, uint32_t page,
                                         uint8_t mode, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t selector) {
  uint32_t address = (block & 0xFFFF) | (page & 0xFFFF) << 16;
  // b3 is widened first because a byte of 80h or more, promoted to int and shifted by 24, would
  // reach the sign bit.
  uint32_t modeBytes = mode | b1 << 8 | b2 << 16 | uint32_t{b3} << 24;
  return BuildVendorCommand(opcode, length, uint32_t{selector} << 8 | kSubCommandReadFlashPage, address, modeBytes);
}

platform::NvmeCommand BuildVendorCommandC0(uint8_t value) {
  platform::NvmeCommand command{};
  command.cdw0 = kVendorOpcodeC0;
  command.cdw10 = value;
  return command;
}

std::vector<CodeDownloadPacket> PlanCodeDownload(uint8_t opcode, uint32_t length, uint32_t packetSectors,
                                                 uint32_t startSector, bool final) {
  uint64_t packetSize = uint64_t{packetSectors} * kCodeSectorBytes;
  if (packetSize > length) return {{0, length, BuildVendorCommand(opcode, length, kSubCommandCodeDownload)}};
  std::vector<CodeDownloadPacket> packets;
  uint64_t remaining = length;
  uint32_t sectorsSent = 0;
  // 1536 bytes in packets of 2 sectors give 1024 bytes at offset 0, then 512 bytes at offset 1024
  // with startSector + 2 and bit 31 set.
  while (remaining > 0) {
    bool last = remaining <= packetSize;
    auto packetLength = static_cast<uint32_t>(
        last ? (remaining + kCodeSectorBytes - 1) / kCodeSectorBytes * kCodeSectorBytes : packetSize);
    uint32_t sector = (startSector + sectorsSent) | (last ? kCodeDownloadLastPacket : 0);
    packets.push_back({sectorsSent * kCodeSectorBytes, packetLength,
                       BuildVendorCommand(opcode, packetLength, kSubCommandCodeDownloadPacket, sector,
                                          last && final ? 1 : 0)});
    // A packet size of 0 would never reduce remaining, so the loop has to end here.
    if (last || packetSize == 0) break;
    remaining -= packetSize;
    sectorsSent += packetSectors;
  }
  return packets;
}
