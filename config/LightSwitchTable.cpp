// The light-switch table file: its reader into ListView_LightSwitch, its writer, and the PCIe
// mirror between table rows and the configuration record.

#include "config/LightSwitchTable.h"

#include <array>
#include <vector>

#include "config/LightSwitchItem.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/Crc16.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

constexpr std::string_view kVersionPrefix = "QVX-";
constexpr size_t kGroupLineFields = 5;  // a line of fewer fields is a group line

}  // namespace

// Cuts at each comma and copies the pieces, so the result does not depend on the line's storage.
// There is always at least one field, which lets callers use front() without a test.
std::vector<std::string> SplitLightSwitchFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      // The rest of the line counts as a field only when it holds text or nothing was found before
      // it: "a,b," gives two fields, "a,b" also two, ",," two empty ones, and an empty line one
      // empty field.
      if (start < line.size() || fields.empty()) fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

namespace {

enum class Mirror { None, LinkSpeed, LinkWidth, OutputUart, ThermalThrottle, AspmSupport, AspmL11, AspmL12 };

// The search is by substring and case-sensitive, so text around the name does not matter. When an
// item name contains several entries, the order of this array decides, not their place in the
// name.
Mirror MirrorOf(std::string_view itemName) {
  static constexpr std::array<std::pair<std::string_view, Mirror>, 7> kMirrors = {{
      {"Maximum Link Speed", Mirror::LinkSpeed},
      {"Maximum Link Width", Mirror::LinkWidth},
      {"OutputUART", Mirror::OutputUart},
      {"Thermal throttle", Mirror::ThermalThrottle},
      {"Active State Power Management Support", Mirror::AspmSupport},
      {"ASPM PM L1.1 Supported", Mirror::AspmL11},
      {"ASPM PM L1.2 Supported", Mirror::AspmL12},
  }};
  for (const auto& [name, mirror] : kMirrors) {
    if (itemName.find(name) != std::string_view::npos) return mirror;
  }
  return Mirror::None;
}

}  // namespace

std::string LightSwitchTablePath(std::string_view configName) {
  // No separator is added after AppDir, so it has to end with one.
  return AppDir + "Config/" + std::string(configName) + "_LightSwitch.csv";
}

// An unreadable file, an empty one and a wrong prefix all give false alike; LoadLightSwitchCSV
// tests for the file's existence beforehand to tell that case separately.
bool CheckLightSwitchCSVVersion(const std::string& path) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) return false;
  const std::vector<std::string_view> lines = platform::SplitLines(*text);
  return !lines.empty() && lines.front().starts_with(kVersionPrefix);
}

// Only the number of fields counts, not the leading "1": "1,A,2,3," has four fields and is taken
// as a group line, as is an empty line with its single field.
bool IsLightSwitchGroupLine(std::string_view line) { return SplitLightSwitchFields(line).size() < kGroupLineFields; }

// On false the text is left untouched, so the caller keeps the value it read from the file.
bool GetPcieItemText(std::string_view itemName, std::string& text) {
  const _TestProcedureStruct& p = MPParameter;
  uint32_t value = 0;
  switch (MirrorOf(itemName)) {
    case Mirror::None:
      return false;
    case Mirror::LinkSpeed:
      // The stored index counts from 0 and the item's value from 1: index 2 gives "3h".
      value = static_cast<uint32_t>(p.PCIeSpeedIndex + 1);
      break;
    case Mirror::LinkWidth:
      // The index is the power of two of the width: 0 gives "1h" and 4 gives "10h". The range test
      // keeps the shift count valid; an index outside 0 to 7 gives "0h".
      value = p.PCIeLaneIndex >= 0 && p.PCIeLaneIndex < 8 ? 1u << p.PCIeLaneIndex : 0;
      break;
    case Mirror::OutputUart:
      value = p.EnOutputUART;
      break;
    case Mirror::ThermalThrottle:
      value = p.EnThermalThrottle;
      break;
    case Mirror::AspmSupport:
      value = static_cast<uint32_t>(p.ASPMSupport);
      break;
    case Mirror::AspmL11:
      value = p.ASPM_L1_1;
      break;
    case Mirror::AspmL12:
      value = p.ASPM_L1_2;
      break;
  }
  text = platform::Format("%xh", value);
  return true;
}

void SetPcieItemFromList(const __LIGHT_SWITCH_ITEM& item) {
  const Mirror mirror = MirrorOf(item.ItemName);
  if (mirror == Mirror::None) return;
  const int option = item.ShownOption;
  // The remembered position decides, not the shown text, and it must lie within the item's option
  // count before it is used as an index.
  if (option < 0 || option >= item.OptionTotal()) return;
  // The value part is read as hexadecimal whatever the item's format says, so "10/x" gives 16. A
  // text that is no number gives 0.
  const uint32_t value =
      static_cast<uint32_t>(ReadLightSwitchNumber(TextBeforeSlash(item.Option(option)), true).value_or(0));
  _TestProcedureStruct& p = MPParameter;
  switch (mirror) {
    case Mirror::None:
      break;
    case Mirror::LinkSpeed:
      // Storing the position agrees with GetPcieItemText only while the table lists its options in
      // index order: index 2 is shown as "3h", so the option with value 3h must stand third. The
      // link width and power-management items rely on their option order in the same way.
      p.PCIeSpeedIndex = option;
      break;
    case Mirror::LinkWidth:
      p.PCIeLaneIndex = option;
      break;
    case Mirror::OutputUart:
      p.EnOutputUART = value;
      break;
    case Mirror::ThermalThrottle:
      p.EnThermalThrottle = value;
      break;
    case Mirror::AspmSupport:
      p.ASPMSupport = option;
      break;
    case Mirror::AspmL11:
      p.ASPM_L1_1 = value;
      break;
    case Mirror::AspmL12:
      p.ASPM_L1_2 = value;
      break;
  }
}
