// The controller's reset into its firmware, and the production firmware's view of the MP info
// block that a run stored: the identity and the capacity it programs when it starts.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/ByteOrder.h"
#include "sim/NvmeDrive.h"

namespace sim {

namespace {

// The MP info area's fields, as the station lays them out.
constexpr uint8_t kRunModeRom = 0, kRunModeIsp = 2;
constexpr size_t kAreaSerial = 0x1200, kSerialBytes = 20;
constexpr size_t kAreaModel = 0x1220, kModelBytes = 40;
constexpr size_t kAreaIeee = 0x1250;
constexpr size_t kAreaEui64 = 0x1260;
constexpr size_t kAreaFirmware = 0x1270, kFirmwareBytes = 8;
constexpr size_t kDriveSettingCapacity = 0x1414;  // the drive-setting table's capacity in sectors
// The RDT firmware's name in its version text, and where it keeps the MP info block it runs by.
constexpr size_t kRdtNameAt = 6;
constexpr std::string_view kRdtName = "RDT";
constexpr uint32_t kRdtMpInfoBlock = 0, kRdtMpInfoPage = 0;
constexpr size_t kAreaCore0Kilobytes = 0x1348, kKilobyteDigits = 4;  // core 0's size, decimal text

std::string TextAt(const std::vector<uint8_t>& block, size_t at, size_t length) {
  const char* text = reinterpret_cast<const char*>(block.data() + at);
  return std::string(text, strnlen(text, length));
}

bool IsRdtVersion(std::string_view version) {
  return version.size() >= kRdtNameAt + kRdtName.size() && version.substr(kRdtNameAt, kRdtName.size()) == kRdtName;
}

}  // namespace

void NvmeDrive::StoreMpInfoBlock(std::span<const uint8_t> block) {
  std::copy_n(block.begin(), std::min(block.size(), mpInfo_.size()), mpInfo_.begin());
  WriteFlashPage(kSimMpInfoReadMode, kSimMpInfoFlashBlock, 0, mpInfo_);
  if (block.size() >= kSimMpInfoBlockBytes) mpInfoPending_ = true;
}

void NvmeDrive::ResetCpu() {
  if (!ispImage_.empty()) ispInFlash_ = true;
  runMode_ = ispInFlash_ ? kRunModeIsp : kRunModeRom;
  ++resetCount_;
  if (runMode_ != kRunModeIsp || !mpInfoPending_) return;
  mpInfoPending_ = false;
  ProgrammedIdentity identity;
  identity.serial = TextAt(mpInfo_, kAreaSerial, kSerialBytes);
  identity.model = TextAt(mpInfo_, kAreaModel, kModelBytes);
  identity.firmware = TextAt(mpInfo_, kAreaFirmware, kFirmwareBytes);
  std::copy_n(mpInfo_.begin() + kAreaIeee, identity.ieee.size(), identity.ieee.begin());
  std::copy_n(mpInfo_.begin() + kAreaEui64, identity.eui64.size(), identity.eui64.begin());
  programmed_ = identity;
  KeepCore0InInfoBlockCopies();
  if (IsRdtVersion(settings_.ispVersion)) {
    WriteFlashPage(kSimMpInfoReadMode, kRdtMpInfoBlock, kRdtMpInfoPage, mpInfo_);
  }
  const uint32_t capacity = platform::LoadLe32(mpInfo_, kDriveSettingCapacity);
  const uint64_t blocks = capacity == 0 || capacity > settings_.capacityBlocks ? settings_.capacityBlocks : capacity;
  namespaces_.clear();
  namespaces_.emplace(1, SimNamespace{BlockStore(blocks, settings_.blockSize), false, true});
}

// The saved info block ends with the ISP image, core 0 last (its size in the MP info block); the
// option block inside core 0 then lies at core 0's size less 64 KB from the copies' first page.
void NvmeDrive::KeepCore0InInfoBlockCopies() {
  const size_t core0 = std::strtoul(TextAt(mpInfo_, kAreaCore0Kilobytes, kKilobyteDigits).c_str(), nullptr, 10) * 1024;
  if (core0 == 0 || core0 > infoBlock_.size()) return;
  const std::span<const uint8_t> code = std::span<const uint8_t>(infoBlock_).last(core0);
  std::erase_if(flashPages_, [](const auto& page) {
    return std::get<0>(page.first) < kSimInfoBlockCopies && std::get<1>(page.first) == kSimInfoBlockFlashBlock;
  });
  for (uint8_t copy = 0; copy < kSimInfoBlockCopies; ++copy) {
    for (size_t at = 0, page = kSimFirstInfoBlockPage; at < code.size(); at += kSimFlashPageBytes, ++page) {
      WriteFlashPage(copy, kSimInfoBlockFlashBlock, static_cast<uint32_t>(page),
                     code.subspan(at, std::min<size_t>(kSimFlashPageBytes, code.size() - at)));
    }
  }
}

}  // namespace sim
