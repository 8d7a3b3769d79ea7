#pragma once
// The controller's flash-ID block (vendor read C2h, sub-command 40h; 2048 bytes): the firmware's
// run mode, one flash-ID entry per CE and channel, and the controller model's signature.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Run modes of the block's byte 4.
inline constexpr uint8_t kRunModeRom = 0;
inline constexpr uint8_t kRunModeMpisp = 1;
inline constexpr uint8_t kRunModeIsp = 2;  // the ISP or the RDT firmware

// Flash makers by the first byte of a flash id.
inline constexpr uint8_t kFlashMakerIntel = 0x89, kFlashMakerMicron = 0x2C, kFlashMakerToshiba = 0x98,
                         kFlashMakerSandisk = 0x45, kFlashMakerHynix = 0xAD, kFlashMakerSamsung = 0xEC;

inline constexpr int kFlashChannels = 4;
inline constexpr int kFlashChipEnables = 4;

#pragma pack(push, 1)

struct FlashIdEntry {
  uint8_t id[6];          // bytes 0-5: the flash id, its maker code first
  uint8_t reserved6[2];   // bytes 6-7
};
static_assert(sizeof(FlashIdEntry) == 8);

struct FlashIdBlock {
  uint8_t reserved0[4];                                  // bytes 0-3
  uint8_t runMode;                                       // byte 4
  uint8_t reserved5[43];                                 // bytes 5-47
  FlashIdEntry entries[kFlashChipEnables * kFlashChannels];  // bytes 48-175: CE x 4 + channel; byte 1 00h or FFh: none
  uint8_t reserved176[320];                              // bytes 176-495
  char signature[52];                                    // bytes 496-547: the controller model's signature
  uint8_t reserved548[1500];                             // bytes 548-2047

  const FlashIdEntry& Entry(int ce, int channel) const { return entries[ce * kFlashChannels + channel]; }
};
static_assert(sizeof(FlashIdBlock) == 2048);
static_assert(offsetof(FlashIdBlock, runMode) == 4);
static_assert(offsetof(FlashIdBlock, entries) == 48);
static_assert(offsetof(FlashIdBlock, signature) == 496);

#pragma pack(pop)

// A drive that holds this text where its entries begin keeps its flash id in the
// drive-information block instead.
inline constexpr std::string_view kFlashIdInDriveInfoMark = "QV5813P";
