/*
 * Finishes an ISP image in place, in two independent operations. One writes a flash vendor command
 * record, picked from the run options and the flash part name, at a position derived from the
 * image length or fixed. The other hashes the image with SHA-256, scatters digest bytes through a
 * 256-byte block of filler, puts the block into the image and can save the package to disk. The
 * hash covers the bytes as they stand at the call, so other changes to the hashed range belong
 * before it. A size refusal leaves the image untouched, whereas a failed file write is reported
 * after the block is already in place.
 */
#include "engine/IspImageFinishing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/RandomHelpers.h"
#include "device/TextHelpers.h"
#include "engine/Sha256Digest.h"
#include "platform/Files.h"
#include "platform/Format.h"

namespace {

constexpr size_t kVendorRecordOffset = 0x17E0;
constexpr size_t kVendorRecordSize = 11;
constexpr size_t kTwoChannelRecordFromEnd = 0x20000;
constexpr size_t kVendorRecordBase = 0x60000;

using RecordHead = std::array<uint8_t, 6>;  // bytes 0-5; byte 6 is never written, 7-10 become 0
constexpr RecordHead kLargeCore1Record = {0xDA, 3, 3, 1, 2, 3};
constexpr RecordHead kToggleRecord = {0xDA, 3, 3, 1, 3, 2};
constexpr RecordHead kSandiskToshibaRecord = {0xA2, 3, 7, 1, 3, 2};

bool ContainsAny(std::string_view name, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [name](std::string_view word) { return Contains(name, word); });
}

// Fw2Firmware overrides the part name altogether. Otherwise the name decides, and Halvard mode
// recognises only Sandisk and Toshiba; an empty result means that the image needs no patch.
std::optional<RecordHead> VendorRecord(bool halvardMode, std::string_view name, const __SYSTEM_INI& options) {
  if (options.Fw2Firmware != 0) return options.LargeCore1Isp != 0 ? kLargeCore1Record : kToggleRecord;
  const bool sandiskOrToshiba = ContainsAny(name, {"Sandisk", "Toshiba"});
  if (halvardMode) return sandiskOrToshiba ? std::optional(kSandiskToshibaRecord) : std::nullopt;
  if (ContainsAny(name, {"Intel", "Micron", "Samsung", "Hynix"})) return kToggleRecord;
  if (sandiskOrToshiba) return kSandiskToshibaRecord;
  return std::nullopt;
}

// The authentication block's placement in an image of `total` bytes.
struct AuthPlacement {
  // Hashing runs from this offset to the end of the `total` bytes.
  size_t hashedFrom;
  size_t blockAt;
  // Bytes of the buffer that go into the package files; this can exceed `total`, because it
  // includes an appended tail.
  size_t packageLength;
};

constexpr size_t kChannelFw2Skip = 16384;
constexpr size_t kLargeCore1BlockAt = 0x2A0;
constexpr size_t kPackageTail = 1024;

std::optional<AuthPlacement> Placement(size_t total, size_t capacity, const __SYSTEM_INI& options) {
  if (total > capacity) return std::nullopt;
  if (options.ChannelFW2 == 0) {
    // The earlier check against capacity keeps this subtraction from wrapping. An image of 100000
    // bytes gets its block at 100000 and a package of 101024; the block fills 256 bytes of the
    // tail, and the other 768 keep what the buffer held.
    if (capacity - total < kPackageTail) return std::nullopt;
    return AuthPlacement{0, total, total + kPackageTail};
  }
  if (total < kChannelFw2Skip) return std::nullopt;
  // The block occupies 0x2A0 to 0x39F, below the hashed range that starts at 16384, so writing it
  // does not alter the bytes the digest covers.
  if (options.LargeCore1Isp != 0) return AuthPlacement{kChannelFw2Skip, kLargeCore1BlockAt, total};
  // For 100000 bytes the block lands at 83616 and the package keeps its length.
  return AuthPlacement{0, total - kChannelFw2Skip, total};
}

}  // namespace

bool PatchIspFlashVendorCmd(bool halvardMode, std::string_view flashPartName, std::span<uint8_t> core0Image,
                            size_t core0Length, const __SYSTEM_INI& options, std::string& refusal) {
  const std::optional<RecordHead> record = VendorRecord(halvardMode, flashPartName, options);
  if (!record) return true;
  const bool fromEnd = options.Fw2Firmware != 0 || halvardMode;
  const size_t length = std::min(core0Length, core0Image.size());
  // The inner min stops the subtraction from wrapping on a short image, which the check below then
  // refuses. Counted from the end, 0x100000 bytes give base 0xE0000 and a record at 0xE17E0; with
  // the fixed base the record is at 0x617E0, so the image needs at least 0x617EB bytes.
  const size_t base = fromEnd ? length - std::min(length, kTwoChannelRecordFromEnd) : kVendorRecordBase;
  const size_t at = base + kVendorRecordOffset;
  if ((fromEnd && length < kTwoChannelRecordFromEnd) || at + kVendorRecordSize > length) {
    refusal = platform::Format("The core-0 ISP image (%zu bytes) is too small for the flash vendor command record",
                               core0Length);
    return false;
  }
  std::copy(record->begin(), record->end(), core0Image.begin() + static_cast<std::ptrdiff_t>(at));
  std::fill_n(core0Image.begin() + static_cast<std::ptrdiff_t>(at + 7), 4, 0);
  return true;
}

bool BuildIspPackageAuth(std::span<uint8_t> image, size_t totalLength,
                         std::span<const uint8_t, kAuthOffsetCount> offsets, bool a2, bool writeFiles,
                         const __SYSTEM_INI& options, std::string& refusal) {
  const std::optional<AuthPlacement> placement = Placement(totalLength, image.size(), options);
  if (!placement) {
    refusal = platform::Format("The ISP image (%zu bytes in a buffer of %zu) has no room for its authentication block",
                               totalLength, image.size());
    return false;
  }
  std::vector<uint8_t> block = MakeRandomPermutation(256, 256);
  std::array<uint8_t, kSha256DigestSize> digest{};
  Sha256Digest(image.subspan(placement->hashedFrom, totalLength - placement->hashedFrom), digest);
  // Offsets are single bytes, so none can point past the 256-byte block. Were two equal, the later
  // digest byte would replace the earlier one.
  for (size_t i = 0; i < kAuthOffsetCount; ++i) block[offsets[i]] = digest[i];
  std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(placement->blockAt));

  std::vector<std::string> failed;
  if (writeFiles) {
    const std::string name = a2 ? "5813RN_ISP_Package_Auth_A2.bin" : "5813RN_ISP_Package_Auth.bin";
    const std::span<const uint8_t> package = image.first(placement->packageLength);
    // A failure in one folder does not skip the other, so the message can name each file that was
    // not written.
    for (const char* folder : {"File For Linux Tool/", "Firmware/"}) {
      if (!WriteBinaryFile(AppDir + folder + name, package)) failed.push_back(AppDir + folder + name);
    }
  }
  // Workers write it at once; each replace leaves one whole digest.
  const std::string sha256Path = AppDir + "File For Linux Tool/Sha256.bin";
  // This file holds the digest in plain order, not scattered. Its failure counts only when the
  // caller also asked for the package files; otherwise the call still succeeds.
  if (options.SaveSHA256 != 0 && !platform::WriteFileAtomic(sha256Path, digest) && writeFiles) {
    failed.push_back(sha256Path);
  }
  if (failed.empty()) return true;
  refusal = CannotWriteMessage(failed);
  return false;
}
