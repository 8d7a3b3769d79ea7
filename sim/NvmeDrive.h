#pragma once
// A simulated NVMe drive of the served controller: its identity, its namespaces of sparse
// blocks within one capacity budget, firmware slots, logs, SMART counters and power, and the
// controller's own state that its vendor commands read and change (run mode, the code image in
// RAM, the MP info block, flash pages, erase counts, eFuse, PSID/MSID, production flag). Every
// transport (the system NVMe driver, the open miniport, the USB-NVMe bridge) hands it the same
// 64-byte commands; the vendor commands are answered in one place (NvmeVendorCommands.cpp),
// the namespace commands in NvmeNamespaces.cpp. One object per drive keeps the drive's state
// for as long as the bench lives.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/NvmeMiniport.h"
#include "sim/BlockStore.h"
#include "sim/RdtResult.h"

namespace sim {

struct NvmeDriveSettings {
  // The controller: the signature its flash-ID block carries ("QV5813" the served model,
  // "QV5810" the earlier one; empty: a controller of another maker, which answers no vendor
  // command), the run mode of its firmware (0 ROM, 1 MPISP, 2 ISP) and the flash id of its
  // flash parts (the first four flash-ID entries).
  std::string controller = "QV5813";
  uint8_t runMode = 2;
  std::array<uint8_t, 6> flashId = {0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00};
  // The flash-ID block holds "QV5813P" in place of its entries: the flash id then stands only in
  // the drive-information block.
  bool flashIdInDriveInfo = false;
  std::string serial = "SIMSERIAL0001";
  std::string model = "QV5813 NVMe SSD";
  std::string firmware = "SIM10000";
  uint16_t pciVendor = 0x1E7B;
  uint16_t pciDevice = 0x5813;
  uint64_t capacityBlocks = 2000000;  // about 1 GB of 512-byte blocks: the capacity budget
  uint32_t blockSize = 512;
  uint16_t temperatureKelvin = 308;
  uint32_t powerOnHours = 0;
  uint32_t latencyMs = 0;  // of every command, in station time
  // The drive information: the namespace allocation granularity in blocks, the flash blocks
  // (entries of the erase-count table) with the bad ones, the version text of the ISP firmware
  // (bytes 512-527; "RDT" at bytes 518-520 for the RDT firmware) and the PCIe link width.
  uint32_t namespaceGranularity = 2048;
  uint16_t flashBlocks = 2048;
  std::vector<uint16_t> badBlocks;
  std::string ispVersion = "Q1000-ISP";
  uint8_t pcieLanes = 4;
  // Outcomes of the flash-level work that the maker's pretest library has the controller do:
  // blocks that fail their first erase (found by the erase scan, beside `badBlocks`), a failing
  // SRAM test, the flash grade, the program times of an SLC and a TLC page in microseconds, and
  // the result an RDT run left on the flash (none: the flash holds no RDT result).
  std::vector<uint16_t> eraseBadBlocks;
  bool sramTestFails = false;
  uint8_t grade = 1;
  uint32_t slcProgramUs = 400, tlcProgramUs = 2500;
  // The grade of each die slot (channel x 4 + CE; none: every slot has `grade`) and the program
  // times per channel, CE and die (4 x 4 x 8; none: `slcProgramUs` and `tlcProgramUs` of dies 0
  // and 1 of channel 0, CE 0).
  std::vector<uint8_t> dieGrades;
  std::vector<uint32_t> programTimes;
  // The flash layout the drive information reports (bytes 16, 17 and 19), the page of the
  // info block at which its RDT result stands (byte 191) and the GPIO check flags (byte 208).
  uint8_t channelMask = 0x0F, ceMask = 0x01;
  uint8_t planes = 2;
  uint8_t rdtInfoBlockPage = 0;
  uint8_t gpioFlags = 0;
  std::optional<RdtResult> rdtResult;
};

// The outcome of one command: completion dword 0 and the status.
struct NvmeResult {
  uint32_t dw0 = 0;
  uint8_t sct = 0;
  uint8_t sc = 0;

  static NvmeResult Status(uint8_t sct, uint8_t sc) { return {0, sct, sc}; }
  bool Succeeded() const { return sct == 0 && sc == 0; }
  platform::NvmeCompletion Completion() const;
};

struct FirmwareSlot {
  std::string revision;  // empty: the slot holds no image
  std::vector<uint8_t> image;
};

struct SimNamespace {
  BlockStore media;
  bool slc = false;  // created with the SLC marker: it takes three times its size of the budget
  bool attached = false;
};

// The geometry of the simulated flash, as the drive information reports it.
inline constexpr uint32_t kSimFlashPageBytes = 16384;
inline constexpr size_t kSimDieSlots = 16;             // channel x 4 + CE
inline constexpr size_t kSimProgramTimeEntries = 128;  // channel, CE, die: 4 x 4 x 8
inline constexpr size_t kSimGradeRecordsOffset = 1024;
inline constexpr uint16_t kSimPagesPerBlock = 768;
// The flash's modes as the drive information reports them: interleave; TLC, toggle mode and
// multi-plane; multi-plane read and program, cache program.
inline constexpr uint8_t kSimCardMode = 0x02;
inline constexpr uint8_t kSimFlashParameter = 0x2A;
inline constexpr uint8_t kSimFlashOption = 0x13;
inline constexpr uint8_t kSimInfoBlockFlashBlock = 1;
inline constexpr uint8_t kSimMpInfoFlashBlock = 2;
inline constexpr uint8_t kSimFirstInfoBlockPage = 4;
// Flash blocks 0 to 19 are the system blocks: they hold the ISP firmware that a reset starts,
// the info block and the MP info block.
inline constexpr uint16_t kSimSystemBlocks = 20;
inline constexpr uint8_t kSimMpInfoReadMode = 2;  // the read mode of the MP info's flash copy
inline constexpr uint8_t kSimInfoBlockCopies = 2;  // read modes 0 and 1: the info block's two copies
inline constexpr uint32_t kSimRxMpispDataBytes = 2048;  // one of the RX MPISP's seven data reads
inline constexpr uint32_t kSimRxMpispDataReads = 7;
inline constexpr uint32_t kSimMaxNamespaces = 2;
inline constexpr uint16_t kSimControllerId = 0;  // the one controller, as the controller lists name it
inline constexpr uint16_t kBadBlockEraseCount = 0xFFFF;  // erase-count entry of a bad block
inline constexpr uint32_t kSimMpInfoBlockBytes = 8192;
inline constexpr int kSimPowerStateCount = 5;

struct VendorCommandHandlers;

class NvmeDrive {
 public:
  explicit NvmeDrive(NvmeDriveSettings settings);

  // Runs one command; `data` is the command's data buffer (what the host sends, or room for
  // what it reads), as long as the transport carried it.
  NvmeResult Execute(const platform::NvmeCommand& command, std::span<uint8_t> data, bool admin);

  const NvmeDriveSettings& Settings() const { return settings_; }
  uint32_t LatencyMs() const { return settings_.latencyMs; }
  uint8_t RunMode() const { return runMode_; }
  void SetRunMode(uint8_t mode) { runMode_ = mode; }
  bool Powered() const { return powered_; }
  void SetPowered(bool on);
  // How often the drive has been switched off since the bench was built (no command clears it).
  uint32_t PowerOffs() const { return powerOffs_; }

  // Namespaces: the blocks of a namespace (null when there is none of that id), all of them,
  // and the budget of blocks not yet given to one (an SLC namespace takes three blocks for
  // each of its own).
  BlockStore* Namespace(uint32_t nsid = 1);
  // The blocks of namespace `nsid` while it is attached: what the system sees as the disk.
  BlockStore* AttachedNamespace(uint32_t nsid = 1) {
    SimNamespace* ns = Attached(nsid);
    return ns ? &ns->media : nullptr;
  }
  const std::map<uint32_t, SimNamespace>& Namespaces() const { return namespaces_; }
  uint64_t UnallocatedBlocks() const;
  std::optional<uint8_t> SlcPercentage() const { return slcPercentage_; }

  // Firmware: slots 1 to 7, the active slot and the image pieces downloaded since the last
  // commit (by byte offset).
  const FirmwareSlot& Slot(int number) const { return slots_.at(number - 1); }
  int ActiveSlot() const { return activeSlot_; }
  const std::vector<uint8_t>& DownloadedImage() const { return downloaded_; }
  std::string ActiveRevision() const { return slots_[activeSlot_ - 1].revision; }
  uint32_t FormatCount() const { return formatCount_; }
  // The bytes of vendor log page C6h beside the counters that the drive keeps itself (write and
  // read sectors, erase counts, grown bad blocks): zeros until a test stores some.
  std::vector<uint8_t>& VendorLogC6() { return vendorLogC6_; }

  // The controller's own state. The code image assembled in RAM by the code download (its
  // length a whole number of sectors when it came in packets) and whether its last packet
  // carried the final flag; the MP info block (8 KB, light-switch half first; zeros until one
  // is written); flash pages by read mode, block and page (unwritten pages read FFh); the erase
  // count of each flash block; the eFuse data downloaded and programmed; the PSID/MSID block
  // (empty until set); the production flag.
  const std::vector<uint8_t>& CodeImage() const { return codeImage_; }
  bool CodeImageFinal() const { return codeImageFinal_; }
  const std::vector<uint8_t>& MpInfoBlock() const { return mpInfo_; }
  // The MP info block (or its light-switch half) as the drive stores it on a write, with its
  // flash copy. A whole block carries the identity and capacity of a production run: the next
  // reset into the ISP firmware programs them (ProgramIdentityFromMpInfo).
  void StoreMpInfoBlock(std::span<const uint8_t> block);
  // What the production firmware reports once it has taken a run's MP info block: the identity
  // texts and ids of its MP info area, and one namespace of the capacity of its drive-setting
  // table (the whole capacity when that is 0 or more than the drive holds).
  struct ProgrammedIdentity {
    std::string serial, model, firmware;
    std::array<uint8_t, 3> ieee{};
    std::array<uint8_t, 8> eui64{};
  };
  const std::optional<ProgrammedIdentity>& Programmed() const { return programmed_; }
  // The controller's reset: it starts the ISP firmware in its flash (downloaded or there from
  // the start), else its ROM.
  void ResetCpu();
  std::vector<uint8_t> FlashPage(uint8_t mode, uint32_t block, uint32_t page) const;
  // RAM from `address` on as the writes left it (a later write over an earlier), zeros where
  // none was written.
  void ReadRam(uint32_t address, std::span<uint8_t> out) const;
  void WriteRam(uint32_t address, std::span<const uint8_t> data);
  void WriteFlashPage(uint8_t mode, uint32_t block, uint32_t page, std::span<const uint8_t> data);
  const std::vector<uint16_t>& EraseCounts() const { return eraseCounts_; }
  const std::vector<uint8_t>& ProgrammedEfuse() const { return efuseProgrammed_; }
  const std::vector<uint8_t>& PsidMsidBlock() const { return psidMsid_; }
  bool ProductionFlag() const { return productionFlag_; }
  // What the maker's library downloads and saves: the ISP image (run after the next reset), the
  // info block, the SPI ROM image, and RAM written through the vendor command, by address.
  const std::vector<uint8_t>& IspImage() const { return ispImage_; }
  const std::vector<uint8_t>& InfoBlock() const { return infoBlock_; }
  const std::vector<uint8_t>& SpiImage() const { return spiImage_; }
  uint32_t ResetCount() const { return resetCount_; }

 private:
  NvmeResult Identify(const platform::NvmeCommand& command, std::span<uint8_t> data) const;
  NvmeResult IdentifyNamespace(uint32_t nsid, std::span<uint8_t> data) const;
  NvmeResult GetLogPage(const platform::NvmeCommand& command, std::span<uint8_t> data) const;
  NvmeResult FirmwareDownload(const platform::NvmeCommand& command, std::span<const uint8_t> data);
  NvmeResult FirmwareCommit(const platform::NvmeCommand& command);
  NvmeResult FormatNvm(const platform::NvmeCommand& command);
  NvmeResult NamespaceManagement(const platform::NvmeCommand& command, std::span<const uint8_t> data);
  NvmeResult NamespaceAttachment(const platform::NvmeCommand& command, std::span<const uint8_t> data);
  NvmeResult ReadWrite(const platform::NvmeCommand& command, std::span<uint8_t> data, bool write);
  SimNamespace* Attached(uint32_t nsid);
  // What an erase of a system block drops beside its pages: the ISP firmware (a reset then
  // starts the ROM), and with its block the saved info block or the MP info block (which the
  // next ISP start then no longer takes).
  void EraseSystemBlock(uint32_t block);
  // At the ISP firmware's start after a run: the info block's two flash copies as it boots
  // from them, its core 0 from their first page.
  void KeepCore0InInfoBlockCopies();
  // The erase counts of the blocks not marked bad, and the blocks marked bad beyond the bench's.
  struct EraseCountSummary {
    uint64_t average = 0, max = 0, min = 0, grownBad = 0;
  };
  EraseCountSummary EraseCountStatistics() const;
  friend struct VendorCommandHandlers;

  NvmeDriveSettings settings_;
  std::map<uint32_t, SimNamespace> namespaces_;
  std::optional<uint8_t> slcPercentage_;
  bool powered_ = true;
  uint32_t powerOffs_ = 0;
  uint8_t runMode_;
  std::array<FirmwareSlot, 7> slots_;
  int activeSlot_ = 1;
  std::vector<uint8_t> downloaded_;
  uint32_t formatCount_ = 0;
  // SMART counters, cleared by the vendor command that clears SMART.
  uint64_t hostReads_ = 0, hostWrites_ = 0, bytesRead_ = 0, bytesWritten_ = 0, powerCycles_ = 1, powerOnHours_;
  std::vector<uint8_t> vendorLogC6_;
  std::vector<uint8_t> codeImage_;
  bool codeImageFinal_ = false;
  std::vector<uint8_t> mpInfo_;
  bool mpInfoPending_ = false;  // a whole MP info block was stored since the last reset
  std::optional<ProgrammedIdentity> programmed_;
  std::map<std::tuple<uint8_t, uint32_t, uint32_t>, std::vector<uint8_t>> flashPages_;
  std::vector<uint16_t> eraseCounts_;
  std::vector<uint8_t> efuseDownloaded_, efuseProgrammed_, psidMsid_;
  bool productionFlag_ = false;
  bool ispInFlash_;  // the flash holds ISP firmware that a reset starts
  std::vector<uint8_t> ispImage_, infoBlock_, spiImage_;
  // RAM writes in the order they came, each with its address; a later write covers an earlier.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ram_;
  uint32_t resetCount_ = 0;
};

// The controller's vendor commands (opcodes C0h and above on the admin queue): the one place
// where they are answered.
NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data);

}  // namespace sim
