/*
 * Runs the compare in two full passes over the same chunks: the whole range is written before any
 * of it is read back. Run first identifies the controller, for the serial used in file names, and
 * then namespace 1, for the size that limits the chunks. Both passes use the one pattern buffer,
 * filled once before them, so it must stay unchanged until the last compare. Each pass checks for
 * a stop request after every good chunk and then ends with false. The settings, the pattern, the
 * range and the chunk compare are free functions that work without a running worker.
 */
#include "engine/CopyCompare.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/IdentifyController.h"
#include "device/IdentifyNamespace.h"
#include "device/LayoutBytes.h"
#include "engine/DllEntryPoints.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/PortSerialFileNames.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Random.h"

namespace {

constexpr int kCopyCompareProgress = 98;
constexpr int kCleanProgress = 99;
constexpr uint32_t kIdentifySectors = 8;
constexpr uint32_t kLbaTimeoutMs = 10000;
constexpr int kRetries = 5;
constexpr uint32_t kRetryPauseMs = 5;
constexpr uint64_t kStatusEveryChunks = 250;
constexpr uint64_t kSectorsPerMegabyte = 2048;
constexpr char kFailFolder[] = "Log File/CopyCompareFail";

// Indexed by the Pattern setting, so 3 gives 0x55. Entry 0 only keeps the indexes aligned, since
// pattern 0 is the counting one and never reaches the table.
constexpr uint8_t kPatternBytes[] = {0x00, 0x00, 0xFF, 0x55, 0xAA, 0x5A, 0xA5};
constexpr int32_t kPatternCounting = 0, kPatternRandom = 7;

// The worker's CopyCompareRunning, set while the compare runs: the run's cut-off waits for it
// while the compare moves on (CopyCompareMovedAt, from its start on).
class InsideCopyCompare {
 public:
  explicit InsideCopyCompare(InitQvxDiskThread& worker) : worker_(worker) {
    // The time is set before the flag, so the flag is not raised while the time still belongs to
    // something earlier.
    worker_.CopyCompareMovedAt = platform::GetTickCount();
    worker_.CopyCompareRunning = true;
  }
  // Clears the flag on every way out of Run, early failures included.
  ~InsideCopyCompare() { worker_.CopyCompareRunning = false; }
  InsideCopyCompare(const InsideCopyCompare&) = delete;
  InsideCopyCompare& operator=(const InsideCopyCompare&) = delete;

 private:
  InitQvxDiskThread& worker_;
};

class CopyCompare {
 public:
  explicit CopyCompare(InitQvxDiskThread& worker)
      : worker_(worker), context_(worker.Context()), settings_(CopyCompareSettingsOf(context_)),
        pattern_(kCopyCompareChunkBytes), read_(kCopyCompareChunkBytes) {}

  bool Run() {
    worker_.ShowStepStatus("Copy Compare", kCopyCompareProgress, true);
    const InsideCopyCompare inside(worker_);
    IdentifyController controller{};
    // Namespace 0 with controller value 1 asks for the controller's data; the call below, with 1
    // and 0, asks for namespace 1.
    if (!Identify(LayoutBytes(controller), 0, 1)) return false;
    // The serial field need not end in a null, so strnlen keeps the read inside it.
    serial_.assign(controller.sn, strnlen(controller.sn, sizeof controller.sn));
    // The identify text is padded with blanks; the file names take the serial without them.
    serial_.erase(serial_.find_last_not_of(' ') + 1);
    IdentifyNamespace ns{};
    if (!Identify(LayoutBytes(ns), 1, 0)) return false;
    size_ = ns.nsze;
    // Rounds down to whole chunks: 1000 sectors make 7 chunks, or 896 sectors. A range under 128
    // sectors makes none, and both passes then return true without touching the drive.
    chunks_ = CopyCompareSectors(settings_, size_) / kCopyCompareChunkSectors;
    FillCopyComparePattern(settings_.Pattern, std::span<uint8_t, kCopyCompareChunkBytes>(pattern_));
    // The last chance to stop before the drive's data is overwritten.
    if (worker_.CheckStopRequest()) return false;
    return WritePass() && ReadPass();
  }

 private:
  bool Identify(std::span<uint8_t, kIdentifySectors * 512> buffer, uint32_t nsid, uint32_t controller) {
    if (worker_.Entries().dll_QvxNVMeIdentifyDevice(worker_.HandleSlot(), buffer.data(), kIdentifySectors, nsid,
                                                    controller, StatusTableOf(context_))) {
      return true;
    }
    RecordLibraryFailure(context_, kErrorIdentifyDevice, kApiIdentifyDevice);
    return false;
  }

  // A chunk moves 128 sectors, fewer where it ends the namespace; one that begins at or beyond
  // the end (a range in MB larger than the namespace) still asks for 128.
  uint32_t ChunkSectors(uint64_t first) const {
    // Testing first < size_ before subtracting keeps the unsigned difference from wrapping. With
    // 1000 sectors, the chunk at 896 moves 104.
    if (first < size_ && size_ - first < kCopyCompareChunkSectors) return static_cast<uint32_t>(size_ - first);
    return kCopyCompareChunkSectors;
  }

  void ShowProgress(const char* pass, uint64_t chunk) {
    // Shows chunks 0, 250, 500 and so on, to keep status updates rare beside the transfers.
    if (chunk % kStatusEveryChunks != 0) return;
    worker_.ShowStepStatus(platform::Format("%s (%lld/%lld)", pass, static_cast<long long>(chunk),
                                            static_cast<long long>(chunks_)),
                           kCopyCompareProgress, true);
  }

  bool WritePass() {
    for (uint64_t chunk = 0; chunk < chunks_; ++chunk) {
      ShowProgress("Copy Compare Write", chunk);
      const uint64_t first = chunk * kCopyCompareChunkSectors;
      const uint32_t count = ChunkSectors(first);
      // One try and up to five retries, 5 ms apart. The failure is recorded only when all six have
      // failed.
      bool written = Write(first, count);
      for (int retry = 0; !written && retry < kRetries; ++retry) {
        platform::Sleep(kRetryPauseMs);
        written = Write(first, count);
      }
      if (!written) {
        RecordLibraryFailure(context_, kErrorCopyCompareWrite, kApiWriteLba);
        return false;
      }
      // Reached only by a chunk that succeeded, so retries do not count as movement for the run's
      // cut-off.
      MovedOn();
      if (worker_.CheckStopRequest()) return false;
    }
    return true;
  }

  bool ReadPass() {
    for (uint64_t chunk = 0; chunk < chunks_; ++chunk) {
      ShowProgress("Copy Compare Read && Compare", chunk);
      const uint64_t first = chunk * kCopyCompareChunkSectors;
      const uint32_t count = ChunkSectors(first);
      // Failed calls and differing data have separate retry budgets, so one chunk can take up to
      // 11 reads: six to get an answer and five more to get matching data.
      bool read = Read(first, count);
      for (int retry = 0; !read && retry < kRetries; ++retry) {
        std::fill(read_.begin(), read_.end(), 0);
        platform::Sleep(kRetryPauseMs);
        read = Read(first, count);
      }
      if (!read) {
        RecordLibraryFailure(context_, kErrorCopyCompareRead, kApiReadLba);
        return false;
      }
      // Only the sectors read are compared: a chunk that ends the namespace is shorter.
      const size_t bytes = std::min<size_t>(size_t{count} * 512, kCopyCompareChunkBytes);
      bool same = ChunkMatchesPattern(std::span(read_).first(bytes), std::span(pattern_).first(bytes));
      // A reread that fails counts as a difference here, so the chunk then ends as a mismatch and
      // not as a read error.
      for (int retry = 0; !same && retry < kRetries; ++retry) {
        platform::Sleep(kRetryPauseMs);
        same = Read(first, count) &&
               ChunkMatchesPattern(std::span(read_).first(bytes), std::span(pattern_).first(bytes));
      }
      if (!same) {
        context_.SubErrorCode = kErrorCopyCompareMismatch;
        // Saves read_ as the last attempt left it, so this must come before anything reads again.
        WriteFailureFiles(first);
        return false;
      }
      MovedOn();
      if (worker_.CheckStopRequest()) return false;
    }
    return true;
  }

  void MovedOn() { worker_.CopyCompareMovedAt = platform::GetTickCount(); }

  bool Write(uint64_t first, uint32_t count) {
    return worker_.Entries().dll_QvxNVMeWriteLba(worker_.HandleSlot(), pattern_.data(), static_cast<uint32_t>(first),
                                                 count, kLbaTimeoutMs) != 0;
  }
  // Into the zeroed read buffer.
  bool Read(uint64_t first, uint32_t count) {
    std::fill(read_.begin(), read_.end(), 0);
    return worker_.Entries().dll_QvxNVMeReadLba(worker_.HandleSlot(), read_.data(), static_cast<uint32_t>(first), count,
                                                kLbaTimeoutMs) != 0;
  }

  // The pattern and the chunk as read, named by the drive's serial (which can name no other
  // folder, nor another port's files), each written whole; a file that cannot be written is
  // left out.
  void WriteFailureFiles(uint64_t first) {
    const std::string folder = AppDir + kFailFolder + "/";
    const std::string serial = PortSerialFileName(worker_.Run().Serials, serial_, worker_.Port());
    // Both files are the full 64 KB, even for a shorter chunk. The read file's name carries the
    // chunk's first sector in hex: chunk 2 starts at sector 256 and gives LBA0x100.
    platform::WriteFileAtomic(folder + serial + "_WriteBuffer.bin", pattern_);
    platform::WriteFileAtomic(
        folder + platform::Format("%s_LBA0x%X_ReadBuffer.bin", serial.c_str(), static_cast<uint32_t>(first)), read_);
  }

  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  // Initialised through context_, and members are initialised in declaration order, so context_
  // must stay above it.
  const CopyCompareSettings settings_;
  std::vector<uint8_t> pattern_, read_;
  std::string serial_;
  uint64_t size_ = 0;
  uint64_t chunks_ = 0;
};

}  // namespace

CopyCompareSettings CopyCompareSettingsOf(const PortMPContext& context) {
  CopyCompareSettings settings;
  // A byte copy asks no alignment of the block; the header's static_assert ties the struct's size
  // to it.
  std::memcpy(&settings, context.CopyCompareBlock, sizeof settings);
  return settings;
}

void FillCopyComparePattern(int32_t pattern, std::span<uint8_t, kCopyCompareChunkBytes> buffer) {
  if (pattern == kPatternCounting) {
    // The cast wraps at 256, so 0 to 255 repeats 256 times in the buffer.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i);
  } else if (pattern == kPatternRandom) {
    platform::RandomBytes(buffer);
  } else {
    // Values outside 1 to 6, negative ones included, fall back to 00h instead of indexing past the
    // table.
    const bool listed = pattern > 0 && static_cast<size_t>(pattern) < std::size(kPatternBytes);
    std::fill(buffer.begin(), buffer.end(), listed ? kPatternBytes[pattern] : 0);
  }
}

uint64_t CopyCompareSectors(const CopyCompareSettings& settings, uint64_t namespaceSectors) {
  if (settings.RangeType == 0) {
    // Multiplying before dividing keeps the precision: 50 percent of 150 sectors is 75, where
    // dividing first would give 50.
    return namespaceSectors * static_cast<uint64_t>(static_cast<uint32_t>(settings.Percentage)) / 100;
  }
  // 10 MB gives 20,480 sectors, which is 160 chunks.
  return static_cast<uint64_t>(static_cast<uint32_t>(settings.MB)) * kSectorsPerMegabyte;
}

bool ChunkMatchesPattern(std::span<const uint8_t> read, std::span<const uint8_t> pattern) {
  // The size test comes first because std::equal takes the pattern's length on trust and would
  // read past a shorter one.
  return read.size() == pattern.size() && std::equal(read.begin(), read.end(), pattern.begin());
}

bool DoCopyCompare(InitQvxDiskThread& worker) { return CopyCompare(worker).Run(); }

// Does not look at ClearCopyCompare itself, so the choice to format lies with the caller. A
// failure records a sub error code but no library call number.
bool CleanCopyCompare(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Clean Copy Compare", kCleanProgress, true);
  if (worker.Entries().dll_QvxNVMeFormat(worker.HandleSlot()) != 0) return true;
  worker.Context().SubErrorCode = kErrorCleanCopyCompare;
  return false;
}
