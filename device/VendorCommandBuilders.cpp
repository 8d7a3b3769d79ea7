#include "device/VendorCommandBuilders.h"

#include "device/NvmePacket.h"

platform::NvmeCommand BuildVendorCommand(uint8_t opcode, uint32_t length, uint32_t subCommand, uint32_t cdw13,
                                         uint32_t cdw14) {
  platform::NvmeCommand command{};
  command.cdw0 = opcode;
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

platform::NvmeCommand BuildIdentify(uint32_t nsid, bool controller) {
  platform::NvmeCommand command{};
  command.cdw0 = kNvmeOpcodeIdentify;
  command.nsid = controller ? 0 : nsid;
  command.cdw10 = controller ? 1 : 0;
  return command;
}
