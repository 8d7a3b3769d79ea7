/*
 * Looks up devices through the setup and configuration manager calls and disks through a storage
 * request, and turns each failure into a missing entry, -1 or an empty text instead of an error.
 */
#include "maker/common/DeviceInterfaces.h"

#include "platform/DeviceIo.h"
#include "platform/StorageIoControl.h"

namespace maker {

using namespace platform;

std::vector<DeviceInterface> PresentInterfaces(const char* interfaceClass) {
  std::vector<DeviceInterface> found;
  const DeviceInfoSet set = DeviceInfoSet::GetClassDevs(interfaceClass, "", DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  DeviceInterfaceData data;
  for (uint32_t index = 0; set.EnumDeviceInterfaces(interfaceClass, index, data); ++index) {
    char path[1024] = {};
    // An interface whose path cannot be read is left out, and the walk goes on to the next index.
    if (set.GetDeviceInterfaceDetail(data, path, nullptr)) found.push_back({data.devInst, path});
  }
  return found;
}

int64_t DiskNumberOf(const std::string& path) {
  DeviceHandle disk = DeviceHandle::Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  StorageDeviceNumber number{};
  uint32_t returned = 0;
  // An answer shorter than the structure counts as none, since its number might not be filled in.
  if (!disk.IsValid() ||
      !disk.IoControl(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned) ||
      returned < sizeof number) {
    return -1;
  }
  return number.DeviceNumber;
}

std::string TextProperty(DevInst device, DeviceProperty property) {
  char text[512] = {};
  // The call is offered one byte less than the zeroed buffer, so the text ends in a null even when
  // it fills the space.
  uint32_t length = sizeof text - 1;
  if (CmGetDevNodeRegistryProperty(device, property, nullptr, text, &length, 0) != CR_SUCCESS) return {};
  return text;
}

}  // namespace maker
