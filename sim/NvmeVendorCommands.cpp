// The vendor commands of the simulated controller. Each one is recognised by its opcode (C0h
// no data, C1h data to the drive, C2h data from the drive) and its sub-command in the low byte
// of CDW12, and answered here from the drive's state; CDW10 gives the length in dwords of the
// data it moves. A controller of another maker knows none. What each command does to the state
// is listed in sim/README.md.

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/ByteOrder.h"
#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace sim {

namespace {

constexpr uint8_t kOpVendorNoData = 0xC0, kOpVendorWrite = 0xC1, kOpVendorRead = 0xC2;
constexpr uint8_t kSubSlcPercentage = 0x00, kSubForceRom = 0x01, kSubProductionFlag = 0x07, kSubWriteEfuse = 0x0C,
                  kSubClearSmart = 0x0E;
constexpr uint8_t kSubSetPsidMsid = 0xCC, kSubDownloadEfuse = 0x85, kSubCodeDownload = 0x88, kSubMpInfo = 0x58;
constexpr uint8_t kSubReadFlashId = 0x40, kSubReadFlashPage = 0x4E, kSubEraseCount = 0x53, kSubDriveInfo = 0x87,
                  kSubPcieConfig = 0x90;
constexpr uint32_t kCodePacketForm = 0x80000000;  // CDW12 bit 31: the download comes in packets
constexpr uint32_t kLastPacket = 0x80000000;      // CDW13 bit 31
// The flash-level work of the maker's pretest library.
constexpr uint8_t kSubResetCpu = 0x02, kSubSramTest = 0x03, kSubEraseBlock = 0x04;
constexpr uint8_t kSubScanBadBlocks = 0x60, kSubConnectivity = 0x61, kSubReadRam = 0x62, kSubReadInfoBlock = 0x63,
                  kSubRdtReport = 0x64, kSubProgramTimes = 0x65, kSubGrade = 0x66;
constexpr uint8_t kSubRxMpispData = 0xFE;  // the RX MPISP's data reads
constexpr uint8_t kSubDownloadIsp = 0x89, kSubSaveInfoBlock = 0x8A, kSubWriteRam = 0x8B, kSubProgramSpi = 0x8C,
                  kSubWritePage = 0x8D;
constexpr uint32_t kScanOriginal = 0, kScanErase = 1, kScanTotal = 2;  // CDW13 of the bad-block scan
// A test that the controller ran and that failed: vendor-specific status type, code 81h.
constexpr uint8_t kSctVendorSpecific = 7, kScTestFailed = 0x81;
constexpr uint8_t kStoredPageSelector = 0x81;
constexpr int kFlashIdEntries = 16;  // CE x 4 + channel

// Whether the drive's channel and CE masks both hold the flash-ID entry's channel and CE.
bool HasFlashAt(const NvmeDriveSettings& settings, int entry) {
  return (settings.channelMask >> (entry % 4) & 1) != 0 && (settings.ceMask >> (entry / 4) & 1) != 0;
}
// Marks a flash-ID block whose flash id stands in the drive-information block.
constexpr std::string_view kFlashIdInDriveInfoMark = "QV5813P";
constexpr uint32_t kPsidMsidBytes = 512, kEfuseBytes = 1024, kLightSwitchBytes = 4096;
constexpr uint8_t kRunModeRom = 0, kRunModeMpisp = 1, kRunModeIsp = 2;

NvmeResult Failed(uint8_t sc) { return NvmeResult::Status(kSctGeneric, sc); }

// The bytes a command moves: CDW10 dwords.
uint64_t RequestedLength(const platform::NvmeCommand& command) { return uint64_t{command.cdw10} * 4; }

// The flash-ID block: run mode, flash ids, signature. The argument in CDW13 selects nothing
// here: every page of the block reads the same.
NvmeResult ReadFlashId(const NvmeDrive& drive, std::span<uint8_t> data) {
  FlashIdBlock block{};
  block.runMode = drive.RunMode();
  for (auto& entry : block.entries) std::memset(entry, 0xFF, sizeof entry);
  if (drive.Settings().flashIdInDriveInfo) {
    std::memcpy(block.entries, kFlashIdInDriveInfoMark.data(), kFlashIdInDriveInfoMark.size());
  } else {
    for (int i = 0; i < kFlashIdEntries; ++i) {
      if (!HasFlashAt(drive.Settings(), i)) continue;
      std::memset(block.entries[i], 0, sizeof block.entries[i]);
      std::memcpy(block.entries[i], drive.Settings().flashId.data(), drive.Settings().flashId.size());
    }
  }
  const std::string& signature = drive.Settings().controller;
  std::memcpy(block.signature, signature.data(), std::min(signature.size(), sizeof block.signature));
  CopyOut(block, data);
  return {};
}

// The running firmware names itself at byte 512: the ISP firmware by its version text, the
// MPISP as "MPISP", the ROM not at all.
NvmeResult ReadDriveInfo(const NvmeDrive& drive, std::span<uint8_t> data) {
  const NvmeDriveSettings& settings = drive.Settings();
  DriveInformation info{};
  info.channelMask = settings.channelMask;
  info.ceMask = settings.ceMask;
  info.cardMode = kSimCardMode;
  info.flashParameter = kSimFlashParameter;
  info.flashOption = kSimFlashOption;
  info.planes = settings.planes;
  info.channels = static_cast<uint8_t>(std::popcount(settings.channelMask));
  info.chipEnables = 1;
  info.interleaveChannels = info.channels;
  info.diesPerChipEnable = 1;
  info.pretestBadBlocks = static_cast<uint16_t>(settings.badBlocks.size() + settings.eraseBadBlocks.size());
  info.infoBlockFlashBlock = kSimInfoBlockFlashBlock;
  info.mpInfoFlashBlock = kSimMpInfoFlashBlock;
  info.flashBlocks = settings.flashBlocks;
  info.originalBadBlocks = static_cast<uint16_t>(settings.badBlocks.size());
  info.pageKilobytes = kSimFlashPageBytes / 1024;
  info.pageSectors = kSimFlashPageBytes / 512;
  info.pagesPerBlock = kSimPagesPerBlock;
  info.pageBytes = kSimFlashPageBytes;
  info.namespaceGranularity = settings.namespaceGranularity;
  info.firstInfoBlockPage = kSimFirstInfoBlockPage;
  info.rdtInfoBlockPage = settings.rdtInfoBlockPage;
  info.gpioFlags = settings.gpioFlags;
  std::copy(settings.flashId.begin(), settings.flashId.end(), info.flashId);
  std::string version = drive.RunMode() == kRunModeIsp     ? settings.ispVersion
                        : drive.RunMode() == kRunModeMpisp ? "MPISP"
                                                           : "";
  std::memcpy(info.version, version.data(), std::min(version.size(), sizeof info.version));
  CopyOut(info, data);
  return {};
}

// One u16 per flash block; entries past the drive's blocks read as FFFFh (not present).
NvmeResult ReadEraseCounts(const NvmeDrive& drive, std::span<uint8_t> data) {
  const std::vector<uint16_t>& counts = drive.EraseCounts();
  std::vector<uint8_t> table((data.size() + 1) / 2 * 2);
  for (size_t entry = 0; entry * 2 < table.size(); ++entry) {
    platform::StoreLe16(table, entry * 2, entry < counts.size() ? counts[entry] : kBadBlockEraseCount);
  }
  std::copy_n(table.begin(), data.size(), data.begin());
  return {};
}

// Only the ISP firmware offers the PCIe configuration; the others answer "UNKNOWN".
NvmeResult ReadPcieConfig(const NvmeDrive& drive, std::span<uint8_t> data) {
  PcieConfigBlock block{};
  if (drive.RunMode() == kRunModeIsp) {
    block.vendorId = drive.Settings().pciVendor;
    block.deviceId = drive.Settings().pciDevice;
    block.linkStatus = static_cast<uint8_t>(3 | (drive.Settings().pcieLanes & 7) << 4);  // gen 3
  } else {
    std::memcpy(&block, "UNKNOWN", 7);
  }
  CopyOut(block, data);
  return {};
}

NvmeResult ReadFlashPage(const NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
  uint8_t selector = static_cast<uint8_t>(command.cdw12 >> 8);
  uint32_t block = command.cdw13 & 0xFFFF;
  uint32_t page = command.cdw13 >> 16;
  auto mode = static_cast<uint8_t>(command.cdw14);
  if (selector != kStoredPageSelector || block >= drive.Settings().flashBlocks || page >= kSimPagesPerBlock ||
      RequestedLength(command) > kSimFlashPageBytes) {
    return Failed(kScInvalidField);
  }
  std::vector<uint8_t> stored = drive.FlashPage(mode, block, page);
  std::copy_n(stored.begin(), std::min(stored.size(), data.size()), data.begin());
  return {};
}

// The RX MPISP's data read k (CDW13, 0 to 6) gives 2 KB k of the running code image (zeros
// past its end); only while an MPISP runs.
NvmeResult ReadRxMpispData(const NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
  const uint32_t k = command.cdw13;
  if (drive.RunMode() != kRunModeMpisp) return Failed(kScCommandSequenceError);
  if (k >= kSimRxMpispDataReads || RequestedLength(command) > kSimRxMpispDataBytes) return Failed(kScInvalidField);
  std::fill(data.begin(), data.end(), 0);
  const std::vector<uint8_t>& image = drive.CodeImage();
  const size_t from = std::min<size_t>(image.size(), size_t{k} * kSimRxMpispDataBytes);
  const size_t count = std::min({image.size() - from, data.size(), size_t{kSimRxMpispDataBytes}});
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), count, data.begin());
  return {};
}

NvmeResult TestFailed() { return NvmeResult::Status(kSctVendorSpecific, kScTestFailed); }

// One bit per flash block, bit b of byte b / 8: the original bad blocks, those that fail their
// first erase, or both.
NvmeResult ScanBadBlocks(const NvmeDrive& drive, uint32_t scan, std::span<uint8_t> data) {
  if (scan > kScanTotal) return Failed(kScInvalidField);
  std::fill(data.begin(), data.end(), 0);
  auto mark = [&data](uint16_t block) {
    if (block / 8u < data.size()) data[block / 8u] |= static_cast<uint8_t>(1u << (block % 8u));
  };
  if (scan != kScanErase) std::for_each(drive.Settings().badBlocks.begin(), drive.Settings().badBlocks.end(), mark);
  if (scan != kScanOriginal) {
    std::for_each(drive.Settings().eraseBadBlocks.begin(), drive.Settings().eraseBadBlocks.end(), mark);
  }
  return {};
}

// Eight bytes per channel and CE (channel first, four of each): 1 and the flash id where a
// flash part answers (CE 0 of every channel), zeros elsewhere.
NvmeResult ReadConnectivity(const NvmeDrive& drive, std::span<uint8_t> data) {
  std::fill(data.begin(), data.end(), 0);
  for (size_t channel = 0; channel < 4; ++channel) {
    size_t at = channel * 4 * 8;
    if (at + 7 > data.size()) break;
    data[at] = 1;
    std::copy(drive.Settings().flashId.begin(), drive.Settings().flashId.end(), data.begin() + at + 1);
  }
  return {};
}

// A u32 per channel, CE and die (4 x 4 x 8, as far as the data reach).
NvmeResult ReadProgramTimes(const NvmeDrive& drive, std::span<uint8_t> data) {
  const NvmeDriveSettings& settings = drive.Settings();
  std::fill(data.begin(), data.end(), 0);
  std::vector<uint32_t> times = settings.programTimes;
  if (times.empty()) times = {settings.slcProgramUs, settings.tlcProgramUs};
  std::vector<uint8_t> table(times.size() * 4);
  for (size_t entry = 0; entry < times.size(); ++entry) platform::StoreLe32(table, entry * 4, times[entry]);
  std::copy_n(table.begin(), std::min(table.size(), data.size()), data.begin());
  return {};
}

// Byte 0 the flash grade; from byte 1024 one record per die slot (channel x 4 + CE) with the
// slot's grade in its first byte, records of 8 bytes on a flash of maker 89h, else 16.
NvmeResult ReadGrades(const NvmeDrive& drive, std::span<uint8_t> data) {
  const NvmeDriveSettings& settings = drive.Settings();
  std::fill(data.begin(), data.end(), 0);
  if (!data.empty()) data[0] = settings.grade;
  const size_t recordBytes = settings.flashId[0] == 0x89 ? 8 : 16;
  for (size_t slot = 0; slot < kSimDieSlots; ++slot) {
    const size_t at = kSimGradeRecordsOffset + slot * recordBytes;
    if (at >= data.size()) break;
    data[at] = slot < settings.dieGrades.size() ? settings.dieGrades[slot] : settings.grade;
  }
  return {};
}

}  // namespace

NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
  if (drive.Settings().controller.empty()) return Failed(kScInvalidOpcode);
  auto subCommand = static_cast<uint8_t>(command.cdw12);
  uint64_t length = RequestedLength(command);
  switch (command.Opcode()) {
    case kOpVendorNoData:
      switch (subCommand) {
        case kSubSlcPercentage:
          if (command.cdw10 > 100) return Failed(kScInvalidField);
          drive.slcPercentage_ = static_cast<uint8_t>(command.cdw10);
          return {};
        case kSubForceRom:
          if (command.cdw13 & 1) drive.runMode_ = kRunModeRom;
          return {};
        case kSubProductionFlag: drive.productionFlag_ = true; return {};
        case kSubWriteEfuse:
          if (drive.efuseDownloaded_.empty()) return Failed(kScCommandSequenceError);
          drive.efuseProgrammed_ = drive.efuseDownloaded_;
          return {};
        case kSubClearSmart:
          drive.hostReads_ = drive.hostWrites_ = drive.bytesRead_ = drive.bytesWritten_ = 0;
          drive.powerCycles_ = drive.powerOnHours_ = 0;
          return {};
        case kSubResetCpu:
          drive.ResetCpu();
          return {};
        case kSubSramTest: return drive.Settings().sramTestFails ? TestFailed() : NvmeResult{};
        case kSubEraseBlock: {
          uint32_t block = command.cdw13 & 0xFFFF;
          if (block >= drive.Settings().flashBlocks) return Failed(kScInvalidField);
          if (drive.eraseCounts_[block] == kBadBlockEraseCount) return TestFailed();
          std::erase_if(drive.flashPages_, [block](const auto& page) { return std::get<1>(page.first) == block; });
          ++drive.eraseCounts_[block];
          drive.EraseSystemBlock(block);
          return {};
        }
        default: break;
      }
      break;
    case kOpVendorWrite: {
      if (data.size() < length) return Failed(kScDataTransferError);
      std::span<const uint8_t> sent = data.first(length);
      switch (subCommand) {
        case kSubSetPsidMsid:
          if (length != kPsidMsidBytes) return Failed(kScInvalidField);
          drive.psidMsid_.assign(sent.begin(), sent.end());
          return {};
        case kSubDownloadEfuse:
          if (length != kEfuseBytes) return Failed(kScInvalidField);
          drive.efuseDownloaded_.assign(sent.begin(), sent.end());
          return {};
        case kSubMpInfo:
          if (length != kSimMpInfoBlockBytes && length != kLightSwitchBytes) return Failed(kScInvalidField);
          drive.StoreMpInfoBlock(sent);
          return {};
        case kSubDownloadIsp:
          // The ISP image goes to flash through the running MPISP firmware.
          if (drive.runMode_ != kRunModeMpisp) return Failed(kScCommandSequenceError);
          drive.ispImage_.assign(sent.begin(), sent.end());
          return {};
        case kSubSaveInfoBlock:
          drive.infoBlock_.assign(sent.begin(), sent.end());
          for (uint8_t copy = 0; copy < kSimInfoBlockCopies; ++copy) {
            for (size_t at = 0, page = kSimFirstInfoBlockPage; at < sent.size(); at += kSimFlashPageBytes, ++page) {
              drive.WriteFlashPage(copy, kSimInfoBlockFlashBlock, static_cast<uint32_t>(page),
                                   sent.subspan(at, std::min<size_t>(kSimFlashPageBytes, sent.size() - at)));
            }
          }
          return {};
        case kSubWriteRam: drive.WriteRam(command.cdw13, sent); return {};
        case kSubProgramSpi:
          // The SPI ROM is programmed through the running MPISP firmware.
          if (drive.runMode_ != kRunModeMpisp) return Failed(kScCommandSequenceError);
          drive.spiImage_.assign(sent.begin(), sent.end());
          return {};
        case kSubWritePage: {
          uint32_t block = command.cdw13 & 0xFFFF, page = command.cdw13 >> 16;
          if (block >= drive.Settings().flashBlocks || page >= kSimPagesPerBlock || length > kSimFlashPageBytes) {
            return Failed(kScInvalidField);
          }
          drive.WriteFlashPage(static_cast<uint8_t>(command.cdw14), block, page, sent);
          return {};
        }
        case kSubCodeDownload: {
          // Code goes into RAM only while the controller runs its ROM; it runs the image after
          // the image's last packet (or its one command).
          if (drive.runMode_ != kRunModeRom) return Failed(kScCommandSequenceError);
          if (length == 0) return Failed(kScInvalidField);
          if (!(command.cdw12 & kCodePacketForm)) {
            drive.codeImage_.assign(sent.begin(), sent.end());
            drive.codeImageFinal_ = false;
            drive.runMode_ = kRunModeMpisp;
            return {};
          }
          uint64_t sector = command.cdw13 & ~kLastPacket;
          if (length % 512 != 0) return Failed(kScInvalidField);
          if (sector == 0) drive.codeImage_.clear();
          if (sector * 512 != drive.codeImage_.size()) return Failed(kScCommandSequenceError);
          drive.codeImage_.insert(drive.codeImage_.end(), sent.begin(), sent.end());
          if (command.cdw13 & kLastPacket) {
            drive.codeImageFinal_ = (command.cdw14 & 1) != 0;
            drive.runMode_ = kRunModeMpisp;
          }
          return {};
        }
        default: break;
      }
      break;
    }
    case kOpVendorRead:
      switch (subCommand) {
        case kSubReadFlashId: return ReadFlashId(drive, data);
        case kSubDriveInfo:
          if (length > sizeof(DriveInformation)) return Failed(kScInvalidField);
          return ReadDriveInfo(drive, data);
        case kSubEraseCount: return ReadEraseCounts(drive, data);
        case kSubMpInfo:
          if (length > kSimMpInfoBlockBytes) return Failed(kScInvalidField);
          std::copy_n(drive.mpInfo_.begin(), std::min(drive.mpInfo_.size(), data.size()), data.begin());
          return {};
        case kSubPcieConfig: return ReadPcieConfig(drive, data);
        case kSubReadFlashPage: return ReadFlashPage(drive, command, data);
        case kSubScanBadBlocks: return ScanBadBlocks(drive, command.cdw13, data);
        case kSubConnectivity: return ReadConnectivity(drive, data);
        case kSubReadRam: drive.ReadRam(command.cdw13, data); return {};
        case kSubRxMpispData: return ReadRxMpispData(drive, command, data);
        case kSubReadInfoBlock:
          std::fill(data.begin(), data.end(), 0);
          std::copy_n(drive.infoBlock_.begin(), std::min(drive.infoBlock_.size(), data.size()), data.begin());
          return {};
        case kSubRdtReport: {
          if (length > kRdtResultBlockBytes) return Failed(kScInvalidField);
          // Without a result the controller finds only erased pages where the RDT block would be.
          std::fill(data.begin(), data.end(), 0xFF);
          if (drive.Settings().rdtResult) {
            const std::vector<uint8_t> block = RdtResultBlockBytes(*drive.Settings().rdtResult);
            std::copy_n(block.begin(), std::min(block.size(), data.size()), data.begin());
          }
          return {};
        }
        case kSubProgramTimes: return ReadProgramTimes(drive, data);
        case kSubGrade: return ReadGrades(drive, data);
        default: break;
      }
      break;
    default: break;
  }
  // Commands not answered here are unknown to the controller.
  return Failed(kScInvalidOpcode);
}

}  // namespace sim
