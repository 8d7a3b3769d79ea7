/*
 * Answers device-tree questions from the installed backend in two styles. A DeviceInfoSet fixes
 * its list of device numbers when it is made and keeps that backend, but asks the tree afresh for
 * each path, id or property; its methods return false with the last error set. The Cm functions
 * hold no state: each looks up the backend installed at that moment and returns a CR_ code. Both
 * copy results into caller buffers and report the size needed when these are too small.
 */
#include "platform/DeviceSetup.h"

#include <cstring>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// The tree of the installed backend, kept alive by `holder`; null when there is none.
DeviceTreeBackend* InstalledTree(std::shared_ptr<DeviceBackend>& holder) {
  // The tree is a bare pointer into the backend, so `holder` must outlive each use of the result.
  holder = InstalledDeviceBackend();
  return holder ? holder->DeviceTree() : nullptr;
}

// Copies a text and its NUL into the caller's buffer when it fits.
bool CopyText(const std::string& text, std::span<char> out, uint32_t* required) {
  auto size = static_cast<uint32_t>(text.size() + 1);
  // Set before the size check, so a caller can pass an empty span first to learn the size: "PCI"
  // needs 4 bytes with its NUL.
  if (required) *required = size;
  if (out.size() < size) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out.data(), text.c_str(), size);
  return true;
}

}  // namespace

DeviceInfoSet DeviceInfoSet::GetClassDevs(std::string_view interfaceClass, std::string_view enumerator,
                                          uint32_t flags) {
  DeviceInfoSet set;
  DeviceTreeBackend* tree = InstalledTree(set.backend_);
  set.tree_ = tree;
  if (tree) {
    DeviceQuery query{std::string(interfaceClass), std::string(enumerator), flags};
    // Returning a fresh set drops devices already gathered and the share of the backend; the last
    // error stays as FindDevices left it.
    if (!tree->FindDevices(query, set.devices_)) return DeviceInfoSet();
  }
  // Also reached without a tree: enumeration then ends at once with ERROR_NO_MORE_ITEMS, while the
  // detail calls, which need the tree, fail with ERROR_INVALID_HANDLE.
  set.valid_ = true;
  return set;
}

bool DeviceInfoSet::EnumDeviceInfo(uint32_t index, DeviceInfoData& data) const {
  if (!valid_) return FailWith(ERROR_INVALID_HANDLE);
  if (index >= devices_.size()) return FailWith(ERROR_NO_MORE_ITEMS);
  data.devInst = devices_[index];
  return true;
}

bool DeviceInfoSet::EnumDeviceInterfaces(std::string_view interfaceClass, uint32_t index,
                                         DeviceInterfaceData& data) const {
  if (!valid_) return FailWith(ERROR_INVALID_HANDLE);
  if (index >= devices_.size()) return FailWith(ERROR_NO_MORE_ITEMS);
  // The index counts devices, not interfaces. A device that lacks this class gives the same error
  // as the end of the list, so a loop that stops there misses the devices after it; pass the class
  // the set was made with. tree_ needs no check, since only a tree can have filled devices_.
  if (tree_->InterfacePath(devices_[index], interfaceClass).empty()) return FailWith(ERROR_NO_MORE_ITEMS);
  data.devInst = devices_[index];
  data.interfaceClass = std::string(interfaceClass);
  return true;
}

bool DeviceInfoSet::GetDeviceInterfaceDetail(const DeviceInterfaceData& data, std::span<char> path,
                                             uint32_t* required) const {
  if (!valid_ || !tree_) return FailWith(ERROR_INVALID_HANDLE);
  std::string text = tree_->InterfacePath(data.devInst, data.interfaceClass);
  // The path is looked up now, so a device or interface that the tree no longer knows ends here.
  if (text.empty()) return FailWith(ERROR_INVALID_PARAMETER);
  return CopyText(text, path, required);
}

bool DeviceInfoSet::GetDeviceInstanceId(const DeviceInfoData& data, std::span<char> id, uint32_t* required) const {
  if (!valid_ || !tree_) return FailWith(ERROR_INVALID_HANDLE);
  std::string text = tree_->InstanceId(data.devInst);
  if (text.empty()) return FailWith(ERROR_INVALID_PARAMETER);
  return CopyText(text, id, required);
}

bool DeviceInfoSet::GetDeviceRegistryProperty(const DeviceInfoData& data, DeviceProperty property, uint32_t* type,
                                              std::span<uint8_t> buffer, uint32_t* required) const {
  if (!valid_ || !tree_) return FailWith(ERROR_INVALID_HANDLE);
  std::optional<PropertyValue> value = tree_->Property(data.devInst, property);
  if (!value) return FailWith(ERROR_INVALID_DATA);
  auto size = static_cast<uint32_t>(value->bytes.size());
  // Type and size are given even when the copy then fails: a REG_DWORD asked for with an empty
  // buffer reports 4 bytes and ERROR_INSUFFICIENT_BUFFER.
  if (type) *type = value->type;
  if (required) *required = size;
  if (buffer.size() < size) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  if (size > 0) std::memcpy(buffer.data(), value->bytes.data(), size);  // an empty value has no bytes to copy
  return true;
}

uint32_t CmGetParent(DevInst* parent, DevInst device, uint32_t) {
  if (!parent) return CR_INVALID_POINTER;
  std::shared_ptr<DeviceBackend> holder;
  DeviceTreeBackend* tree = InstalledTree(holder);
  // An empty instance id marks an unknown device. Testing it first keeps that case apart from a
  // known device without a parent, for which Parent also gives 0.
  if (!tree || tree->InstanceId(device).empty()) return CR_INVALID_DEVNODE;
  *parent = tree->Parent(device);
  return *parent ? CR_SUCCESS : CR_NO_SUCH_DEVNODE;
}

uint32_t CmGetDevNodeRegistryProperty(DevInst device, DeviceProperty property, uint32_t* type, void* buffer,
                                      uint32_t* length, uint32_t) {
  if (!length) return CR_INVALID_POINTER;
  std::shared_ptr<DeviceBackend> holder;
  DeviceTreeBackend* tree = InstalledTree(holder);
  if (!tree || tree->InstanceId(device).empty()) return CR_INVALID_DEVNODE;
  std::optional<PropertyValue> value = tree->Property(device, property);
  if (!value) return CR_NO_SUCH_VALUE;
  auto size = static_cast<uint32_t>(value->bytes.size());
  if (type) *type = value->type;
  // Must be worked out before `length` is overwritten. With room for 10 bytes and a value of 24,
  // `length` becomes 24 and the result is CR_BUFFER_SMALL. A null buffer gives that code even for
  // an empty value.
  bool fits = buffer && *length >= size;
  *length = size;
  if (!fits) return CR_BUFFER_SMALL;
  if (size > 0) std::memcpy(buffer, value->bytes.data(), size);
  return CR_SUCCESS;
}

uint32_t CmLocateDevNode(DevInst* device, const char* instanceId, uint32_t) {
  if (!device) return CR_INVALID_POINTER;
  std::shared_ptr<DeviceBackend> holder;
  DeviceTreeBackend* tree = InstalledTree(holder);
  if (!tree) return CR_NO_SUCH_DEVNODE;
  if (!instanceId || !*instanceId) {
    *device = tree->Root();
    return *device ? CR_SUCCESS : CR_NO_SUCH_DEVNODE;
  }
  std::vector<DevInst> devices;
  // The tree has no lookup by id, so all present devices are listed and compared one by one. When
  // none matches, `device` is left as it was.
  if (tree->FindDevices(DeviceQuery{"", "", DIGCF_PRESENT | DIGCF_ALLCLASSES}, devices)) {
    for (DevInst candidate : devices) {
      if (EqualsIgnoreCase(tree->InstanceId(candidate), instanceId)) {
        *device = candidate;
        return CR_SUCCESS;
      }
    }
  }
  return CR_NO_SUCH_DEVNODE;
}

uint32_t CmReenumerateDevNode(DevInst device, uint32_t) {
  std::shared_ptr<DeviceBackend> holder;
  DeviceTreeBackend* tree = InstalledTree(holder);
  // A missing backend or tree gives the same code as an unknown node.
  if (!tree || !tree->Reenumerate(device)) return CR_INVALID_DEVNODE;
  return CR_SUCCESS;
}

}  // namespace platform
