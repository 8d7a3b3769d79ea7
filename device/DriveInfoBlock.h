#pragma once
// The controller's drive-information block (vendor read C2h, sub-command 87h; the pretest
// library's drive-information reads return the same block): 1024 bytes, of which the station
// reads the ones named here. Some reads ask for 2048 or 4096 bytes; the block is their start.
// Numbers are little-endian, as the host's.

#include <cstddef>
#include <cstdint>
#include <string_view>

#pragma pack(push, 1)

struct DriveInfoBlock {
  uint8_t reserved0[11];         // bytes 0-10
  uint8_t cardMode;              // byte 11
  uint8_t flashParameter;        // byte 12
  uint8_t flashOption;           // byte 13
  uint8_t reserved14[2];         // bytes 14-15
  uint8_t channelMask;           // byte 16: bit n = channel n; 0Fh = four channels
  uint8_t ceMask;                // byte 17: bit n = CE n
  uint8_t eraseUnits;            // byte 18: the system-block erase's third unit count
  uint8_t planes;                // byte 19
  uint8_t channels;              // byte 20
  uint8_t chipEnables;           // byte 21
  uint8_t interleaveChannels;    // byte 22
  uint8_t diesPerChipEnable;     // byte 23
  uint8_t reserved24[8];         // bytes 24-31
  uint8_t infoBlockFlashBlock;   // byte 32: the flash block of the info block
  uint8_t reserved33[9];         // bytes 33-41
  uint8_t mpInfoFlashBlock;      // byte 42: the flash block of the stored MP info block
  uint8_t reserved43[7];         // bytes 43-49
  uint16_t flashBlocks;          // bytes 50-51: total FBlock number, the entries of the erase-count table
  uint8_t reserved52[8];         // bytes 52-59
  uint16_t originalBadBlocks;    // bytes 60-61
  uint16_t pretestBadBlocks;     // bytes 62-63
  uint8_t reserved64[2];         // bytes 64-65
  uint8_t pageKilobytes;         // byte 66
  uint8_t pageSectors;           // byte 67: the page size in 512-byte units
  uint8_t reserved68[2];         // bytes 68-69
  uint16_t pages;                // bytes 70-71: pages of a block
  uint16_t pageBytes;            // bytes 72-73
  uint8_t reserved74[2];         // bytes 74-75
  uint32_t namespaceGranularity; // bytes 76-79: the namespace allocation granularity
  uint8_t reserved80[38];        // bytes 80-117
  uint8_t firstInfoBlockPage;    // byte 118
  uint8_t reserved119[72];       // bytes 119-190
  uint8_t rdtResultPage;         // byte 191: the info block's page (of pageSectors) that holds the RDT result
  uint8_t reserved192[16];       // bytes 192-207
  uint8_t gpioFlags;             // byte 208: the firmware's GPIO check flags, bits 0 and 3
  uint8_t reserved209[31];       // bytes 209-239
  uint8_t flashId[8];            // bytes 240-247: the flash id, its maker code first
  uint8_t reserved248[264];      // bytes 248-511
  char firmwareVersion[16];      // bytes 512-527: the running firmware's version text
  uint8_t reserved528[496];      // bytes 528-1023

  uint8_t FlashMakerCode() const { return flashId[0]; }
};
static_assert(sizeof(DriveInfoBlock) == 1024);
static_assert(offsetof(DriveInfoBlock, cardMode) == 11);
static_assert(offsetof(DriveInfoBlock, flashParameter) == 12);
static_assert(offsetof(DriveInfoBlock, flashOption) == 13);
static_assert(offsetof(DriveInfoBlock, channelMask) == 16);
static_assert(offsetof(DriveInfoBlock, ceMask) == 17);
static_assert(offsetof(DriveInfoBlock, eraseUnits) == 18);
static_assert(offsetof(DriveInfoBlock, planes) == 19);
static_assert(offsetof(DriveInfoBlock, channels) == 20);
static_assert(offsetof(DriveInfoBlock, chipEnables) == 21);
static_assert(offsetof(DriveInfoBlock, interleaveChannels) == 22);
static_assert(offsetof(DriveInfoBlock, diesPerChipEnable) == 23);
static_assert(offsetof(DriveInfoBlock, infoBlockFlashBlock) == 32);
static_assert(offsetof(DriveInfoBlock, mpInfoFlashBlock) == 42);
static_assert(offsetof(DriveInfoBlock, flashBlocks) == 50);
static_assert(offsetof(DriveInfoBlock, originalBadBlocks) == 60);
static_assert(offsetof(DriveInfoBlock, pretestBadBlocks) == 62);
static_assert(offsetof(DriveInfoBlock, pageKilobytes) == 66);
static_assert(offsetof(DriveInfoBlock, pageSectors) == 67);
static_assert(offsetof(DriveInfoBlock, pages) == 70);
static_assert(offsetof(DriveInfoBlock, pageBytes) == 72);
static_assert(offsetof(DriveInfoBlock, namespaceGranularity) == 76);
static_assert(offsetof(DriveInfoBlock, firstInfoBlockPage) == 118);
static_assert(offsetof(DriveInfoBlock, rdtResultPage) == 191);
static_assert(offsetof(DriveInfoBlock, gpioFlags) == 208);
static_assert(offsetof(DriveInfoBlock, flashId) == 240);
static_assert(offsetof(DriveInfoBlock, firmwareVersion) == 512);

#pragma pack(pop)

// The firmware version text names the firmware: an ISP firmware's begins with 'Q' and its
// number in four decimal digits; the RDT firmware's version is its first 8 characters, with
// "RDT" from the seventh on.
inline constexpr char kIspFirmwareMark = 'Q';
inline constexpr size_t kIspFirmwareNumberDigits = 4;
inline constexpr size_t kRdtFirmwareVersionChars = 8;
inline constexpr std::string_view kRdtFirmwareMark = "RDT";
inline constexpr size_t kRdtFirmwareMarkAt = 6;
