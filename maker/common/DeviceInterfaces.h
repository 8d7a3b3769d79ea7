#pragma once
// The present device interfaces as the configuration manager lists them (disks, hubs), each
// with its device and path; the disk number a path opens, and a text property of a device.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DeviceSetup.h"

namespace maker {

struct DeviceInterface {
  platform::DevInst device = 0;
  std::string path;
};

// Each present device of an interface class with its interface's path.
std::vector<DeviceInterface> PresentInterfaces(const char* interfaceClass);
// The number of the disk a path opens; -1 when it does not answer.
int64_t DiskNumberOf(const std::string& path);
// A text property of a device; empty when it cannot be read.
std::string TextProperty(platform::DevInst device, platform::DeviceProperty property);

}  // namespace maker
