// The device tree's property reads against a backend whose one device has an empty property.

#include "platform/DeviceSetup.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/DeviceIo.h"

namespace {

// A tree of one device that answers every search whatever the query asks, so the test can
// enumerate with empty class arguments.
class OneDeviceTree : public platform::DeviceTreeBackend {
 public:
  bool FindDevices(const platform::DeviceQuery&, std::vector<platform::DevInst>& devices) override {
    devices = {kDevice};
    return true;
  }
  std::string InterfacePath(platform::DevInst, std::string_view) override { return ""; }
  std::string InstanceId(platform::DevInst device) override { return device == kDevice ? "ROOT\\EMPTY\\0" : ""; }
  std::optional<platform::PropertyValue> Property(platform::DevInst, platform::DeviceProperty) override {
    return platform::PropertyValue{platform::REG_SZ, {}};  // present, without a byte
  }
  platform::DevInst Parent(platform::DevInst) override { return 0; }
  platform::DevInst Root() override { return kDevice; }
  bool Reenumerate(platform::DevInst) override { return true; }

  // Not 0, which Parent returns, so the device cannot be mistaken for its own parent.
  static constexpr platform::DevInst kDevice = 1;
};

// Only the device tree has content; channels, drives and version are empty answers. The tree is a
// member, so the pointer handed out lasts as long as the backend.
class OneDeviceBackend : public platform::DeviceBackend {
 public:
  std::unique_ptr<platform::DeviceChannel> Open(std::string_view, uint32_t, uint32_t) override { return nullptr; }
  uint32_t LogicalDrives() override { return 0; }
  platform::OsVersion QueryOsVersion() override { return {}; }
  platform::DeviceTreeBackend* DeviceTree() override { return &tree_; }

 private:
  OneDeviceTree tree_;
};

TEST(DeviceSetupTest, AnEmptyPropertyIsReadAsNoBytes) {
  platform::InstallDeviceBackend(std::make_shared<OneDeviceBackend>());
  platform::DeviceInfoSet set = platform::DeviceInfoSet::GetClassDevs("", "", platform::DIGCF_ALLCLASSES);
  platform::DeviceInfoData device;
  ASSERT_TRUE(set.EnumDeviceInfo(0, device));
  // Starts at 99 so that a call that succeeds without writing the size is caught by the check for
  // 0.
  uint32_t required = 99;
  EXPECT_TRUE(set.GetDeviceRegistryProperty(device, platform::DeviceProperty::DeviceDesc, nullptr, {}, &required));
  EXPECT_EQ(required, 0u);

  // Goes in as 0 although the buffer has four bytes: an empty property needs no room, so the read
  // must still succeed.
  uint32_t length = 0;
  char buffer[4] = {};
  EXPECT_EQ(platform::CmGetDevNodeRegistryProperty(OneDeviceTree::kDevice, platform::DeviceProperty::DeviceDesc,
                                                   nullptr, buffer, &length, 0),
            platform::CR_SUCCESS);
  EXPECT_EQ(length, 0u);
  // Takes the backend out again so that later tests in this process do not find it.
  platform::InstallDeviceBackend(nullptr);
}

}  // namespace
