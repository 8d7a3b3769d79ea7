/*
 * Fills NVMe admin command blocks and the data of the namespace commands, without sending them.
 * The command builders start from Command, which zeroes the block before setting the opcode, NSID
 * and CDW10, so dwords a builder does not set stay 0.
 */
#include "device/AdminCommandBuilders.h"

namespace {

platform::NvmeCommand Command(uint8_t opcode, uint32_t nsid, uint32_t cdw10) {
  platform::NvmeCommand command{};
  command.cdw0 = opcode;
  command.nsid = nsid;
  command.cdw10 = cdw10;
  return command;
}

}  // namespace

platform::NvmeCommand BuildIdentify(uint32_t nsid, bool controller) {
  return Command(kNvmeOpcodeIdentify, controller ? 0 : nsid, controller ? 1 : 0);
}

platform::NvmeCommand BuildFormatNvm(uint32_t nsid) { return Command(kNvmeOpcodeFormatNvm, nsid, 0); }

platform::NvmeCommand BuildGetLogPage(uint8_t logId, uint8_t lsp, uint32_t length, uint32_t nsid, uint32_t offsetLow,
                                      uint32_t offsetHigh) {
  // NUMD is zero-based: 512 bytes give 127. A length below 4 would wrap to 0xFFFFFFFF.
  uint32_t numd = length / 4 - 1;
  // CDW10 carries the low half of NUMD above the LSP and log id: 512 bytes of log 2 with LSP 0
  // give 0x007F0002.
  platform::NvmeCommand command = Command(kNvmeOpcodeGetLogPage, nsid, (numd & 0xFFFF) << 16 | (lsp << 8 & 0xFF00) | logId);
  command.cdw11 = numd >> 16;
  command.cdw12 = offsetLow;
  command.cdw13 = offsetHigh;
  return command;
}

platform::NvmeCommand BuildFirmwareCommit(uint32_t action, uint32_t slot, bool bootPartition) {
  // The masks keep each value inside its three bits: slot 1 with action 3 gives 0x19.
  return Command(kNvmeOpcodeFirmwareCommit, 0, (slot & 7) | (action & 7) << 3 | (bootPartition ? 0x80000000 : 0));
}

platform::NvmeCommand BuildFirmwareImageDownload(uint32_t length, uint32_t offset) {
  platform::NvmeCommand command = Command(kNvmeOpcodeFirmwareImageDownload, 0, length / 4 - 1);
  // The division drops a remainder, so the offset must be a multiple of 4.
  command.cdw11 = offset / 4;
  return command;
}

platform::NvmeCommand BuildNamespaceManagement(uint32_t nsid, bool remove) {
  return Command(kNvmeOpcodeNamespaceManagement, nsid, remove ? 1 : 0);
}

platform::NvmeCommand BuildNamespaceAttachment(uint32_t nsid, bool detach) {
  return Command(kNvmeOpcodeNamespaceAttachment, nsid, detach ? 1 : 0);
}

NvmeControllerList BuildControllerList() {
  NvmeControllerList list{};
  list.count = 1;
  list.ids[0] = 0;
  return list;
}

IdentifyNamespace BuildNamespaceCreateData(uint64_t blocks, bool slc) {
  IdentifyNamespace data{};
  data.nsze = blocks;
  data.ncap = blocks;
  data.slcNamespace = slc ? 1 : 0;
  return data;
}
