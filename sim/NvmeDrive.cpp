#include "sim/NvmeDrive.h"

#include <algorithm>
#include <cstring>

#include "sim/NvmeLayouts.h"

namespace sim {

namespace {

constexpr uint8_t kOpFlush = 0x00, kOpWrite = 0x01, kOpRead = 0x02;
constexpr uint8_t kOpGetLogPage = 0x02, kOpIdentify = 0x06, kOpFirmwareCommit = 0x10, kOpFirmwareDownload = 0x11,
                  kOpFormatNvm = 0x80;
constexpr uint32_t kNamespaceId = 1;
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;

// A text field of an identify structure: the text, padded with spaces, never terminated.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

template <typename Structure>
void CopyOut(const Structure& structure, std::span<uint8_t> data, uint64_t offset = 0) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&structure);
  for (size_t i = 0; i < data.size(); ++i) data[i] = offset + i < sizeof structure ? bytes[offset + i] : 0;
}

void Put128(uint64_t (&field)[2], uint64_t value) {
  field[0] = value;
  field[1] = 0;
}

// Data units count thousands of 512-byte units, rounded up.
uint64_t DataUnits(uint64_t bytes) { return (bytes / 512 + 999) / 1000; }

}  // namespace

platform::NvmeCompletion NvmeResult::Completion() const {
  platform::NvmeCompletion completion{};
  completion.dw0 = dw0;
  completion.status = platform::NvmeStatusField(sct, sc);
  return completion;
}

NvmeDrive::NvmeDrive(NvmeDriveSettings settings)
    : settings_(std::move(settings)),
      media_(settings_.capacityBlocks, settings_.blockSize),
      runMode_(settings_.runMode),
      vendorLogC6_(1024) {
  slots_[0].revision = settings_.firmware;
}

void NvmeDrive::SetPowered(bool on) {
  if (on && !powered_) ++powerCycles_;
  powered_ = on;
}

NvmeResult NvmeDrive::Execute(const platform::NvmeCommand& command, std::span<uint8_t> data, bool admin) {
  uint8_t opcode = command.Opcode();
  if (!admin) {
    switch (opcode) {
      case kOpFlush: return {};
      case kOpWrite: return ReadWrite(command, data, true);
      case kOpRead: return ReadWrite(command, data, false);
      default: return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
    }
  }
  if (opcode >= 0xC0) return ExecuteVendorCommand(*this, command, data);
  switch (opcode) {
    case kOpGetLogPage: return GetLogPage(command, data);
    case kOpIdentify: return Identify(command, data);
    case kOpFirmwareCommit: return FirmwareCommit(command);
    case kOpFirmwareDownload: return FirmwareDownload(command, data);
    case kOpFormatNvm: return FormatNvm(command);
    default: return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
  }
}

NvmeResult NvmeDrive::Identify(const platform::NvmeCommand& command, std::span<uint8_t> data) const {
  uint8_t cns = static_cast<uint8_t>(command.cdw10);
  if (cns == 1) {
    IdentifyController controller{};
    controller.vid = settings_.pciVendor;
    controller.ssvid = settings_.pciVendor;
    PutText(controller.sn, settings_.serial);
    PutText(controller.mn, settings_.model);
    PutText(controller.fr, ActiveRevision());
    controller.mdts = 5;
    controller.cntlid = 1;
    controller.ver = 0x00010400;
    controller.oacs = 0x0006;  // Format NVM, firmware download and commit
    controller.frmw = 7 << 1;
    controller.lpa = 0x02;
    controller.elpe = 63;
    controller.sqes = 0x66;
    controller.cqes = 0x44;
    controller.nn = 1;
    CopyOut(controller, data);
    return {};
  }
  if (cns == 0) {
    if (command.nsid != kNamespaceId) return NvmeResult::Status(kSctGeneric, kScInvalidNamespace);
    IdentifyNamespace ns{};
    ns.nsze = ns.ncap = ns.nuse = media_.BlockCount();
    uint8_t lbads = 0;
    while ((1u << lbads) < media_.BlockSize()) ++lbads;
    ns.lbaf[0].lbads = lbads;
    CopyOut(ns, data);
    return {};
  }
  if (cns == 2) {  // active namespace list
    std::fill(data.begin(), data.end(), 0);
    if (data.size() >= 4) data[0] = kNamespaceId;
    return {};
  }
  return NvmeResult::Status(kSctGeneric, kScInvalidField);
}

NvmeResult NvmeDrive::GetLogPage(const platform::NvmeCommand& command, std::span<uint8_t> data) const {
  uint8_t logId = static_cast<uint8_t>(command.cdw10);
  uint64_t numd = (command.cdw10 >> 16) | (uint64_t{command.cdw11 & 0xFFFF} << 16);
  uint64_t length = (numd + 1) * 4;
  uint64_t offset = command.cdw12 | uint64_t{command.cdw13} << 32;
  std::span<uint8_t> out = data.first(std::min<uint64_t>(length, data.size()));
  switch (logId) {
    case 0x01: {  // no error was recorded
      std::fill(out.begin(), out.end(), 0);
      return {};
    }
    case 0x02: {
      SmartHealthLog smart{};
      smart.compositeTemperature = settings_.temperatureKelvin;
      smart.availableSpare = 100;
      smart.availableSpareThreshold = 10;
      Put128(smart.dataUnitsRead, DataUnits(bytesRead_));
      Put128(smart.dataUnitsWritten, DataUnits(bytesWritten_));
      Put128(smart.hostReadCommands, hostReads_);
      Put128(smart.hostWriteCommands, hostWrites_);
      Put128(smart.powerCycles, powerCycles_);
      Put128(smart.powerOnHours, settings_.powerOnHours);
      smart.temperatureSensor[0] = settings_.temperatureKelvin;
      CopyOut(smart, out, offset);
      return {};
    }
    case 0x03: {
      FirmwareSlotLog log{};
      log.afi = static_cast<uint8_t>(activeSlot_);
      for (int slot = 0; slot < 7; ++slot) {
        if (!slots_[slot].revision.empty()) PutText(log.frs[slot], slots_[slot].revision);
        else std::memset(log.frs[slot], 0, sizeof log.frs[slot]);
      }
      CopyOut(log, out, offset);
      return {};
    }
    case 0xC6: {
      for (size_t i = 0; i < out.size(); ++i) out[i] = offset + i < vendorLogC6_.size() ? vendorLogC6_[offset + i] : 0;
      return {};
    }
    default: return NvmeResult::Status(kSctCommandSpecific, kScInvalidLogPage);
  }
}

NvmeResult NvmeDrive::FirmwareDownload(const platform::NvmeCommand& command, std::span<const uint8_t> data) {
  uint64_t length = (uint64_t{command.cdw10} + 1) * 4;
  uint64_t offset = uint64_t{command.cdw11} * 4;
  if (length > data.size()) return NvmeResult::Status(kSctGeneric, kScInvalidField);
  if (downloaded_.size() < offset + length) downloaded_.resize(offset + length);
  std::copy_n(data.begin(), length, downloaded_.begin() + static_cast<ptrdiff_t>(offset));
  return {};
}

// Commit actions 0 and 1 store the downloaded image in the slot, 2 activates the slot's image,
// 3 stores and activates; the simulated controller activates at once, without a reset.
NvmeResult NvmeDrive::FirmwareCommit(const platform::NvmeCommand& command) {
  int slot = static_cast<int>(command.cdw10 & 7);
  uint32_t action = (command.cdw10 >> 3) & 7;
  if (slot == 0) slot = activeSlot_;
  if (action > 3) return NvmeResult::Status(kSctGeneric, kScInvalidField);
  if (action != 2) {
    if (downloaded_.empty()) return NvmeResult::Status(kSctCommandSpecific, kScInvalidFirmwareImage);
    slots_[slot - 1].image = std::move(downloaded_);
    slots_[slot - 1].revision = settings_.firmware;
    downloaded_.clear();
  }
  if (action >= 2) {
    if (slots_[slot - 1].revision.empty()) return NvmeResult::Status(kSctCommandSpecific, kScInvalidFirmwareSlot);
    activeSlot_ = slot;
  }
  return {};
}

NvmeResult NvmeDrive::FormatNvm(const platform::NvmeCommand& command) {
  if (command.nsid != kNamespaceId && command.nsid != kAllNamespaces) {
    return NvmeResult::Status(kSctGeneric, kScInvalidNamespace);
  }
  if ((command.cdw10 & 0x0F) != 0) return NvmeResult::Status(kSctCommandSpecific, kScInvalidFormat);
  media_.Clear();
  ++formatCount_;
  return {};
}

NvmeResult NvmeDrive::ReadWrite(const platform::NvmeCommand& command, std::span<uint8_t> data, bool write) {
  if (command.nsid != kNamespaceId) return NvmeResult::Status(kSctGeneric, kScInvalidNamespace);
  uint64_t lba = command.cdw10 | uint64_t{command.cdw11} << 32;
  uint64_t blocks = (command.cdw12 & 0xFFFF) + 1;
  if (!media_.InRange(lba, blocks)) return NvmeResult::Status(kSctGeneric, kScLbaOutOfRange);
  uint64_t length = blocks * media_.BlockSize();
  if (data.size() < length) return NvmeResult::Status(kSctGeneric, kScDataTransferError);
  if (write) {
    media_.Write(lba, data.first(length));
    ++hostWrites_;
    bytesWritten_ += length;
  } else {
    media_.Read(lba, data.first(length));
    ++hostReads_;
    bytesRead_ += length;
  }
  return {};
}

}  // namespace sim
