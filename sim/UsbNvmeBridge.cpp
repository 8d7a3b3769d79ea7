// The maker's USB-to-NVMe bridge behind a USB disk: WRITE BUFFER and READ BUFFER (mode FFh)
// carry a command block (buffer 0), the data or a GPIO block (buffer 1) and the status reply
// of a tunnelled NVMe command (buffer 2).

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "sim/MachineNodes.h"

namespace sim {

namespace {

// Offsets into the buffer 0 block: the command fills bytes 0 to 63, its timeout bytes 64 to 67,
// and byte 68 selects the queue or the GPIO sub-command. The other GPIO offsets apply to buffer 1.
constexpr size_t kCommandBytes = 64;
constexpr size_t kQueueOrGpioByte = 68;
constexpr size_t kGpioValueByte = 4;
constexpr size_t kGpioSerialByte = 13;
constexpr size_t kGpioSerialLength = 30;

bool IsGpioSubCommand(uint8_t value) { return value == 2 || value == 4 || value == 5 || value == 6 || value == 7; }
// Fixes the direction of the data phase: 2 and 5 are completed by WriteBuffer, while 4, 6 and 7
// are completed by ReadBuffer.
bool IsGpioWrite(uint8_t subCommand) { return subCommand == 2 || subCommand == 5; }

}  // namespace

UsbNvmeBridge::UsbNvmeBridge(NvmeDrive& drive, const DiskSettings& settings)
    : drive_(drive), serial_(settings.bridgeSerial), info_(settings.bridgeInfo), presence_(settings.gpioPresence) {}

// Buffer 0 only arms an operation in pending_; the following transfer on buffer 1 carries it out.
ScsiOutcome UsbNvmeBridge::WriteBuffer(Request& request, uint8_t bufferId, std::span<uint8_t> data) {
  if (bufferId == 0) {
    if (data.size() <= kQueueOrGpioByte) return InvalidField();
    // An all-zero command alone does not mean GPIO: with byte 68 at 0 it is still tunnelled, as
    // admin opcode 0.
    bool noCommand = std::all_of(data.begin(), data.begin() + kCommandBytes, [](uint8_t byte) { return byte == 0; });
    uint8_t queueOrGpio = data[kQueueOrGpioByte];
    // Keeps the status of an earlier command from being taken for that of the new one.
    completionValid_ = false;
    if (noCommand && IsGpioSubCommand(queueOrGpio)) {
      pending_ = Pending::Gpio;
      gpio_ = queueOrGpio;
    } else {
      pending_ = Pending::Nvme;
      std::memcpy(&command_, data.data(), sizeof command_);
      admin_ = queueOrGpio == 0;
      request.timeoutSeconds = platform::LoadLe32(data, 64);
    }
    return {};
  }
  if (bufferId != 1) return InvalidField();
  // Opcode bit 0 marks data going to the drive. Other commands, including those without data, stay
  // pending for ReadBuffer.
  if (pending_ == Pending::Nvme && (command_.Opcode() & 0x01)) return RunTunnelled(request, data);
  if (pending_ != Pending::Gpio || !IsGpioWrite(gpio_) || data.size() < 6 || std::memcmp(data.data(), "GPIO", 4) != 0) {
    return InvalidField();
  }
  uint16_t value = platform::LoadLe16(data, kGpioValueByte);
  LogEntry entry;
  entry.layer = Layer::Gpio;
  entry.code = gpio_;
  entry.dataLength = static_cast<uint32_t>(data.size());
  entry.details["value"] = value;
  request.Log(std::move(entry));
  // Cleared before the fault check, so a failed GPIO write needs a new buffer 0 block before it
  // can be repeated.
  pending_ = Pending::None;
  std::optional<FaultRule> fault = request.Fault(Layer::Gpio, gpio_);
  if (request.FailedByFault(fault)) return {false, 0, {}};
  if (gpio_ == 2) drive_.SetPowered(value != 0);
  return {};
}

ScsiOutcome UsbNvmeBridge::ReadBuffer(Request& request, uint8_t bufferId, std::span<uint8_t> data) {
  if (bufferId == 2) {
    std::vector<uint8_t> reply(1024, 0);
    std::memcpy(reply.data(), "NVMe", 4);
    // Byte 4 tells whether the completion at byte 8 counts; that completion is copied either way.
    // Reading the status changes nothing, so it can be repeated.
    reply[4] = completionValid_ ? 0x01 : 0x00;
    std::memcpy(reply.data() + 8, &completion_, sizeof completion_);
    std::copy_n(reply.begin(), std::min(reply.size(), data.size()), data.begin());
    return {};
  }
  if (bufferId != 1) return InvalidField();
  if (pending_ == Pending::Nvme) return RunTunnelled(request, data);
  if (pending_ != Pending::Gpio || IsGpioWrite(gpio_)) return InvalidField();
  LogEntry entry;
  entry.layer = Layer::Gpio;
  entry.code = gpio_;
  entry.dataLength = static_cast<uint32_t>(data.size());
  request.Log(std::move(entry));
  pending_ = Pending::None;
  std::optional<FaultRule> fault = request.Fault(Layer::Gpio, gpio_);
  if (request.FailedByFault(fault)) return {false, 0, {}};
  std::vector<uint8_t> reply(1024, 0);
  // A BadData rule leaves the reply all zero, so even the signature is missing.
  if (!(fault && fault->kind == FaultKind::BadData)) {
    std::memcpy(reply.data(), "GPIO", 4);
    if (gpio_ == 4) PutDword(reply, kGpioValueByte, presence_);
    if (gpio_ == 6) PutDword(reply, kGpioValueByte, info_);
    if (gpio_ == 7) std::copy_n(serial_.begin(), std::min(serial_.size(), kGpioSerialLength), reply.begin() + kGpioSerialByte);
  }
  std::copy_n(reply.begin(), std::min(reply.size(), data.size()), data.begin());
  return {};
}

// The data phase runs the tunnelled command; a transport fault leaves the status reply without
// a valid completion.
ScsiOutcome UsbNvmeBridge::RunTunnelled(Request& request, std::span<uint8_t> data) {
  // Each command block runs once, whatever the outcome.
  pending_ = Pending::None;
  // Both low opcode bits clear means no data, so the host's buffer is withheld from the command.
  bool moves = command_.Opcode() & 0x03;
  NvmeOutcome outcome = RunNvme(request, drive_, "bridge", command_, moves ? data : std::span<uint8_t>(), admin_);
  if (!outcome.delivered) {
    completionValid_ = false;
    // A lost command ends its data phase normally; the host finds out only from the status reply.
    if (outcome.lost) return {};
    return {false, 0, {}};
  }
  completionValid_ = true;
  completion_ = outcome.result.Completion();
  return {};
}

}  // namespace sim
