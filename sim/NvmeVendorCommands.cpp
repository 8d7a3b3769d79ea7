// The vendor commands of the simulated controller. Each one is recognised by its opcode (C0h
// no data, C1h data to the drive, C2h data from the drive) and its sub-command in the low byte
// of CDW12, and answered here from the drive's state. A controller of another maker knows none.

#include <algorithm>
#include <cstring>

#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace sim {

namespace {

constexpr uint8_t kOpVendorRead = 0xC2;
constexpr uint8_t kSubReadFlashId = 0x40;
constexpr int kFlashIdEntriesFilled = 4;  // CE 0, channels 0 to 3

// The flash-ID block: run mode, flash ids, signature. The argument in CDW13 selects nothing
// here: every page of the block reads the same.
NvmeResult ReadFlashId(const NvmeDrive& drive, std::span<uint8_t> data) {
  FlashIdBlock block{};
  block.runMode = drive.RunMode();
  for (auto& entry : block.entries) std::memset(entry, 0xFF, sizeof entry);
  for (int i = 0; i < kFlashIdEntriesFilled; ++i) {
    std::memset(block.entries[i], 0, sizeof block.entries[i]);
    std::memcpy(block.entries[i], drive.Settings().flashId.data(), drive.Settings().flashId.size());
  }
  const std::string& signature = drive.Settings().controller;
  std::memcpy(block.signature, signature.data(), std::min(signature.size(), sizeof block.signature));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  for (size_t i = 0; i < data.size(); ++i) data[i] = i < sizeof block ? bytes[i] : 0;
  return {};
}

}  // namespace

NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
  if (drive.Settings().controller.empty()) return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
  auto subCommand = static_cast<uint8_t>(command.cdw12);
  switch (command.Opcode()) {
    case kOpVendorRead:
      if (subCommand == kSubReadFlashId) return ReadFlashId(drive, data);
      break;
    default: break;
  }
  // Commands not answered here are unknown to the controller.
  return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
}

}  // namespace sim
