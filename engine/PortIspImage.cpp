/*
 * Finishes a port's ISP image in place: the record is const, but its span writes into the caller's
 * buffer. The lengths are checked first, then come core-0 replacement, authentication block, flash
 * vendor patch and digest, and a refusal by one step ends the sequence. The digest is last because
 * it hashes bytes that the earlier steps may have written. A refusal after the core-0 step leaves
 * the replaced core 0 in the buffer.
 */
#include "engine/PortIspImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/MPInfoBlock.h"
#include "engine/Sha256Digest.h"
#include "platform/ByteOrder.h"
#include "platform/Format.h"

namespace {

constexpr size_t kOptionBlockBytes = 4096;         // the first half of the MP info block
constexpr size_t kDigestHeaderPointer = 0x290;     // u32: where the large core-1 header lies
constexpr size_t kDigestOffset = 0x10;             // the digest's place in that header

// The core-0 image that matches the drive's ROM, with the option block at its place.
bool PlaceRomCore0(const PortIspImage& port, const RunFileStore& store, std::string& refusal) {
  const uint8_t* core0 = port.RomIsA1 ? store.IspImageBufferA1 : store.IspImageBufferA2;
  const int32_t length = port.RomIsA1 ? store.IspA1Length : store.IspA2Length;
  // With no image loaded for this ROM, the port's core 0 stays as it is and the option block is
  // not embedded here either.
  if (length <= 0 || !core0) return true;
  const size_t core1 = static_cast<size_t>(port.Core1Length);
  if (core1 + static_cast<size_t>(length) > port.Image.size()) {
    refusal = platform::Format("The %s core-0 image of %d bytes does not fit the port's ISP image buffer",
                               port.RomIsA1 ? "A1" : "A2", length);
    return false;
  }
  // Saved so that a refused embedding can be undone: EmbedLightSwitchHalf leaves the image
  // unchanged on failure, but by then the copy below has overwritten core 0.
  std::vector<uint8_t> before(port.Image.begin() + static_cast<std::ptrdiff_t>(core1),
                              port.Image.begin() + static_cast<std::ptrdiff_t>(core1) + length);
  std::memcpy(port.Image.data() + core1, core0, static_cast<size_t>(length));
  // The block lands at core 1 + Core0Length - 10000h: lengths of 20000h and 30000h give 40000h.
  if (EmbedLightSwitchHalf(port.MPInfoBlock.first(std::min(port.MPInfoBlock.size(), kOptionBlockBytes)), port.Image,
                           core1, static_cast<size_t>(std::max(port.Core0Length, 0)), refusal)) {
    return true;
  }
  std::copy(before.begin(), before.end(), port.Image.begin() + static_cast<std::ptrdiff_t>(core1));
  return false;
}

// The large core-1 image's digest: the header at the u32 of 290h names the part it covers.
bool WriteLargeCore1Digest(const PortIspImage& port, std::string& refusal) {
  const size_t total = static_cast<size_t>(std::max(port.TotalLength, 0));
  const auto tooSmall = [&refusal, total] {
    refusal = platform::Format("The ISP image of %zu bytes is too small for its core-1 digest", total);
    return false;
  };
  if (total < kDigestHeaderPointer + 4) return tooSmall();
  const size_t header = platform::LoadLe32(port.Image, kDigestHeaderPointer);
  // Comparing header with total first keeps the subtraction from wrapping. The 16 + 32 bytes
  // required here also cover the two u32 read at +4 and +8.
  if (header > total || total - header < kDigestOffset + kSha256DigestSize) return tooSmall();
  const size_t from = platform::LoadLe32(port.Image, header + 4), length = platform::LoadLe32(port.Image, header + 8);
  if (from > total || length > total - from) return tooSmall();
  Sha256Digest(std::span<const uint8_t>(port.Image.data() + from, length),
               std::span<uint8_t, kSha256DigestSize>(port.Image.data() + header + kDigestOffset, kSha256DigestSize));
  return true;
}

}  // namespace

bool PreparePortIspImage(const PortIspImage& port, const RunFileStore& store, const PortIspAuthentication& authentication,
                         const __SYSTEM_INI& options, std::string& refusal) {
  // PlaceRomCore0 converts Core1Length to size_t without a check, so negative lengths must be
  // refused before it runs.
  if (port.TotalLength < 0 || port.Core1Length < 0 || port.Core1Length > port.TotalLength ||
      static_cast<size_t>(port.TotalLength) > port.Image.size()) {
    refusal = platform::Format("The port's ISP image lengths (%d, %d) do not fit its buffer", port.Core1Length,
                               port.TotalLength);
    return false;
  }
  if (!port.ProgramRDT && !PlaceRomCore0(port, store, refusal)) return false;
  const std::span<uint8_t> image = port.Image;
  const size_t total = static_cast<size_t>(std::max(port.TotalLength, 0));
  if (port.FWAuthentication && authentication.Enabled &&
      !BuildIspPackageAuth(image, total, authentication.Offsets, true, false, options, refusal)) {
    return false;
  }
  const size_t core1 = std::min(static_cast<size_t>(std::max(port.Core1Length, 0)), image.size());
  // Core 1 is cut off: the patch is handed the buffer from the start of core 0 onwards.
  if (!PatchIspFlashVendorCmd(options.Halvard != 0, port.FlashPartName, image.subspan(core1),
                              static_cast<size_t>(std::max(port.Core0Length, 0)), options, refusal)) {
    return false;
  }
  if (options.LargeCore1Isp && !port.ProgramRDT) return WriteLargeCore1Digest(port, refusal);
  return true;
}
