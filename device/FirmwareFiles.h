#pragma once
// The per-family firmware images below the Firmware folder, and their copies up into
// Firmware/ (and the ISP images also into File For Linux Tool/) before a run. A failed copy
// shows "Can't copy file from <source> to <destination>, s32ErrorCode = <system error>". A copy
// replaces a read-only destination and is left writable, so the next run can replace it again.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 4> kIspImageNames = {
    "ISP5813RN_core0.bin", "ISP5813RN_core1.bin", "ISP5813RN_core0_A1.bin", "ISP5813RN_core0_A2.bin"};
inline constexpr std::array<std::string_view, 2> kRdtIspImageNames = {"ISP5813RN_RDT_core0.bin",
                                                                      "ISP5813RN_RDT_core1.bin"};
inline constexpr std::string_view kLightSwitchImageName = "LightSwitch5813.bin";
// The firmware variant's images, only in the folders of the codes 2 to 6.
inline constexpr std::string_view kRxBistImageName = "RX_BIST.bin";
inline constexpr std::string_view kRxMpIspImageName = "MPISP5813_RX.bin";

// True when the code's folder carries the firmware variant's images.
constexpr bool HasRxImages(int code) { return code >= 2 && code <= 6; }

// Copies the RDT set (rdtSet 1) or the normal ISP set (any other value) of the code's folder;
// images missing in the folder are skipped. False after the first failed copy; true also for
// a code without a folder.
bool CopyIspFirmwareFiles(int code, int rdtSet);
// Copies the code's light-switch image; the codes 12 and above 13 have none and fail.
bool CopyLightSwitchBin(int code);
// Copies MPISP5813_RX.bin (mpispImage nonzero) or RX_BIST.bin of the codes 2 to 6; other
// codes fail.
bool CopyRxBistImage(int code, int mpispImage);
