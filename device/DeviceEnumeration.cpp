/*
 * Answers the drive scan's questions about a disk by two routes. The disk number comes from
 * opening the device interface and asking the storage driver; the PCI and USB places come from the
 * parent node's text properties, which are then parsed. Failures show in the result: -1,
 * kNoLocationCode, or outputs left untouched.
 */
#include "device/DeviceEnumeration.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/DeviceIo.h"
#include "platform/FixedText.h"
#include "platform/StorageIoControl.h"

namespace {

// The interface detail data is a 4-byte size, then the device path: at most 1,024 bytes.
constexpr uint32_t kInterfaceDetailBytes = 1024;
constexpr uint32_t kInterfacePathBytes = kInterfaceDetailBytes - sizeof(uint32_t);
constexpr uint32_t kPropertyBufferBytes = 512;

// A text property of the configuration manager into a 512-byte buffer; false when unreadable.
bool ReadDevNodeText(platform::DevInst device, platform::DeviceProperty property, char (&text)[kPropertyBufferBytes]) {
  std::memset(text, 0, sizeof text);
  uint32_t length = sizeof text - 1;  // the last byte stays a terminator
  return platform::CmGetDevNodeRegistryProperty(device, property, nullptr, text, &length, 0) == platform::CR_SUCCESS;
}

// Up to four characters of a text (fewer when it ends before).
std::string_view FourCharacters(const char* text) { return std::string_view(text, strnlen(text, 4)); }

// The number in up to four characters of a text.
uint32_t FourDigitNumber(const char* text) {
  // The fifth byte keeps the copy terminated for atoi, which stops at the first non-digit:
  // "0003.Hub" gives 3, and a text without leading digits gives 0.
  char digits[5] = {};
  platform::CopyToField(digits, FourCharacters(text));
  return static_cast<uint32_t>(std::atoi(digits));
}

}  // namespace

bool EnablePrivilege(std::string_view privilegeName) { return platform::EnableProcessPrivilege(privilegeName); }

int GetInterfaceDiskNumber(const platform::DeviceInfoSet& set, uint32_t index) {
  platform::DeviceInterfaceData interface;
  if (!set.EnumDeviceInterfaces(platform::GUID_DEVINTERFACE_DISK, index, interface)) return -1;
  uint32_t required = 0;
  // The first call has no buffer and serves only to learn the needed length, so its result is not
  // looked at; a length still 0 or above 1,020 bytes ends the look-up before the path is fetched.
  set.GetDeviceInterfaceDetail(interface, {}, &required);
  if (required == 0 || required > kInterfacePathBytes) return -1;
  char path[kInterfacePathBytes];
  if (!set.GetDeviceInterfaceDetail(interface, path, nullptr)) return -1;
  platform::DeviceHandle disk =
      platform::DeviceHandle::Open(path, platform::GENERIC_READ, platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE);
  if (!disk.IsValid()) return -1;
  platform::StorageDeviceNumber number{};
  uint32_t returned = 0;
  if (!disk.IoControl(platform::IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned) ||
      returned < sizeof number) {
    return -1;
  }
  return static_cast<int>(number.DeviceNumber);
}

void GetParentLocationCode(const platform::DeviceInfoData& device, uint32_t* code) {
  *code = kNoLocationCode;
  platform::DevInst parent = 0;
  if (platform::CmGetParent(&parent, device.devInst, 0) != platform::CR_SUCCESS) return;
  char description[kPropertyBufferBytes];
  char location[kPropertyBufferBytes];
  // The description only has to be readable; its text is not used. Every early return leaves the
  // kNoLocationCode set at the start, a value ParseLocationCode cannot produce because its result
  // fits in 24 bits.
  if (!ReadDevNodeText(parent, platform::DeviceProperty::DeviceDesc, description) ||
      !ReadDevNodeText(parent, platform::DeviceProperty::LocationInformation, location)) {
    return;
  }
  *code = ParseLocationCode(location);
}

uint32_t ParseLocationCode(const char* locationText) {
  if (std::strncmp(locationText, "PCI", 3) != 0) return 0;
  uint32_t numbers[2] = {};
  uint32_t function = 0;
  int run = 0;
  for (const char* p = locationText + 3; *p && run < 3; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
    if (run == 2) {
      // The function number is one digit from 0 to 7; 8 and 9 count as 0.
      function = static_cast<uint32_t>(*p - '0');
      if (function > 7) function = 0;
    } else {
      for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) numbers[run] = numbers[run] * 10 + (*p - '0');
      // Steps back onto the last digit, because the outer loop advances again; without this it
      // would step past the terminator when the text ends in a number.
      --p;
    }
    ++run;
  }
  // Bus 5, device 28, function 2 gives 050000h, E0h and 2, together 0500E2h. The masks keep eight
  // bits of bus and five of device, so larger numbers cannot spill into a neighbouring field.
  return (numbers[0] & 0xFF) << 16 | (numbers[1] << 3 & 0xF8) | (function & 7);
}

void GetUsbParentIds(const platform::DeviceInfoData& device, char (&vid)[8], char (&pid)[8], uint32_t* port,
                     uint32_t* hub) {
  vid[0] = '\0';
  pid[0] = '\0';
  platform::DevInst parent = 0;
  if (platform::CmGetParent(&parent, device.devInst, 0) != platform::CR_SUCCESS) return;
  char text[kPropertyBufferBytes];
  // The prefix is 8 characters long, so "USB\VID_1234&PID_5678" gives "1234" and "5678". The
  // search for "PID_" ends at the first NUL and so stays within the first hardware id.
  if (ReadDevNodeText(parent, platform::DeviceProperty::HardwareId, text) && std::strncmp(text, "USB\\VID_", 8) == 0) {
    platform::CopyToField(vid, FourCharacters(text + 8));
    if (const char* found = std::strstr(text, "PID_")) platform::CopyToField(pid, FourCharacters(found + 4));
  }
  if (ReadDevNodeText(parent, platform::DeviceProperty::LocationInformation, text) &&
      std::strncmp(text, "Port_#", 6) == 0) {
    *port = FourDigitNumber(text + 6);
    if (const char* found = std::strstr(text, "Hub_#")) *hub = FourDigitNumber(found + 5);
  }
}
