// NVMeSsdHba: the standard admin commands of the firmware update, through a core of their own
// whose status rule knows no exception.

#include <cstring>

#include "device/AdminCommandBuilders.h"
#include "device/NVMeSsdHba.h"

int NVMeSsdHba::SendStandardAdminCommand(const platform::NvmeCommand& command, const void* toDrive, void* fromDrive,
                                         uint32_t length) {
  NvmePacketBuffer packet(length);
  if (!packet.IsAllocated()) return kAdminCommandNoMemory;
  packet.Packet()->NVMeCmd = command;
  if (NvmeOpcodeWritesData(command.Opcode()) && toDrive) std::memcpy(packet.Data(), toDrive, length);
  if (!SendCommand(packet.Packet(), length, 0, true, true)) return kCommandTransportFailed;
  if (sc_ != 0 || sct_ != 0) return kAdminCommandFailed;
  if (NvmeOpcodeReadsData(command.Opcode()) && fromDrive) std::memcpy(fromDrive, packet.Data(), length);
  return kCommandSuccess;
}

int NVMeSsdHba::FirmwareCommit(uint32_t action, uint32_t slot, bool bootPartition) {
  if (action > 7 || slot > 7) return kAdminCommandNoMemory;
  return SendStandardAdminCommand(BuildFirmwareCommit(action, slot, bootPartition), nullptr, nullptr, 0);
}

int NVMeSsdHba::FirmwareImageDownload(const void* data, uint32_t length, uint32_t offset) {
  // A length below one dword would ask for 2^32 dwords (NUMD = length / 4 - 1).
  if (!data || length < 4) return kCommandBadArguments;
  return SendStandardAdminCommand(BuildFirmwareImageDownload(length, offset), data, nullptr, length);
}
