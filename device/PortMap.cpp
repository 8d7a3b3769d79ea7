/*
 * Holds the port table and masks, and works out where a drive sits.
 */
#include "device/PortMap.h"

#include <cstring>
#include <string_view>

#include "device/TextHelpers.h"

PortMapEntry PortMap[kUiPortCount];
uint32_t SelectedPortMask = 0;
uint32_t CurrentPortMask = 0;
uint32_t ScannedPortMask = 0;
uint32_t RunningPortMask = 0;

uint32_t PlaceOf(const PortMapEntry& entry) {
  // strnlen stays inside a field without a terminator; empty text falls back to DeviceId.
  const size_t length = strnlen(entry.LocationText, kLocationTextLength);
  return length != 0 ? ParseHexString(std::string_view(entry.LocationText, length)) : entry.DeviceId;
}
