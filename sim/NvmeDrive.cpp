/*
 * Answers the commands of the simulated drive: Execute sorts them by queue and opcode, and the
 * handlers here read or change the one set of state the object holds. Identify and the log pages
 * are built fresh from the settings and counters on each request, so a change shows in the next
 * reply. Firmware arrives in pieces that gather in one buffer until a commit moves them into a
 * slot. The RAM, flash-page and system-block helpers keep the controller's memories for the code
 * that answers vendor commands and resets.
 */
#include "sim/NvmeDrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"
#include "sim/NvmeLayouts.h"

namespace sim {

namespace {

constexpr uint8_t kOpFlush = 0x00, kOpWrite = 0x01, kOpRead = 0x02;
// Get Log Page shares the value 02h with Read; the queue a command came on tells them apart, so
// Execute must test `admin` before it looks at the opcode.
constexpr uint8_t kOpGetLogPage = 0x02, kOpIdentify = 0x06, kOpNamespaceManagement = 0x0D, kOpFirmwareCommit = 0x10,
                  kOpFirmwareDownload = 0x11, kOpNamespaceAttachment = 0x15, kOpFormatNvm = 0x80;

// A text field of an identify structure: the text, padded with spaces, never terminated.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
  // The spaces go in first, so a short text needs no padding step: a 13-character serial leaves 7
  // spaces in the 20-byte field. A longer text is cut at N.
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The power states: three operational ones of falling maximum power and two non-operational
// ones, each slower to enter and leave; maximum and active power in 0.01 W.
struct PowerState {
  uint16_t maxPower;
  bool nonOperational;
  uint32_t entryLatencyUs, exitLatencyUs;
  uint8_t relative;  // read and write throughput and latency rank
  uint16_t activePower;
};
constexpr PowerState kSimPowerStates[kSimPowerStateCount] = {
    {900, false, 0, 0, 0, 650},        {700, false, 0, 0, 1, 500},       {500, false, 0, 0, 2, 350},
    {4, true, 2000, 2000, 3, 0},       {3, true, 5000, 40000, 4, 0},
};

void PutPowerStates(PowerStateDescriptor (&descriptors)[32]) {
  // Only the first five of the 32 descriptors are written; the rest keep the zeros the caller
  // initialised them with, and `npss` tells the host where to stop.
  for (int k = 0; k < kSimPowerStateCount; ++k) {
    const PowerState& state = kSimPowerStates[k];
    PowerStateDescriptor& d = descriptors[k];
    d.mp = state.maxPower;
    d.flags = state.nonOperational ? 0x02 : 0x00;
    d.enlat = state.entryLatencyUs;
    d.exlat = state.exitLatencyUs;
    d.rrt = d.rrl = d.rwt = d.rwl = state.relative;
    // The non-operational states have no active power, so their power and scale bytes both stay
    // zero.
    if (state.activePower != 0) {
      d.actp = state.activePower;
      d.apwAps = 0x80 | 0x02;  // scale 0.01 W, workload #2
    }
  }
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

// The initialisers read `settings_`, not the moved-from parameter. This works because `settings_`
// is declared first in the class, and members are initialised in the order of declaration.
NvmeDrive::NvmeDrive(NvmeDriveSettings settings)
    : settings_(std::move(settings)),
      runMode_(settings_.runMode),
      powerOnHours_(settings_.powerOnHours),
      vendorLogC6_(1024),
      mpInfo_(kSimMpInfoBlockBytes),
      eraseCounts_(settings_.flashBlocks),
      ispInFlash_(settings_.runMode == 2) {
  // Slot 1 is the active slot from the start, so it needs a revision; a slot counts as filled by
  // its revision, and this one has no image bytes.
  slots_[0].revision = settings_.firmware;
  namespaces_.emplace(1, SimNamespace{BlockStore(settings_.capacityBlocks, settings_.blockSize), false, true});
  for (uint16_t block : settings_.badBlocks) {
    // Bad blocks beyond the end of the erase-count table are ignored.
    if (block < eraseCounts_.size()) eraseCounts_[block] = kBadBlockEraseCount;
  }
}

std::vector<uint8_t> NvmeDrive::FlashPage(uint8_t mode, uint32_t block, uint32_t page) const {
  auto found = flashPages_.find({mode, block, page});
  return found == flashPages_.end() ? std::vector<uint8_t>(kSimFlashPageBytes, 0xFF) : found->second;
}

// Replays the stored writes in the order they came, so a later one overlays an earlier. For 16
// bytes written at 1000h and a 16-byte read from 1008h, the overlap is 1008h to 1010h: bytes 8 to
// 15 land at the start of `out` and its second half stays zero.
void NvmeDrive::ReadRam(uint32_t address, std::span<uint8_t> out) const {
  std::fill(out.begin(), out.end(), 0);
  // The ends are computed in 64 bits, as a range near the top of the 32-bit address space would
  // otherwise wrap to a small number.
  const uint64_t begin = address, end = begin + out.size();
  for (const auto& [at, bytes] : ram_) {
    const uint64_t from = std::max<uint64_t>(begin, at), to = std::min<uint64_t>(end, uint64_t{at} + bytes.size());
    if (from < to) std::copy(bytes.begin() + (from - at), bytes.begin() + (to - at), out.begin() + (from - begin));
  }
}

void NvmeDrive::WriteRam(uint32_t address, std::span<const uint8_t> data) {
  // A write that covers an earlier one whole makes it unneeded.
  std::erase_if(ram_, [&](const auto& earlier) {
    // Only writes lying wholly inside the new one are dropped. One that is partly covered must
    // stay, because ReadRam still needs its uncovered bytes.
    return earlier.first >= address && uint64_t{earlier.first} + earlier.second.size() <= uint64_t{address} + data.size();
  });
  ram_.emplace_back(address, std::vector<uint8_t>(data.begin(), data.end()));
}

void NvmeDrive::WriteFlashPage(uint8_t mode, uint32_t block, uint32_t page, std::span<const uint8_t> data) {
  // A write replaces the whole page: short data is filled up with FFh, as erased flash reads, and
  // data past the page size is dropped.
  std::vector<uint8_t> stored(kSimFlashPageBytes, 0xFF);
  std::copy_n(data.begin(), std::min<size_t>(data.size(), stored.size()), stored.begin());
  flashPages_[{mode, block, page}] = std::move(stored);
}

void NvmeDrive::EraseSystemBlock(uint32_t block) {
  if (block >= kSimSystemBlocks) return;
  ispInFlash_ = false;
  // ResetCpu marks the flash as holding ISP firmware whenever this image is not empty, so clearing
  // the flag alone would not last past the next reset.
  ispImage_.clear();
  if (block == kSimInfoBlockFlashBlock) infoBlock_.clear();
  if (block == kSimMpInfoFlashBlock) {
    std::fill(mpInfo_.begin(), mpInfo_.end(), 0);
    mpInfoPending_ = false;
  }
}

void NvmeDrive::SetPowered(bool on) {
  // Only a change of state counts, so repeating the same call alters nothing. The drive starts
  // powered with one cycle counted; switching it off and on gives two.
  if (on && !powered_) ++powerCycles_;
  if (!on && powered_) ++powerOffs_;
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
  // The vendor range is taken out before the switch, so a new standard admin opcode belongs below
  // C0h.
  if (opcode >= 0xC0) return ExecuteVendorCommand(*this, command, data);
  switch (opcode) {
    case kOpGetLogPage: return GetLogPage(command, data);
    case kOpIdentify: return Identify(command, data);
    case kOpFirmwareCommit: return FirmwareCommit(command);
    case kOpFirmwareDownload: return FirmwareDownload(command, data);
    case kOpFormatNvm: return FormatNvm(command);
    case kOpNamespaceManagement: return NamespaceManagement(command, data);
    case kOpNamespaceAttachment: return NamespaceAttachment(command, data);
    default: return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
  }
}

NvmeResult NvmeDrive::Identify(const platform::NvmeCommand& command, std::span<uint8_t> data) const {
  uint8_t cns = static_cast<uint8_t>(command.cdw10);
  if (cns == 1) {
    IdentifyController controller{};
    controller.vid = settings_.pciVendor;
    controller.ssvid = settings_.pciVendor;
    // Once a reset has taken over an MP info block, its texts replace the configured ones here,
    // while log page 03h goes on showing the slots' own revisions.
    PutText(controller.sn, programmed_ ? programmed_->serial : settings_.serial);
    PutText(controller.mn, programmed_ ? programmed_->model : settings_.model);
    PutText(controller.fr, programmed_ ? programmed_->firmware : ActiveRevision());
    controller.rab = 2;
    if (programmed_) {
      std::copy(programmed_->ieee.begin(), programmed_->ieee.end(), controller.ieee);
    } else {
      // Without a programmed identity the id is made from the PCI device id: 5813h gives the bytes
      // 58h, 13h, 02h.
      controller.ieee[0] = static_cast<uint8_t>(settings_.pciDevice >> 8);
      controller.ieee[1] = static_cast<uint8_t>(settings_.pciDevice);
      controller.ieee[2] = 0x02;
    }
    // A power of two: 2^5 = 32 pages of the minimum size, or 128 KB when those are 4 KB.
    controller.mdts = 5;
    controller.cntlid = kSimControllerId;
    controller.ver = 0x00010300;
    controller.rtd3r = 500000;
    controller.rtd3e = 1000000;
    controller.oaes = 0x0200;  // firmware activation notices
    controller.oacs = 0x000E;  // Format NVM, firmware download and commit, namespace management
    controller.acl = 3;
    controller.aerl = 3;
    // Bits 1-3 hold the slot count, 7, and bit 0 stays clear, so slot 1 can be written too.
    controller.frmw = 7 << 1;
    controller.lpa = 0x02;
    controller.elpe = 63;
    controller.npss = kSimPowerStateCount - 1;
    controller.avscc = 1;
    controller.apsta = 1;
    controller.wctemp = 353;
    controller.cctemp = 358;
    controller.mtfa = 50;
    controller.hmpre = 8192;  // 32 MB in 4 KB units
    controller.hmmin = 4096;
    Put128(controller.tnvmcap, settings_.capacityBlocks * settings_.blockSize);
    Put128(controller.unvmcap, UnallocatedBlocks() * settings_.blockSize);
    controller.sqes = 0x66;
    controller.cqes = 0x44;
    controller.maxcmd = 256;
    controller.nn = kSimMaxNamespaces;
    controller.vwc = 0x01;
    controller.nvscc = 1;
    // The fixed widths put each part at a constant place and make 95 characters, well inside the
    // field, whose tail stays zero. It uses the configured serial and model even after an identity
    // was programmed.
    std::snprintf(controller.subnqn, sizeof controller.subnqn, "nqn.2014.08.org.nvmexpress:%04x%04x%-20s%-40s",
                  settings_.pciVendor, settings_.pciVendor, settings_.serial.substr(0, 20).c_str(),
                  settings_.model.substr(0, 40).c_str());
    PutPowerStates(controller.psd);
    CopyOut(controller, data);
    return {};
  }
  if (cns == 0) return IdentifyNamespace(command.nsid, data);
  if (cns == 2) {  // active namespace list
    // The host takes the first zero entry as the end of the list. The map runs by rising id, which
    // gives the ascending order the list must have.
    std::fill(data.begin(), data.end(), 0);
    size_t entry = 0;
    for (const auto& [nsid, ns] : namespaces_) {
      if (!ns.attached || (entry + 1) * 4 > data.size()) continue;
      platform::StoreLe32(data, entry * 4, nsid);
      ++entry;
    }
    return {};
  }
  return NvmeResult::Status(kSctGeneric, kScInvalidField);
}

NvmeResult NvmeDrive::GetLogPage(const platform::NvmeCommand& command, std::span<uint8_t> data) const {
  uint8_t logId = static_cast<uint8_t>(command.cdw10);
  // The dword count is zero-based and split over two dwords: a cdw10 of 007F0002h asks for log 02h
  // with 7Fh + 1 = 128 dwords, 512 bytes. In 64 bits the largest count plus one does not wrap to
  // zero.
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
      Put128(smart.powerOnHours, powerOnHours_);
      // Reported in minutes, as if each host command kept the controller busy for one millisecond:
      // 120000 commands give 2.
      Put128(smart.controllerBusyTime, (hostReads_ + hostWrites_) / 60000);
      // An average of 3000 erases counts as 100 percent, so 1500 gives 50. The value may pass 100
      // but is held at 255 to fit its byte.
      smart.percentageUsed = static_cast<uint8_t>(std::min<uint64_t>(255, EraseCountStatistics().average * 100 / 3000));
      smart.temperatureSensor[0] = settings_.temperatureKelvin;
      smart.temperatureSensor[1] = static_cast<uint16_t>(settings_.temperatureKelvin + 4);
      CopyOut(smart, out, offset);
      return {};
    }
    case 0x03: {
      FirmwareSlotLog log{};
      // The next-slot bits stay zero, since a commit activates its slot at once and leaves none
      // pending.
      log.afi = static_cast<uint8_t>(activeSlot_);
      for (int slot = 0; slot < 7; ++slot) {
        if (!slots_[slot].revision.empty()) PutText(log.frs[slot], slots_[slot].revision);
        else std::memset(log.frs[slot], 0, sizeof log.frs[slot]);
      }
      CopyOut(log, out, offset);
      return {};
    }
    case 0xC6: {
      sim::VendorLogC6 log{};
      // The stored bytes are the base and the drive's own counters then overwrite their fields, so
      // this copy must come first. The vector must keep at least the structure's 1024 bytes, also
      // when changed through VendorLogC6().
      std::memcpy(&log, vendorLogC6_.data(), sizeof log);
      const EraseCountSummary erases = EraseCountStatistics();
      // Each grown bad block counts with all its sectors: 768 pages of 32 sectors, 24576.
      log.reallocatedSectors = erases.grownBad * kSimPagesPerBlock * (kSimFlashPageBytes / 512);
      log.hostWriteSectors = bytesWritten_ / 512;
      log.hostReadSectors = bytesRead_ / 512;
      log.slcWriteSectors = log.tlcWriteSectors = log.hostWriteSectors;  // through the SLC cache into TLC
      log.averageEraseCount = erases.average;
      log.maxEraseCount = erases.max;
      log.minEraseCount = erases.min;
      log.waiInteger = bytesWritten_ > 0 ? 1 : 0;  // the flash writes what the host writes
      log.waiDecimal = 0;
      CopyOut(log, out, offset);
      return {};
    }
    default: return NvmeResult::Status(kSctCommandSpecific, kScInvalidLogPage);
  }
}

NvmeDrive::EraseCountSummary NvmeDrive::EraseCountStatistics() const {
  EraseCountSummary summary;
  uint64_t total = 0, good = 0, bad = 0;
  for (uint16_t count : eraseCounts_) {
    if (count == kBadBlockEraseCount) {
      ++bad;
      continue;
    }
    total += count;
    summary.max = std::max<uint64_t>(summary.max, count);
    // The first good block sets the minimum; comparing it with the initial 0 would keep the
    // minimum at 0. Counts of 3, FFFFh, 5 and 7 give minimum 3, maximum 7 and average 5.
    summary.min = good == 0 ? count : std::min<uint64_t>(summary.min, count);
    ++good;
  }
  summary.average = good == 0 ? 0 : total / good;
  // Blocks the settings list as bad are not grown ones: with 2 listed and 5 marked, 3 are grown.
  summary.grownBad = bad > settings_.badBlocks.size() ? bad - settings_.badBlocks.size() : 0;
  return summary;
}

NvmeResult NvmeDrive::FirmwareDownload(const platform::NvmeCommand& command, std::span<const uint8_t> data) {
  // The length is a zero-based dword count and the offset is in dwords: cdw10 = 1023 and cdw11 =
  // 1024 place 4096 bytes at byte 4096.
  uint64_t length = (uint64_t{command.cdw10} + 1) * 4;
  uint64_t offset = uint64_t{command.cdw11} * 4;
  if (length > data.size()) return NvmeResult::Status(kSctGeneric, kScInvalidField);
  // The buffer only grows, so pieces may come in any order and a repeated one overwrites its
  // earlier copy; a gap between pieces holds zeros.
  if (downloaded_.size() < offset + length) downloaded_.resize(offset + length);
  std::copy_n(data.begin(), length, downloaded_.begin() + static_cast<ptrdiff_t>(offset));
  return {};
}

// Commit actions 0 and 1 store the downloaded image in the slot, 2 activates the slot's image,
// 3 stores and activates; the simulated controller activates at once, without a reset.
NvmeResult NvmeDrive::FirmwareCommit(const platform::NvmeCommand& command) {
  // Bits 0-2 are the slot and bits 3-5 the action: 1Ah means slot 2, action 3. Slot 0 stands for
  // the active slot, which also keeps the index `slot - 1` from going below zero.
  int slot = static_cast<int>(command.cdw10 & 7);
  uint32_t action = (command.cdw10 >> 3) & 7;
  if (slot == 0) slot = activeSlot_;
  if (action > 3) return NvmeResult::Status(kSctGeneric, kScInvalidField);
  if (action != 2) {
    if (downloaded_.empty()) return NvmeResult::Status(kSctCommandSpecific, kScInvalidFirmwareImage);
    slots_[slot - 1].image = std::move(downloaded_);
    // The revision comes from the settings, not from the image, and marks the slot as filled.
    slots_[slot - 1].revision = settings_.firmware;
    // Leaves the buffer empty after the move, so the next download starts afresh and a second
    // storing commit without one is refused.
    downloaded_.clear();
  }
  if (action >= 2) {
    // Checked before the switch, so activating an empty slot fails and leaves the active slot as
    // it was.
    if (slots_[slot - 1].revision.empty()) return NvmeResult::Status(kSctCommandSpecific, kScInvalidFirmwareSlot);
    activeSlot_ = slot;
  }
  return {};
}

}  // namespace sim
