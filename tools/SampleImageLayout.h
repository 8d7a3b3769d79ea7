#pragma once
// Layout of the sample firmware images that make_sample_images writes into the program
// folder: sizes within what the station reads, and the places the station reads or patches.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sample_images {

// ISP core-0 images (normal, A1, A2 and RDT); the B17 family has the larger two-channel form.
inline constexpr size_t kCore0Size = 0xA0000;
inline constexpr size_t kLargeCore0Size = 0xC0000;  // above 0xA0000: the two-channel firmware
inline constexpr size_t kCore1Size = 0x20000;
inline constexpr size_t kLargeCore1Size = 0x30000;  // above 0x20000: the large core 1
inline constexpr size_t kLightSwitchSize = 0x1000;
inline constexpr size_t kRxBistSize = 0x20000;      // the station reads at most 0x30000
inline constexpr size_t kRxMpIspSize = 0x20000;     // the station reads at most 0x40000

// Core 0: a 16-byte name at 0, the revision mark "ISP Rev:" and the 16-byte version text at
// kRevisionMarkOffset, the 16-byte firmware revision field at kFirmwareRevisionOffset (an
// 8-character revision, NULs after it), and the
// light-switch block (the family's LightSwitch5813.bin) 64 KB before the end. The station
// writes the flash vendor command record (11 bytes at 0x60000 + 0x17E0, or at size - 0x20000
// + 0x17E0) and, into the RDT core 0, the BIST image at 0x60000; those bytes are zero.
inline constexpr size_t kRevisionMarkOffset = 0xFC00;  // a multiple of 1024
inline constexpr std::string_view kRevisionMark = "ISP Rev:";
inline constexpr size_t kFirmwareRevisionOffset = 0xFFF0;
inline constexpr size_t kFirmwareRevisionFieldSize = 16;
inline constexpr size_t kLightSwitchFromEnd = 0x10000;
inline constexpr size_t kVendorCommandRecordOffset = 0x17E0;
inline constexpr size_t kVendorCommandRecordSize = 11;
inline constexpr size_t kBistOffset = 0x60000;
inline constexpr size_t kBistSlotSize = 0x30000;

// Light-switch block: the firmware revision at 8, the SLC and TLC RDT loop counts.
inline constexpr size_t kLightSwitchRevisionOffset = 0x0008;
inline constexpr size_t kSlcRdtLoopOffset = 0x0E00;
inline constexpr size_t kTlcRdtLoopOffset = 0x0E20;

// MPISP5813_RX.bin ends in its 16-byte version text.
inline constexpr size_t kVersionTextSize = 16;

// The core-1 image of the SanDisk BiCS3 family carries the retry-table tag, so a run copies
// the retry table into it.
inline constexpr int kRetryTableFlashType = 3;
inline constexpr size_t kRetryTableTagOffset = 0x1E1;
inline constexpr std::string_view kRetryTableTag = "RrTable";

// The run files beside the family folders: a name at 0 (boot images: their version text at
// 16; the MPISP image: its version text in its last 16 bytes), sizes within their fields.
struct RunFile {
  std::string_view path;
  size_t size;
  std::string_view version = {};
};
inline constexpr size_t kBootVersionTextOffset = 16;
inline constexpr RunFile kBootIspFiles[] = {
    {"Firmware/BootISP5813.bin", 0x8000, "Q0100-BOOT"},
    {"Firmware/BootISP5813A1.bin", 0x8000, "Q0100-BOOT-A1"},
    {"Firmware/BootISP5813A2.bin", 0x8000, "Q0100-BOOT-A2"}};
inline constexpr RunFile kMpIspFile = {"Firmware/MPISP5813.bin", 0x20000, "Q0100-MPISP"};
inline constexpr RunFile kPlainRunFiles[] = {
    {"Firmware/MPINFO.bin", 0x1000},
    {"Firmware/SPI5813RN.bin", 0x8000},
    {"Firmware/ManufacturingFwKey.bin", 0x400},
    {"Tables/SeedTable2304.bin", 0x1200},
    {"Tables/SeedTable1536.bin", 0xC00},
    {"Tables/I2CTable.bin", 0x200},
    {"Tables/SNDKBics3_128GRetryTab.bin", 0x200},
    {"Tables/SNDKBics3_256GRetryTab.bin", 0x200},
    {"Tables/SNDKBics3_512GRetryTab.bin", 0x200},
    {"DriveSetting/DriveSettingTable.bin", 0x800},
};

}  // namespace sample_images
