#pragma once
// Two numberings of flash families, both taken from a flash part name by case-sensitive
// substring tests in a fixed order: GetFlashType picks the firmware folder of a run,
// GetFlashTypeFromName picks flash-specific behaviour of the production steps.

#include <array>
#include <cstdint>
#include <string_view>

// The SLC-mode code: the production engine passes it for the SLC-mode ISP images;
// GetFlashType never returns it.
inline constexpr int kSlcModeFlashType = 12;

// The firmware folder of each GetFlashType code, relative to the program folder.
inline constexpr std::array<std::string_view, 14> kFlashTypeFolders = {
    "Firmware/B16/",       "Firmware/B17/",       "Firmware/RX/BiCS2/",  "Firmware/RX/BiCS3/",
    "Firmware/TSB/BiCS2/", "Firmware/TSB/BiCS3/", "Firmware/TSB/BiCS4/", "Firmware/HYNIX/V3/",
    "Firmware/HYNIX/V4/",  "Firmware/SamsungV4/", "Firmware/N18/",       "Firmware/B16/",
    "Firmware/SLCMode/",   "Firmware/B27A/",
};

// 0 to 13 (never 12); names that match no test give 0, the B16 folder.
int GetFlashType(std::string_view partName);
// The folder of a code, empty for a code without one (below 0, above 13).
constexpr std::string_view FlashTypeFolder(int code) {
  return code < 0 || code >= static_cast<int>(kFlashTypeFolders.size()) ? std::string_view()
                                                                         : kFlashTypeFolders[static_cast<size_t>(code)];
}

uint8_t GetFlashTypeFromName(std::string_view partName);
