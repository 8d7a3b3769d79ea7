// The light-switch option block built from the table.

#include "config/LightSwitchBlock.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "device/CommonServices.h"
#include "device/Crc16.h"
#include "device/FileHelpers.h"
#include "device/FirmwareFiles.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/Format.h"

namespace {

using Block = std::span<uint8_t, kLightSwitchBlockSize>;
// A value as bytes, least significant first; bits beyond them read as 0.
using ValueBytes = std::vector<uint8_t>;

constexpr uint64_t kBlockBits = kLightSwitchBlockSize * 8;

ValueBytes NumberBytes(uint64_t value) {
  ValueBytes bytes(8);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// The leading hexadecimal digits of an edit box's value (up to its "h"), of any length.
ValueBytes LeadingHexBytes(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && HexDigitValue(text[digits]) >= 0) ++digits;
  ValueBytes bytes((digits + 1) / 2);
  for (size_t i = 0; i < digits; ++i) {
    const size_t fromEnd = digits - 1 - i;  // nibble index, least significant first
    bytes[fromEnd / 2] |= static_cast<uint8_t>(HexDigitValue(text[i]) << (4 * (fromEnd % 2)));
  }
  return bytes;
}

// The leading decimal number of an edit box's value; 0 when it does not start with one.
uint64_t LeadingDecimal(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

// Offsets are hexadecimal digits followed by "h".
std::optional<uint64_t> ReadOffset(std::string_view text) {
  return ReadLightSwitchNumber(TextBeforeHexSuffix(text), true);
}

// A bit field: `bits` bits from bit `bit` (0 to 7) of byte `address` upwards.
struct BitField {
  uint64_t address;
  uint64_t bit;
  uint64_t bits;
};

// The field of a narrow value: bits p to p + n - 1 of byte a + p / 8, those past bit 7 dropped.
BitField NarrowField(uint64_t address, uint64_t position, uint64_t count) {
  const uint64_t bit = position % 8;
  return {address + position / 8, bit, std::min(count, 8 - bit)};
}

bool Fits(const BitField& field) {
  if (field.address >= kLightSwitchBlockSize || field.bits > kBlockBits) return false;
  return field.bits == 0 || field.address + (field.bit + field.bits - 1) / 8 < kLightSwitchBlockSize;
}

void PutBits(Block block, const BitField& field, const ValueBytes& value) {
  for (uint64_t i = 0; i < field.bits; ++i) {
    const uint64_t at = field.bit + i;
    uint8_t& byte = block[field.address + at / 8];
    const auto mask = static_cast<uint8_t>(1u << (at % 8));
    const bool set = i / 8 < value.size() && ((value[i / 8] >> (i % 8)) & 1) != 0;
    byte = static_cast<uint8_t>(set ? byte | mask : byte & ~mask);
  }
}

}  // namespace

std::string LightSwitchBinPath() { return AppDir + "Firmware/" + std::string(kLightSwitchImageName); }

bool WriteLightSwitchItemToBin(Block block, uint64_t baseOffset, const __LIGHT_SWITCH_ITEM& item) {
  const bool hex = IsLightSwitchHexFormat(item.Format);
  const int uiType = GetLightSwitchUIType(item.UIType);
  if (hex && uiType == kLightSwitchOtherType) return true;  // such items have no place in the block

  const std::optional<uint64_t> offset = ReadOffset(item.Offset);
  const std::optional<uint64_t> p = ReadLightSwitchNumber(item.BitPosition, false);
  const std::optional<uint64_t> n = ReadLightSwitchNumber(item.BitCount, false);
  if (!offset || !p || !n || baseOffset >= kLightSwitchBlockSize) return false;
  const uint64_t address = baseOffset + (*offset & 0xFFFF);

  if (IsLightSwitchTextFormat(item.Format)) {
    const uint64_t bytes = *n / 8;
    if (address + bytes > kLightSwitchBlockSize) return false;
    const auto field = block.subspan(address, bytes);
    std::fill(field.begin(), field.end(), ' ');
    std::copy_n(item.ItemValue.begin(), std::min<size_t>(item.ItemValue.size(), field.size()), field.begin());
    return true;
  }

  const bool option = uiType == kLightSwitchCheckBox || uiType == kLightSwitchDropList;
  BitField field{};
  ValueBytes value;
  if (option) {
    value = NumberBytes(GetLightSwitchOptionValue(item));
  } else if (hex) {
    value = LeadingHexBytes(item.ItemValue);
  } else {
    value = NumberBytes(LeadingDecimal(item.ItemValue));
  }
  if (hex && uiType == kLightSwitchCheckBox) {
    field = NarrowField(address, *p, 1);
  } else if ((hex && uiType == kLightSwitchDropList) || *n < 8) {
    field = NarrowField(address, *p, *n);
  } else if (hex) {
    field = {address + *p / 8, 0, *n};
  } else {
    field = {address, 0, *n};
  }
  if (!Fits(field)) return false;
  PutBits(block, field, value);
  return true;
}

std::optional<uint16_t> BuildLightSwitchBin(std::span<const __LIGHT_SWITCH_ITEM> rows) {
  const std::string binPath = LightSwitchBinPath();
  std::array<uint8_t, kLightSwitchBlockSize> block{};
  if (ReadFileToBuffer(binPath, block) < 0) {
    ShowErrorMessage(platform::Format("Cannot Open %s", binPath.c_str()));
    return std::nullopt;
  }
  uint64_t base = 0;
  std::string refused;
  for (const __LIGHT_SWITCH_ITEM& item : rows) {
    if (IsLightSwitchGroupRow(item)) {
      // A base without "h" or digits keeps the one before.
      if (const std::optional<uint64_t> groupBase = ReadOffset(item.Offset)) base = *groupBase;
    } else if (!WriteLightSwitchItemToBin(block, base, item)) {
      refused += platform::Format("\n%s (offset %s, bit position %s, bit count %s)", item.ItemName.c_str(),
                                  item.Offset.c_str(), item.BitPosition.c_str(), item.BitCount.c_str());
    }
  }
  if (!refused.empty()) {
    ShowErrorMessage("Light switch items that do not fit in the 4096-byte option block; the block is not written:" +
                     refused);
    return std::nullopt;
  }
  if (!platform::WriteFileAtomic(binPath, block)) {
    ShowErrorMessage(platform::Format("Cannot Write %s", binPath.c_str()));
    return std::nullopt;
  }
  return Crc16(block);
}

