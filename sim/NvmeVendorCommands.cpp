// The vendor commands of the simulated controller. Each one is recognised by its opcode (C0h
// no data, C1h data to the drive, C2h data from the drive) and its sub-command in the low byte
// of CDW12, one line of kVendorCommands a command, and answered by its handler from the drive's
// state; CDW10 gives the length in dwords of the data it moves. A controller of another maker
// knows none. What each command does to the state is listed in sim/README.md.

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
NvmeResult TestFailed() { return NvmeResult::Status(kSctVendorSpecific, kScTestFailed); }

// The bytes a command moves: CDW10 dwords.
uint64_t RequestedLength(const platform::NvmeCommand& command) { return uint64_t{command.cdw10} * 4; }

}  // namespace

// The handlers of the vendor commands, one a command; they reach the drive's own state. A
// write's data are the bytes that its CDW10 names.
struct VendorCommandHandlers {
  using Handler = NvmeResult (*)(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data);

  // Commands without data.
  static NvmeResult SetSlcPercentage(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t>) {
    if (command.cdw10 > 100) return Failed(kScInvalidField);
    drive.slcPercentage_ = static_cast<uint8_t>(command.cdw10);
    return {};
  }
  static NvmeResult ForceRom(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t>) {
    if (command.cdw13 & 1) drive.runMode_ = kRunModeRom;
    return {};
  }
  static NvmeResult SetProductionFlag(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t>) {
    drive.productionFlag_ = true;
    return {};
  }
  static NvmeResult WriteEfuse(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t>) {
    if (drive.efuseDownloaded_.empty()) return Failed(kScCommandSequenceError);
    drive.efuseProgrammed_ = drive.efuseDownloaded_;
    return {};
  }
  static NvmeResult ClearSmart(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t>) {
    drive.hostReads_ = drive.hostWrites_ = drive.bytesRead_ = drive.bytesWritten_ = 0;
    drive.powerCycles_ = drive.powerOnHours_ = 0;
    return {};
  }
  static NvmeResult ResetCpu(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t>) {
    drive.ResetCpu();
    return {};
  }
  static NvmeResult SramTest(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t>) {
    return drive.Settings().sramTestFails ? TestFailed() : NvmeResult{};
  }
  static NvmeResult EraseBlock(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t>) {
    uint32_t block = command.cdw13 & 0xFFFF;
    if (block >= drive.Settings().flashBlocks) return Failed(kScInvalidField);
    if (drive.eraseCounts_[block] == kBadBlockEraseCount) return TestFailed();
    std::erase_if(drive.flashPages_, [block](const auto& page) { return std::get<1>(page.first) == block; });
    ++drive.eraseCounts_[block];
    drive.EraseSystemBlock(block);
    return {};
  }

  // Commands that send data to the drive.
  static NvmeResult SetPsidMsid(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    if (sent.size() != kPsidMsidBytes) return Failed(kScInvalidField);
    drive.psidMsid_.assign(sent.begin(), sent.end());
    return {};
  }
  static NvmeResult DownloadEfuse(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    if (sent.size() != kEfuseBytes) return Failed(kScInvalidField);
    drive.efuseDownloaded_.assign(sent.begin(), sent.end());
    return {};
  }
  static NvmeResult StoreMpInfo(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    if (sent.size() != kSimMpInfoBlockBytes && sent.size() != kLightSwitchBytes) return Failed(kScInvalidField);
    drive.StoreMpInfoBlock(sent);
    return {};
  }
  // The ISP image goes to flash through the running MPISP firmware.
  static NvmeResult DownloadIsp(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    if (drive.runMode_ != kRunModeMpisp) return Failed(kScCommandSequenceError);
    drive.ispImage_.assign(sent.begin(), sent.end());
    return {};
  }
  static NvmeResult SaveInfoBlock(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    drive.infoBlock_.assign(sent.begin(), sent.end());
    for (uint8_t copy = 0; copy < kSimInfoBlockCopies; ++copy) {
      for (size_t at = 0, page = kSimFirstInfoBlockPage; at < sent.size(); at += kSimFlashPageBytes, ++page) {
        drive.WriteFlashPage(copy, kSimInfoBlockFlashBlock, static_cast<uint32_t>(page),
                             sent.subspan(at, std::min<size_t>(kSimFlashPageBytes, sent.size() - at)));
      }
    }
    return {};
  }
  static NvmeResult WriteRam(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> sent) {
    drive.WriteRam(command.cdw13, sent);
    return {};
  }
  // The SPI ROM is programmed through the running MPISP firmware.
  static NvmeResult ProgramSpi(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> sent) {
    if (drive.runMode_ != kRunModeMpisp) return Failed(kScCommandSequenceError);
    drive.spiImage_.assign(sent.begin(), sent.end());
    return {};
  }
  static NvmeResult WritePage(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> sent) {
    uint32_t block = command.cdw13 & 0xFFFF, page = command.cdw13 >> 16;
    if (block >= drive.Settings().flashBlocks || page >= kSimPagesPerBlock || sent.size() > kSimFlashPageBytes) {
      return Failed(kScInvalidField);
    }
    drive.WriteFlashPage(static_cast<uint8_t>(command.cdw14), block, page, sent);
    return {};
  }
  // Code goes into RAM only while the controller runs its ROM; it runs the image after the
  // image's last packet (or its one command).
  static NvmeResult DownloadCode(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> sent) {
    if (drive.runMode_ != kRunModeRom) return Failed(kScCommandSequenceError);
    if (sent.empty()) return Failed(kScInvalidField);
    if (!(command.cdw12 & kCodePacketForm)) {
      drive.codeImage_.assign(sent.begin(), sent.end());
      drive.codeImageFinal_ = false;
      drive.runMode_ = kRunModeMpisp;
      return {};
    }
    uint64_t sector = command.cdw13 & ~kLastPacket;
    if (sent.size() % 512 != 0) return Failed(kScInvalidField);
    if (sector == 0) drive.codeImage_.clear();
    if (sector * 512 != drive.codeImage_.size()) return Failed(kScCommandSequenceError);
    drive.codeImage_.insert(drive.codeImage_.end(), sent.begin(), sent.end());
    if (command.cdw13 & kLastPacket) {
      drive.codeImageFinal_ = (command.cdw14 & 1) != 0;
      drive.runMode_ = kRunModeMpisp;
    }
    return {};
  }

  // Commands that read data from the drive.
  // The flash-ID block: run mode, flash ids, signature. The argument in CDW13 selects nothing
  // here: every page of the block reads the same.
  static NvmeResult ReadFlashId(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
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
  static NvmeResult ReadDriveInfo(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
    if (RequestedLength(command) > sizeof(DriveInformation)) return Failed(kScInvalidField);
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
  static NvmeResult ReadEraseCounts(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
    const std::vector<uint16_t>& counts = drive.EraseCounts();
    std::vector<uint8_t> table((data.size() + 1) / 2 * 2);
    for (size_t entry = 0; entry * 2 < table.size(); ++entry) {
      platform::StoreLe16(table, entry * 2, entry < counts.size() ? counts[entry] : kBadBlockEraseCount);
    }
    std::copy_n(table.begin(), data.size(), data.begin());
    return {};
  }
  // Only the ISP firmware offers the PCIe configuration; the others answer "UNKNOWN".
  static NvmeResult ReadPcieConfig(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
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
  static NvmeResult ReadFlashPage(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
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
  static NvmeResult ReadRxMpispData(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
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
  // Eight bytes per channel and CE (channel first, four of each): 1 and the flash id where a
  // flash part answers (CE 0 of every channel), zeros elsewhere.
  static NvmeResult ReadConnectivity(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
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
  static NvmeResult ReadProgramTimes(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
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
  static NvmeResult ReadGrades(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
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
  static NvmeResult ReadMpInfo(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
    if (RequestedLength(command) > kSimMpInfoBlockBytes) return Failed(kScInvalidField);
    std::copy_n(drive.mpInfo_.begin(), std::min(drive.mpInfo_.size(), data.size()), data.begin());
    return {};
  }
  // One bit per flash block, bit b of byte b / 8: the original bad blocks (CDW13 kScanOriginal),
  // those that fail their first erase (kScanErase), or both (kScanTotal).
  static NvmeResult ScanBadBlocks(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
    const uint32_t scan = command.cdw13;
    if (scan > kScanTotal) return Failed(kScInvalidField);
    std::fill(data.begin(), data.end(), 0);
    auto mark = [&data](uint16_t block) {
      if (block / 8u < data.size()) data[block / 8u] |= static_cast<uint8_t>(1u << (block % 8u));
    };
    const NvmeDriveSettings& settings = drive.Settings();
    if (scan != kScanErase) std::for_each(settings.badBlocks.begin(), settings.badBlocks.end(), mark);
    if (scan != kScanOriginal) std::for_each(settings.eraseBadBlocks.begin(), settings.eraseBadBlocks.end(), mark);
    return {};
  }
  static NvmeResult ReadRam(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
    drive.ReadRam(command.cdw13, data);
    return {};
  }
  static NvmeResult ReadInfoBlock(NvmeDrive& drive, const platform::NvmeCommand&, std::span<uint8_t> data) {
    std::fill(data.begin(), data.end(), 0);
    std::copy_n(drive.infoBlock_.begin(), std::min(drive.infoBlock_.size(), data.size()), data.begin());
    return {};
  }
  // Without a result the controller finds only erased pages where the RDT block would be.
  static NvmeResult ReadRdtReport(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
    if (RequestedLength(command) > kRdtResultBlockBytes) return Failed(kScInvalidField);
    std::fill(data.begin(), data.end(), 0xFF);
    if (drive.Settings().rdtResult) {
      const std::vector<uint8_t> block = RdtResultBlockBytes(*drive.Settings().rdtResult);
      std::copy_n(block.begin(), std::min(block.size(), data.size()), data.begin());
    }
    return {};
  }
};

namespace {

using Handlers = VendorCommandHandlers;

struct VendorCommand {
  uint8_t opcode;
  uint8_t subCommand;
  Handlers::Handler handler;
};

constexpr VendorCommand kVendorCommands[] = {
    {kOpVendorNoData, kSubSlcPercentage, Handlers::SetSlcPercentage},
    {kOpVendorNoData, kSubForceRom, Handlers::ForceRom},
    {kOpVendorNoData, kSubResetCpu, Handlers::ResetCpu},
    {kOpVendorNoData, kSubSramTest, Handlers::SramTest},
    {kOpVendorNoData, kSubEraseBlock, Handlers::EraseBlock},
    {kOpVendorNoData, kSubProductionFlag, Handlers::SetProductionFlag},
    {kOpVendorNoData, kSubWriteEfuse, Handlers::WriteEfuse},
    {kOpVendorNoData, kSubClearSmart, Handlers::ClearSmart},
    {kOpVendorWrite, kSubMpInfo, Handlers::StoreMpInfo},
    {kOpVendorWrite, kSubDownloadEfuse, Handlers::DownloadEfuse},
    {kOpVendorWrite, kSubCodeDownload, Handlers::DownloadCode},
    {kOpVendorWrite, kSubDownloadIsp, Handlers::DownloadIsp},
    {kOpVendorWrite, kSubSaveInfoBlock, Handlers::SaveInfoBlock},
    {kOpVendorWrite, kSubWriteRam, Handlers::WriteRam},
    {kOpVendorWrite, kSubProgramSpi, Handlers::ProgramSpi},
    {kOpVendorWrite, kSubWritePage, Handlers::WritePage},
    {kOpVendorWrite, kSubSetPsidMsid, Handlers::SetPsidMsid},
    {kOpVendorRead, kSubReadFlashId, Handlers::ReadFlashId},
    {kOpVendorRead, kSubReadFlashPage, Handlers::ReadFlashPage},
    {kOpVendorRead, kSubEraseCount, Handlers::ReadEraseCounts},
    {kOpVendorRead, kSubMpInfo, Handlers::ReadMpInfo},
    {kOpVendorRead, kSubScanBadBlocks, Handlers::ScanBadBlocks},
    {kOpVendorRead, kSubConnectivity, Handlers::ReadConnectivity},
    {kOpVendorRead, kSubReadRam, Handlers::ReadRam},
    {kOpVendorRead, kSubReadInfoBlock, Handlers::ReadInfoBlock},
    {kOpVendorRead, kSubRdtReport, Handlers::ReadRdtReport},
    {kOpVendorRead, kSubProgramTimes, Handlers::ReadProgramTimes},
    {kOpVendorRead, kSubGrade, Handlers::ReadGrades},
    {kOpVendorRead, kSubDriveInfo, Handlers::ReadDriveInfo},
    {kOpVendorRead, kSubPcieConfig, Handlers::ReadPcieConfig},
    {kOpVendorRead, kSubRxMpispData, Handlers::ReadRxMpispData},
};

}  // namespace

NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data) {
  if (drive.Settings().controller.empty()) return Failed(kScInvalidOpcode);
  if (command.Opcode() == kOpVendorWrite) {
    const uint64_t length = RequestedLength(command);
    if (data.size() < length) return Failed(kScDataTransferError);
    data = data.first(length);
  }
  const auto subCommand = static_cast<uint8_t>(command.cdw12);
  for (const VendorCommand& known : kVendorCommands) {
    if (known.opcode == command.Opcode() && known.subCommand == subCommand) return known.handler(drive, command, data);
  }
  // Commands not answered here are unknown to the controller.
  return Failed(kScInvalidOpcode);
}

}  // namespace sim
