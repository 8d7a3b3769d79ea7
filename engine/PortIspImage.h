#pragma once
// The port's ISP image made ready for its download: the A1 or A2 core-0 image that matches the
// drive's ROM with the option block (where the per-port preparation embeds it), the
// authentication block, the flash vendor's command record and, for a large core-1 image, its
// digest. Every position is checked against the image: an image too small for it is refused
// (false, the reason in `refusal`).

#include <cstdint>
#include <span>
#include <string>

#include "config/SystemIni.h"
#include "engine/IspImageFinishing.h"
#include "engine/MPFileStore.h"
#include <string_view>

// The port's copies that the preparation reads and writes.
struct PortIspImage {
  std::span<uint8_t> Image;  // core 1, then core 0; kIspImageBufferSize bytes
  int32_t Core0Length = 0;
  int32_t Core1Length = 0;
  int32_t TotalLength = 0;
  std::span<const uint8_t> MPInfoBlock;  // its first 4 KB are the option block
  bool RomIsA1 = false;
  bool ProgramRDT = false;
  bool FWAuthentication = false;
  std::string_view FlashPartName;
};

struct PortIspAuthentication {
  bool Enabled;  // [FWAuth] EnableFWAuth
  std::span<const uint8_t, kAuthOffsetCount> Offsets;
};

// Finishes the port's ISP image from the run files; the download then takes its TotalLength in
// whole sectors (a partial last sector is not sent).
bool PreparePortIspImage(const PortIspImage& port, const RunFileStore& store,
                         const PortIspAuthentication& authentication, const __SYSTEM_INI& options,
                         std::string& refusal);

// The download's sector count.
inline uint32_t IspDownloadSectors(int32_t totalLength) {
  return totalLength > 0 ? static_cast<uint32_t>(totalLength) / 512 : 0;
}
