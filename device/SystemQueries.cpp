/*
 * Answers questions about the present hardware and the system through the platform's device-setup
 * calls. The two counting functions each build a device set with their own filters, then hand it
 * to one shared loop with a text property and a test. The controller wait repeats one of those
 * counts at a fixed interval, with a fresh set each time so that departures show.
 */
#include "device/SystemQueries.h"

#include <cstring>

#include "device/CommonServices.h"
#include "platform/DeviceIo.h"
#include "platform/DeviceSetup.h"

namespace {

constexpr uint32_t kPropertyBufferBytes = 512;
constexpr int kControllerPollMs = 20;

// Counts the devices of a set whose text property passes the test.
template <typename Test>
int CountDevices(const platform::DeviceInfoSet& set, platform::DeviceProperty property, Test test) {
  if (!set.IsValid()) return 0;
  int count = 0;
  platform::DeviceInfoData device;
  for (uint32_t index = 0; set.EnumDeviceInfo(index, device); ++index) {
    uint8_t text[kPropertyBufferBytes] = {};
    // The span leaves out the last byte of the zeroed buffer, so the text stays NUL-terminated for
    // the string functions in the tests.
    if (set.GetDeviceRegistryProperty(device, property, nullptr, std::span(text, sizeof text - 1), nullptr) &&
        test(reinterpret_cast<const char*>(text))) {
      ++count;
    }
  }
  return count;
}

}  // namespace

int CountNvmeDisks() {
  auto set = platform::DeviceInfoSet::GetClassDevs(platform::GUID_DEVINTERFACE_DISK, "",
                                                   platform::DIGCF_PRESENT | platform::DIGCF_DEVICEINTERFACE);
  return CountDevices(set, platform::DeviceProperty::FriendlyName,
                      [](const char* name) { return std::strncmp(name, "NVMe ", 5) == 0; });
}

int CountNvmExpressControllers() {
  auto set = platform::DeviceInfoSet::GetClassDevs("", "PCI", platform::DIGCF_PRESENT | platform::DIGCF_ALLCLASSES);
  return CountDevices(set, platform::DeviceProperty::DeviceDesc,
                      [](const char* description) { return std::strstr(description, "NVM Express") != nullptr; });
}

bool WaitNvmeControllerCount(int maxCount, int timeoutMs) {
  // Rounds up to whole polls: 50 ms gives 2 + 1 = 3 polls.
  int polls = timeoutMs > 0 ? timeoutMs / kControllerPollMs + (timeoutMs % kControllerPollMs ? 1 : 0) : 0;
  for (int poll = 0; poll < polls; ++poll) {
    if (CountNvmExpressControllers() <= maxCount) return true;
    Delay(kControllerPollMs);
  }
  return false;
}

bool IsWindows10() { return platform::GetOsVersion().majorVersion == 10; }

bool RescanDevices() {
  platform::DevInst root = 0;
  // The second call needs the root found by the first, so a failed lookup ends without
  // re-enumeration.
  return platform::CmLocateDevNode(&root, nullptr, platform::CM_LOCATE_DEVNODE_NORMAL) == platform::CR_SUCCESS &&
         platform::CmReenumerateDevNode(root, 0) == platform::CR_SUCCESS;
}
