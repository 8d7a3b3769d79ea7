/*
 * Holds what the transports share: building vendor commands, reading the controller id and
 * standing in for the miniport's control codes. The search joins the three transports' lists of
 * names, and opening picks the transport again from the form of the name alone.
 */
#include "maker/common/LibraryDrive.h"

#include "maker/common/BridgeDrive.h"
#include "maker/common/InboxDrive.h"
#include "maker/common/MiniportDrive.h"
#include "platform/ByteOrder.h"

namespace maker {

using namespace platform;

CommandResult LibraryDrive::Vendor(uint8_t opcode, uint32_t cdw12, std::span<uint8_t> data, uint32_t cdw13,
                                   uint32_t cdw14, uint32_t cdw15) {
  NvmeCommand command{};
  command.cdw0 = opcode;
  // Counted in dwords, so 4096 bytes give 1024.
  command.cdw10 = static_cast<uint32_t>(data.size() / 4);
  command.cdw12 = cdw12;
  command.cdw13 = cdw13;
  command.cdw14 = cdw14;
  command.cdw15 = cdw15;
  uint32_t direction = opcode == kVendorWrite ? NVME_FROM_HOST_TO_DEV
                       : opcode == kVendorRead ? NVME_FROM_DEV_TO_HOST
                                               : NVME_NO_DATA_TX;
  // Opcodes other than the vendor read and write pass no data on, though CDW10 still holds the
  // length of what the caller gave.
  return Nvme(command, direction == NVME_NO_DATA_TX ? std::span<uint8_t>() : data, direction);
}

uint32_t LibraryDrive::ControllerId() {
  uint8_t answer[4] = {};
  if (!Control(QVX_CTRL_CONTROLLER_ID, answer)) return kNoControllerId;
  return platform::LoadLe32(answer);
}

bool LibraryDrive::ControlWithoutMiniport(uint32_t code, std::span<uint8_t> answer,
                                          const std::function<uint32_t()>& controllerId) {
  // Other codes succeed and leave `answer` as the caller set it.
  if (code != QVX_CTRL_CONTROLLER_ID) return true;
  const uint32_t id = controllerId();
  if (id == kNoControllerId) return false;
  // Low byte first, as ControllerId reads it back: 030011h becomes 11, 00, 03, 00. A shorter
  // answer gets only the low bytes.
  for (size_t i = 0; i < answer.size() && i < sizeof id; ++i) answer[i] = static_cast<uint8_t>(id >> (8 * i));
  return true;
}

std::vector<std::string> FindLibraryDrives() {
  std::vector<std::string> names = FindMiniportDrives();
  for (std::string& name : FindInboxDrives()) names.push_back(std::move(name));
  for (std::string& name : FindBridgeDrives()) names.push_back(std::move(name));
  return names;
}

std::unique_ptr<LibraryDrive> OpenLibraryDrive(const std::string& name) {
  if (IsBridgeDriveName(name)) return std::make_unique<BridgeDrive>(name);
  if (IsInboxDriveName(name)) return std::make_unique<InboxDrive>(name);
  // Any name the two tests do not claim is taken for a miniport port, so the result is never null;
  // a failed open shows in IsOpen.
  return std::make_unique<MiniportDrive>(name);
}

}  // namespace maker
