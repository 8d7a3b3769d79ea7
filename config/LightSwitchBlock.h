#pragma once
// The light-switch option block: the 4096-byte image of the drive's firmware options. A run
// start copies the flash family's base image to Firmware/LightSwitch5813.bin; the build places
// every item of a light-switch table into it at its byte and bits and writes it back; the
// light-switch page's form (LightSwitchPage::BuildLightSwitchBin) builds it from the current
// configuration's table and stores its CRC in the table's CRC line. Bytes and bits that no item
// describes keep the base image's content.
//
// Placement of an item at address a = group base + (offset & FFFFh), with bit position p and bit
// count n (an item writes exactly its own bits; a value wider than them is cut):
//   hexadecimal check box            bit p of byte a (a moves on by p / 8)
//   hexadecimal drop list, or
//   edit box or decimal, n below 8   bits p to p + n - 1 of byte a + p / 8 (those past bit 7 dropped)
//   hexadecimal edit box, n of 8 up  n bits from byte a + p / 8, least significant byte first
//   decimal, n of 8 up               n bits from byte a (p not used), least significant byte first
//   text                             n / 8 bytes from a: the text, then spaces
//   hexadecimal, other UI type       not placed
// Check-box and drop-list values are the numbers behind their shown labels (config/LightSwitchItem.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct __LIGHT_SWITCH_ITEM;

inline constexpr size_t kLightSwitchBlockSize = 4096;

// AppDir + "Firmware/LightSwitch5813.bin".
std::string LightSwitchBinPath();

// Places one item into the block as above. False, with the block unchanged, for an item that
// does not fit: an offset, bit position or bit count that is no number, or a field that would
// reach past the block's end.
bool WriteLightSwitchItemToBin(std::span<uint8_t, kLightSwitchBlockSize> block, uint64_t baseOffset,
                               const __LIGHT_SWITCH_ITEM& item);

// Builds the block from the base image and the table's rows in order (a group row sets the base
// offset of the items after it) and writes it, whole or not at all. The block's CRC when the
// block file holds the built block; otherwise the operator has been told why and nothing was
// written: the block file is missing or larger than 4096 bytes ("Cannot Open <path>"), an item
// does not fit (every such item named), or the block file cannot be written. The caller (the run
// start) should not go on with the block without a CRC.
std::optional<uint16_t> BuildLightSwitchBin(std::span<const __LIGHT_SWITCH_ITEM> rows);
