#pragma once
// Finishing of an ISP image (core-1 image followed by the core-0 image) for firmware
// authentication: the flash vendor's command record written into the core-0 image, and the
// 256-byte authentication block that carries the image's SHA-256 digest scattered over 32
// configured positions among the values 0-255 in random order. Positions inside the image come
// from the lengths of the images loaded for the run; each is checked against the image, and an
// image too small for it is refused (false, the reason in `refusal`, the image unchanged).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/SystemIni.h"

inline constexpr size_t kAuthBlockSize = 256;
inline constexpr size_t kAuthOffsetCount = 32;

// Writes bytes 0-5 and 7-10 of the 11-byte record at r + 17E0h of the core-0 image (r = the
// core-0 length - 20000h with [OPTION] Fw2Firmware or in the Halvard mode, else 60000h), chosen
// by Fw2Firmware with LargeCore1Isp, the Halvard mode and the maker words in the flash part
// name; a name that names no listed maker leaves the image as it is. `core0Image` starts at the
// core-0 image; `core0Length` is its length.
bool PatchIspFlashVendorCmd(bool halvardMode, std::string_view flashPartName, std::span<uint8_t> core0Image,
                            size_t core0Length, const __SYSTEM_INI& options, std::string& refusal);

// Builds the authentication block over the first `totalLength` bytes of the image and writes it
// into the image: after the image with a package of the total + 1024 bytes, or with [OPTION]
// ChannelFW2 at 2A0h (LargeCore1Isp, the digest over the image from 4000h on) or 4000h before
// the image's end (the digest over the whole image), with a package of the total. Of two equal
// positions the later digest byte wins. With `writeFiles` writes the package as
// "5813RN_ISP_Package_Auth.bin" ("..._A2.bin" with `a2`) into "File For Linux Tool/" and then
// "Firmware/" of the program folder; with [FUNCTION] SaveSHA256 replaces "File For Linux
// Tool/Sha256.bin" with the 32 digest bytes, whole, on every call. With `writeFiles`, a file
// that could not be written gives false with "Cannot Write <path>" for each in `refusal` (the
// block is placed all the same); without, file results are not looked at.
bool BuildIspPackageAuth(std::span<uint8_t> image, size_t totalLength,
                         std::span<const uint8_t, kAuthOffsetCount> offsets, bool a2, bool writeFiles,
                         const __SYSTEM_INI& options, std::string& refusal);
