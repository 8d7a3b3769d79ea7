/*
 * Carries NVMe commands and control codes to a drive through IOCTL_SCSI_MINIPORT. Both paths build
 * one packet, a NvmePassThroughIoctl header with the data area right behind it, and pass it as
 * input and output of the same call, so the answer is read back from the packet that was sent. The
 * port search opens the possible ports in turn and keeps the names of those that open and answer.
 */
#include "maker/common/MiniportDrive.h"

#include <cstring>

#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/StorageIoControl.h"

namespace maker {

using namespace platform;

namespace {
constexpr uint32_t kHighestScsiPort = 63;

SrbIoControl Header(const char (&signature)[8], uint32_t code, uint32_t timeoutSeconds, uint32_t length) {
  SrbIoControl header{};
  header.HeaderLength = sizeof(SrbIoControl);
  std::memcpy(header.Signature, signature, sizeof header.Signature);
  header.Timeout = timeoutSeconds;
  header.ControlCode = code;
  // Length counts only what follows the SrbIoControl, while the caller passes the whole packet's
  // size, which must not be smaller than that header.
  header.Length = length - sizeof(SrbIoControl);
  return header;
}
}  // namespace

MiniportDrive::MiniportDrive(std::string portName)
    : LibraryDrive(std::move(portName)), handle_(DeviceHandle::Open(Name())) {}

CommandResult MiniportDrive::Nvme(const NvmeCommand& command, std::span<uint8_t> data, uint32_t direction, bool admin,
                                  uint32_t timeoutSeconds) {
  std::vector<uint8_t> packet(sizeof(NvmePassThroughIoctl) + data.size());
  NvmePassThroughIoctl header{};
  header.SrbIoCtrl = Header(NVME_SIG_STR, NVME_PASS_THROUGH_SRB_IO_CODE, timeoutSeconds,
                            static_cast<uint32_t>(packet.size()));
  header.NVMeCmd = command;
  header.Direction = direction;
  header.QueueId = admin ? 0 : 1;
  header.DataBufferLen = static_cast<uint32_t>(data.size());
  header.ReturnBufferLen = static_cast<uint32_t>(packet.size());
  std::memcpy(packet.data(), &header, sizeof header);
  if (direction == NVME_FROM_HOST_TO_DEV && !data.empty()) {
    std::memcpy(packet.data() + sizeof header, data.data(), data.size());
  }
  CommandResult result;
  if (!handle_.IoControl(IOCTL_SCSI_MINIPORT, packet, packet)) {
    // Read before another system call can replace the thread's last error.
    result.lastError = GetLastError();
    return result;
  }
  std::memcpy(&header, packet.data(), sizeof header);
  result.delivered = true;
  // Delivery and success are separate: a command that the drive refuses still counts as delivered,
  // with the reason in its completion entry.
  result.sct = header.CplEntry.StatusCodeType();
  result.sc = header.CplEntry.StatusCode();
  result.dw0 = header.CplEntry.dw0;
  if (direction == NVME_FROM_DEV_TO_HOST && !data.empty()) {
    std::memcpy(data.data(), packet.data() + sizeof header, data.size());
  }
  return result;
}

bool MiniportDrive::Control(uint32_t code, std::span<uint8_t> answer) {
  std::vector<uint8_t> packet(sizeof(NvmePassThroughIoctl) + answer.size());
  NvmePassThroughIoctl header{};
  header.SrbIoCtrl = Header(QVX_SIG_STR, code, 10, static_cast<uint32_t>(packet.size()));
  header.ReturnBufferLen = static_cast<uint32_t>(packet.size());
  std::memcpy(packet.data(), &header, sizeof header);
  if (!handle_.IoControl(IOCTL_SCSI_MINIPORT, packet, packet)) return false;
  if (!answer.empty()) std::memcpy(answer.data(), packet.data() + sizeof header, answer.size());
  return true;
}

std::vector<std::string> FindMiniportDrives() {
  std::vector<std::string> ports;
  for (uint32_t port = 0; port <= kHighestScsiPort; ++port) {
    MiniportDrive drive(Format("\\\\.\\Scsi%u:", port));
    // IsOpen is tested first, so a port that did not open is sent no command.
    if (drive.IsOpen() && drive.Answers()) ports.push_back(drive.Name());
  }
  return ports;
}

}  // namespace maker
