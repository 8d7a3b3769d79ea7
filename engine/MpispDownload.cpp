/*
 * Sends an MPISP image to a controller that is first put into ROM mode, and separately reads two
 * blocks from a drive to decide whether its RDT result counts. The download works through the
 * controller object, the probe through the library's entry table. Both stop at the first failing
 * command.
 */
#include "engine/MpispDownload.h"

#include <algorithm>
#include <vector>

#include "device/BufferHelpers.h"
#include "device/FlashIdBlock.h"
#include "device/QV5810.h"
#include "device/VendorCommandBuilders.h"
#include "engine/DllEntryPoints.h"
#include "engine/LibraryBuffers.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoLayout.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kVendorReadOpcode = 0xC2;
constexpr uint32_t kReadStoredMPInfo = 0x58;

}  // namespace

uint8_t DownloadMPISPBySmallPacket(QV5810& controller, std::span<const uint8_t> image, int32_t length,
                                   int32_t packetBytes) {
  FlashIdBlock flashId{};
  // The flash id is read for its run mode: a controller already in ROM skips the forced return.
  if (controller.ReadFlashId(&flashId, sizeof flashId, 0) != 0) return kErrorReadFlashId;
  if (flashId.runMode != kRunModeRom && controller.ForceRom(true) != 0) return kErrorForceRom;
  if (packetBytes <= 0) packetBytes = kDefaultMpispPacketBytes;
  // Full image size and zero-filled, so sending a length rounded up to whole sectors stays inside
  // this buffer: 1000 bytes go out as 1024.
  std::vector<uint8_t> copy(kMpIspImageSize);
  std::copy_n(image.begin(), std::min(image.size(), copy.size()), copy.begin());
  const uint32_t bytes = std::min<uint32_t>(SectorsFor(static_cast<size_t>(std::max(length, 0))) * kSectorBytes,
                                            static_cast<uint32_t>(copy.size()));
  const int result = controller.DownloadMpisp(copy.data(), bytes, static_cast<uint32_t>(packetBytes) / kSectorBytes, 0);
  return result == 0 ? 0 : kErrorMpispDownload;
}

bool ProbeRdtResult(const DllEntryTable& entries, HandleSlotRef slot, std::span<uint8_t, 1024> driveInfo,
                    uint8_t* statusTable) {
  if (!entries.dll_QvxDataInVendorCmdReadDriveInfo(slot, driveInfo.data(), 2, statusTable)) return false;
  const bool rdtFirmware = IsRdtDriveInfo(driveInfo);
  std::vector<uint8_t> mpInfo(kMPInfoBlockSize);
  // The stored block is read whole, 8192 / 512 = 16 sectors, though one field decides.
  if (!entries.dll_QvxNVMePassThrough(slot, mpInfo.data(), kMPInfoBlockSize / kSectorBytes, kVendorReadOpcode,
                                      kReadStoredMPInfo, 0, 0, 0, statusTable)) {
    return false;
  }
  return !rdtFirmware && ReadFlag(mpInfo, mpinfo::kKeepRdtResult);
}
