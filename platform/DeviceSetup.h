#pragma once
// The workstation's device tree as the device-installation interfaces and the configuration
// manager show it: sets of present devices (of a device-interface class or of an enumerator),
// their interfaces' device paths, instance ids and registry properties, each device's parent,
// the root, and re-enumeration from a node. The tree belongs to the installed device backend
// (DeviceIo.h); without one, or when the backend has no tree, every set is empty.
//
// Properties come back as the registry holds them: REG_SZ texts and REG_MULTI_SZ lists as
// NUL-terminated 8-bit texts, REG_DWORD numbers as four little-endian bytes. Callers pass their
// own buffers; a buffer that is too small fails with the size that would be needed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DeviceBackend;

// A device node of the configuration manager; 0 is none.
using DevInst = uint32_t;

// The interface class of disks: its present members are the disks of the workstation.
inline constexpr char GUID_DEVINTERFACE_DISK[] = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
// The interface class of USB hubs (the root hubs of the host controllers among them); a hub's
// interface path opens the hub for its USB requests.
inline constexpr char GUID_DEVINTERFACE_USB_HUB[] = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

// Flags of a device-information set.
inline constexpr uint32_t DIGCF_PRESENT = 0x00000002;
inline constexpr uint32_t DIGCF_ALLCLASSES = 0x00000004;
inline constexpr uint32_t DIGCF_DEVICEINTERFACE = 0x00000010;

// The registry properties the station reads; the setup and configuration-manager calls take
// the same names.
enum class DeviceProperty { DeviceDesc, HardwareId, FriendlyName, LocationInformation, Address };

inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Results of the configuration-manager calls.
inline constexpr uint32_t CR_SUCCESS = 0x00;
inline constexpr uint32_t CR_INVALID_POINTER = 0x03;
inline constexpr uint32_t CR_INVALID_DEVNODE = 0x05;
inline constexpr uint32_t CR_NO_SUCH_DEVNODE = 0x0D;
inline constexpr uint32_t CR_BUFFER_SMALL = 0x1A;
inline constexpr uint32_t CR_NO_SUCH_VALUE = 0x25;

struct PropertyValue {
  uint32_t type = REG_SZ;
  std::vector<uint8_t> bytes;  // texts include their terminating NUL (two at the end of a list)
};

// A query for a device-information set.
struct DeviceQuery {
  std::string interfaceClass;  // with DIGCF_DEVICEINTERFACE: the devices that expose it
  std::string enumerator;      // otherwise: the devices of that enumerator ("PCI"); empty: all
  uint32_t flags = 0;
};

// What a backend offers of its device tree.
class DeviceTreeBackend {
 public:
  virtual ~DeviceTreeBackend() = default;
  // The devices the query finds, in the system's order; false when the query cannot be
  // answered (the last error is set).
  virtual bool FindDevices(const DeviceQuery& query, std::vector<DevInst>& devices) = 0;
  // The device path of the device's interface of that class; empty when it has none.
  virtual std::string InterfacePath(DevInst device, std::string_view interfaceClass) = 0;
  // Empty when there is no such device.
  virtual std::string InstanceId(DevInst device) = 0;
  virtual std::optional<PropertyValue> Property(DevInst device, DeviceProperty property) = 0;
  // 0 when the device has no parent or does not exist.
  virtual DevInst Parent(DevInst device) = 0;
  virtual DevInst Root() = 0;
  // Has the system look for devices that came or went below the node; false when the node is
  // unknown.
  virtual bool Reenumerate(DevInst device) = 0;
};

struct DeviceInfoData {
  DevInst devInst = 0;
};
struct DeviceInterfaceData {
  DevInst devInst = 0;
  std::string interfaceClass;
};

// A device-information set: the devices a query found when the set was made.
class DeviceInfoSet {
 public:
  DeviceInfoSet() = default;
  // Present devices of an interface class (flags with DIGCF_DEVICEINTERFACE) or of an
  // enumerator (DIGCF_ALLCLASSES). An invalid set with the last error set when the query
  // cannot be answered; a valid, empty one when the backend has no tree.
  static DeviceInfoSet GetClassDevs(std::string_view interfaceClass, std::string_view enumerator, uint32_t flags);

  bool IsValid() const { return valid_; }
  // The device of that index; false with ERROR_NO_MORE_ITEMS past the last one.
  bool EnumDeviceInfo(uint32_t index, DeviceInfoData& data) const;
  // The interface of that class of the device of that index; ERROR_NO_MORE_ITEMS past the
  // last device.
  bool EnumDeviceInterfaces(std::string_view interfaceClass, uint32_t index, DeviceInterfaceData& data) const;
  // The interface's device path into `path` with its NUL; `required` (may be null) receives the
  // bytes needed. ERROR_INSUFFICIENT_BUFFER when the path does not fit.
  bool GetDeviceInterfaceDetail(const DeviceInterfaceData& data, std::span<char> path, uint32_t* required) const;
  bool GetDeviceInstanceId(const DeviceInfoData& data, std::span<char> id, uint32_t* required) const;
  // ERROR_INVALID_DATA when the device has no such property, ERROR_INSUFFICIENT_BUFFER when it
  // does not fit.
  bool GetDeviceRegistryProperty(const DeviceInfoData& data, DeviceProperty property, uint32_t* type,
                                 std::span<uint8_t> buffer, uint32_t* required) const;

 private:
  std::shared_ptr<DeviceBackend> backend_;  // keeps the tree alive while the set exists
  DeviceTreeBackend* tree_ = nullptr;
  std::vector<DevInst> devices_;
  bool valid_ = false;
};

// The configuration manager; each call returns a CR_ code.
uint32_t CmGetParent(DevInst* parent, DevInst device, uint32_t flags);
// `length` holds the buffer's size and receives the bytes written or needed.
uint32_t CmGetDevNodeRegistryProperty(DevInst device, DeviceProperty property, uint32_t* type, void* buffer,
                                      uint32_t* length, uint32_t flags);
// With no id, the root of the tree.
inline constexpr uint32_t CM_LOCATE_DEVNODE_NORMAL = 0;
uint32_t CmLocateDevNode(DevInst* device, const char* instanceId, uint32_t flags);
uint32_t CmReenumerateDevNode(DevInst device, uint32_t flags);

}  // namespace platform
