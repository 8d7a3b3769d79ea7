#pragma once
// The light-switch table of a configuration: Config/<name>_LightSwitch.csv beside the
// configuration, the firmware option block described item by item. Between a load and a save
// the table lives in the light-switch page's list ListView_LightSwitch, one row per line (rows
// as config/LightSwitchItem.h gives them); the reader and writer are the page's
// (config/LightSwitchPage.h). Main thread only.
//
// The file: lines ending in CR LF, fields separated by commas, each field written with a comma
// after it, no quoting (no field holds a comma). An empty field keeps its place.
//   version line  QVX-<version>,,,
//   group line    <table name>,<second field>,<base offset>h,            (fewer than five fields)
//   item line     1,<name>,<value>,<format>,<offset>h,<bit position>,<bit count>,<UI type>,
//                 <option count>,<option>,...,
//   CRC line      CRC,<CRC-16 of the bytes before it>h,<CRC-16 of the option block>h,
// Lines after the CRC line are not read. The block CRC is the built option block's (0000 when
// the table was saved from the page); neither number is checked when reading.
//
// The PCIe mirror: seven items whose names contain "Maximum Link Speed", "Maximum Link Width",
// "OutputUART", "Thermal throttle", "Active State Power Management Support",
// "ASPM PM L1.1 Supported" or "ASPM PM L1.2 Supported" (the first that occurs decides) show the
// configuration's field instead of their value while [OPTION] ShowMostUsedCID is set, and store
// their chosen option back into MPParameter whenever the table is saved.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct __LIGHT_SWITCH_ITEM;

// AppDir, "Config/", the configuration name and "_LightSwitch.csv".
std::string LightSwitchTablePath(std::string_view configName);

// The fields of a line in order, empty ones included; the comma that ends the last field
// starts no further one.
std::vector<std::string> SplitLightSwitchFields(std::string_view line);

// True when the file opens and its first field begins with "QVX-".
bool CheckLightSwitchCSVVersion(const std::string& path);
// A line of fewer than five fields.
bool IsLightSwitchGroupLine(std::string_view line);

// The configuration field of a mirror item as "%xh" text; false for any other item name.
bool GetPcieItemText(std::string_view itemName, std::string& text);
// Stores the option the row shows into the configuration field of a mirror item: the option's
// position for the link speed, link width and power-management support, its value part read as
// hexadecimal for the others. A row that shows no option (its value as read) changes nothing.
void SetPcieItemFromList(const __LIGHT_SWITCH_ITEM& item);
