// The SCSI port of an adapter ("\\.\Scsi<n>:"). On the open NVMe miniport it carries NVMe
// commands ("NvmeMini") and the maker's control codes ("QvxCtrl "); a stopped driver refuses
// NVMe commands until it is resumed.

#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/Format.h"
#include "platform/NvmeMiniport.h"
#include "platform/StorageIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

using namespace platform;

ScsiPortNode::ScsiPortNode(uint32_t number, DiskNode* miniportDisk)
    : Node(Format("\\\\.\\Scsi%u:", number)), miniportDisk_(nullptr) {
  SetMiniportDisk(miniportDisk);
}

// Attaching a disk takes the running state from that disk's settings and so drops an earlier stop
// or resume. With null the state stays as it was, but IoControl then refuses all requests. The
// port keeps the plain pointer, so the disk must stay valid while it is attached.
void ScsiPortNode::SetMiniportDisk(DiskNode* disk) {
  miniportDisk_ = disk;
  if (disk) driverRunning_ = !disk->Settings().driverStopped;
}

// Picks the handler by the 8-byte signature in the header at the start of the input. The header is
// copied out with memcpy because the input is a plain byte span with no promised alignment. The
// caller's timeout is recorded in the request before either handler runs.
bool ScsiPortNode::IoControl(Request& request, uint64_t, uint32_t code, std::span<const uint8_t> input,
                             std::span<uint8_t> output, uint32_t& returned) {
  if (code != IOCTL_SCSI_MINIPORT || !miniportDisk_) return request.Fail(ERROR_INVALID_FUNCTION);
  SrbIoControl header{};
  if (input.size() < sizeof header) return request.Fail(ERROR_INVALID_PARAMETER);
  std::memcpy(&header, input.data(), sizeof header);
  request.timeoutSeconds = header.Timeout;
  // The NVMe signature counts only together with the pass-through code; with another control code
  // the request ends in ERROR_INVALID_FUNCTION.
  if (std::memcmp(header.Signature, NVME_SIG_STR, 8) == 0 && header.ControlCode == NVME_PASS_THROUGH_SRB_IO_CODE) {
    return NvmePassThrough(request, input, output, returned);
  }
  if (std::memcmp(header.Signature, QVX_SIG_STR, 8) == 0) return MakerControl(request, input, output, returned);
  return request.Fail(ERROR_INVALID_FUNCTION);
}

bool ScsiPortNode::NvmePassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                   uint32_t& returned) {
  NvmePassThroughIoctl packet;
  if (input.size() < sizeof packet || output.size() < sizeof packet) return request.Fail(ERROR_INVALID_PARAMETER);
  std::memcpy(&packet, input.data(), sizeof packet);
  uint32_t length = packet.DataBufferLen;
  bool toDevice = packet.Direction == NVME_FROM_HOST_TO_DEV || packet.Direction == NVME_BI_DIRECTION;
  bool fromDevice = packet.Direction == NVME_FROM_DEV_TO_HOST || packet.Direction == NVME_BI_DIRECTION;
  // Data follows the packet directly in both buffers, so each direction in use needs room for the
  // packet plus DataBufferLen. ReturnBufferLen is checked against the output because it is later
  // reported as the number of bytes returned.
  if ((toDevice && input.size() < sizeof packet + length) || (fromDevice && output.size() < sizeof packet + length) ||
      packet.ReturnBufferLen > output.size()) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  // Tested after the sizes, so a malformed packet gets ERROR_INVALID_PARAMETER even while the
  // driver is stopped.
  if (!driverRunning_) return request.Fail(ERROR_NOT_READY);
  std::vector<uint8_t> data(length);
  if (toDevice) std::memcpy(data.data(), input.data() + sizeof packet, length);
  // Data passes through a local buffer in both directions, and a command without data gets an
  // empty span whatever DataBufferLen says. Queue 0 is the admin queue in NVMe, so the comparison
  // separates admin from I/O commands.
  NvmeOutcome outcome = RunNvme(request, *miniportDisk_->Nvme(), "miniport", packet.NVMeCmd,
                                packet.Direction == NVME_NO_DATA_TX ? std::span<uint8_t>() : std::span(data),
                                packet.QueueId == 0, {{"direction", packet.Direction}});
  if (!outcome.delivered) return false;
  // Success here means that the command was delivered. The drive's own verdict travels in the
  // completion entry, so a caller has to look at both.
  packet.SrbIoCtrl.ReturnCode = NVME_IOCTL_SUCCESS;
  packet.CplEntry = outcome.result.Completion();
  std::memcpy(output.data(), &packet, sizeof packet);
  if (fromDevice) std::memcpy(output.data() + sizeof packet, data.data(), length);
  returned = packet.ReturnBufferLen;
  return true;
}

bool ScsiPortNode::MakerControl(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                uint32_t& returned) {
  NvmePassThroughIoctl packet;
  if (input.size() < sizeof packet || output.size() < sizeof packet) return request.Fail(ERROR_INVALID_PARAMETER);
  std::memcpy(&packet, input.data(), sizeof packet);
  uint32_t code = packet.SrbIoCtrl.ControlCode;
  LogEntry entry;
  entry.layer = Layer::MiniportControl;
  entry.code = code;
  entry.text.assign(packet.SrbIoCtrl.Signature, 8);
  entry.dataLength = static_cast<uint32_t>(input.size());
  entry.outputLength = static_cast<uint32_t>(output.size());
  entry.details = {{"direction", packet.Direction}, {"returnBufferLen", packet.ReturnBufferLen}};
  // Logged before the fault check and the switch, so refused and unknown codes show up in the log
  // too. Requests with short buffers have already failed and do not.
  request.Log(std::move(entry));
  // An injected fault ends the request before the switch, so a failed stop or resume leaves
  // driverRunning_ unchanged.
  if (request.FailedByFault(request.Fault(Layer::MiniportControl, code))) return false;

  const DiskSettings& settings = miniportDisk_->Settings();
  const NvmeDriveSettings& drive = settings.nvme;
  std::vector<uint8_t> answer;
  auto putDword = [&answer](uint32_t value) {
    answer.resize(answer.size() + 4);
    platform::StoreLe32(answer, answer.size() - 4, value);
  };
  switch (code) {
    case QVX_CTRL_CONTROLLER_ID: putDword(settings.controllerId); break;
    // From here on NvmePassThrough fails with ERROR_NOT_READY. This method does not test the flag,
    // so the resume code still gets through.
    case QVX_CTRL_STOP_DRIVER: driverRunning_ = false; break;
    case QVX_CTRL_RESUME_DRIVER: driverRunning_ = true; break;
    case QVX_CTRL_PCI_ID:
      // Device in the high half, vendor in the low half: device 1234h and vendor ABCDh give
      // 1234ABCDh, stored as CD AB 34 12. Widening to 32 bits before the shift keeps a device
      // number of 8000h or more out of the sign bit of an int.
      putDword(uint32_t{drive.pciDevice} << 16 | drive.pciVendor);
      putDword(uint32_t{drive.pciDevice} << 16 | drive.pciVendor);
      break;
    case QVX_CTRL_MAX_PAYLOAD_SIZE: putDword(settings.maxPayloadSize); break;
    default:
      packet.SrbIoCtrl.ReturnCode = NVME_IOCTL_INVALID_CODE;
      return request.Fail(ERROR_INVALID_PARAMETER);
  }
  // The order of the three copies matters: first the input is echoed, then the updated packet
  // overwrites its start, then the answer overwrites what follows. Bytes behind the answer keep
  // the echoed input.
  std::memcpy(output.data(), input.data(), std::min(input.size(), output.size()));
  packet.SrbIoCtrl.ReturnCode = NVME_IOCTL_SUCCESS;
  std::memcpy(output.data(), &packet, sizeof packet);
  // The subtraction cannot wrap, since the output was checked to hold a packet. An answer that
  // does not fit is cut, and stop and resume have none.
  size_t length = std::min(answer.size(), output.size() - sizeof packet);
  if (length > 0) std::memcpy(output.data() + sizeof packet, answer.data(), length);
  // Reports the full output size, not the length of the answer.
  returned = static_cast<uint32_t>(output.size());
  return true;
}

}  // namespace sim
