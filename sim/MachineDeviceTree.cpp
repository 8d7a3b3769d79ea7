// The device tree of the simulated machine and the USB topology it shows: the root, the PCI
// bus with the disks' controllers (the SATA controller, one NVMe controller per location, the
// USB host controllers), the root hubs, hubs and USB devices on their ports, and the disks
// below their controllers or USB devices, each disk with its disk interface. Presence follows
// the disks and their power: a disk that vanished takes its node along (and a controller whose
// disks all vanished), a powered disk comes back when the tree is re-enumerated.

#include <algorithm>
#include <cctype>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

using platform::DevInst;
using platform::Format;

namespace {

constexpr const char* kHubInterface = platform::GUID_DEVINTERFACE_USB_HUB;
// Ports of the root hub that EnsureDefaultUsbController makes when the bench places a device
// without having described HCD0.
constexpr uint32_t kImplicitRootPorts = 16;
constexpr uint32_t kUsbControllerDevice = 20;  // PCI device number of the USB host controllers
constexpr uint16_t kChipsetVendor = 0x1E00;
// ScheduledChange has one disk field for both kinds of change, and ApplyDueScheduledChanges tells
// a re-enumeration from a power change by this value.
constexpr uint32_t kNoDisk = 0xFFFFFFFF;  // the disk of a scheduled re-enumeration

// The made-up part of an instance id that the system derives from a node's place.
uint32_t Hash(size_t index) { return 0x1A2B3C00u + static_cast<uint32_t>(index) * 0x10309u; }

// A text of an instance id: upper case, spaces as underscores.
std::string IdText(const std::string& text) {
  // Trailing padding goes first, or it would turn into underscores: "ab c  " gives "AB_C".
  std::string id = text;
  while (!id.empty() && id.back() == ' ') id.pop_back();
  for (char& c : id) c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

// Cuts trailing spaces and keeps leading ones; a text of nothing but spaces gives an empty one.
std::string Trimmed(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string PciLocationText(const PciLocation& location) {
  return Format("PCI bus %u, device %u, function %u", location.bus, location.device, location.function);
}

std::vector<std::string> PciHardwareIds(uint16_t vendor, uint16_t device) {
  return {Format("PCI\\VEN_%04X&DEV_%04X&SUBSYS_00000000&REV_01", vendor, device),
          Format("PCI\\VEN_%04X&DEV_%04X", vendor, device)};
}

std::vector<std::string> UsbHardwareIds(const UsbDeviceSettings& usb) {
  return {Format("USB\\VID_%04X&PID_%04X&REV_%04X", usb.vid, usb.pid, usb.bcdDevice),
          Format("USB\\VID_%04X&PID_%04X", usb.vid, usb.pid)};
}

bool IsNvmeKind(DiskKind kind) { return kind == DiskKind::NvmeInbox || kind == DiskKind::NvmeMiniport; }

// The value's bytes include the terminating zero, so an empty text is one byte long.
platform::PropertyValue TextValue(const std::string& text) {
  platform::PropertyValue value{platform::REG_SZ, std::vector<uint8_t>(text.begin(), text.end())};
  value.bytes.push_back(0);
  return value;
}

// The path of a disk interface: the instance id as the system spells it in a device path.
std::string DiskInterfacePath(const std::string& instanceId) {
  // For example "SCSI\DISK&VEN_A\5&1" becomes "\\?\scsi#disk&ven_a#5&1#" followed by the disk
  // interface GUID.
  std::string path = "\\\\?\\";
  for (char c : instanceId) path += c == '\\' ? '#' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path + "#" + platform::GUID_DEVINTERFACE_DISK;
}

}  // namespace

// Needs the hub's DevInst, so SetTreeDevInst has to come first. DevInsts count from 1 and the
// vector from 0, hence the subtraction.
void Machine::ExposeHubInterface(const UsbHubNode& hub) {
  TreeNode& node = tree_[hub.TreeDevInst() - 1];
  node.interfaceClass = platform::GUID_DEVINTERFACE_USB_HUB;
  node.interfacePath = hub.Name();
}

// The size after the push is the new node's one-based DevInst, which leaves 0 free to mean "no
// parent". The push may move the vector's storage, so references and pointers into tree_ must not
// be kept across this call; DevInsts stay valid because nodes are appended.
size_t Machine::AddTreeNode(TreeNode node) {
  tree_.push_back(std::move(node));
  return tree_.size();
}

// Null for 0 and for numbers past the end. The pointer holds until the next AddTreeNode.
TreeNode* Machine::Tree(DevInst device) {
  return device >= 1 && device <= tree_.size() ? &tree_[device - 1] : nullptr;
}

// A node is there when it is present itself and so is each ancestor up to the one whose parent is
// 0. A node with disks in controllerOf counts as present while at least one of them is; otherwise
// its callback decides, and a node without a callback counts as present.
bool Machine::TreeNodePresent(const TreeNode& node) const {
  bool own = node.controllerOf.empty()
                 ? !node.present || node.present()
                 : std::any_of(node.controllerOf.begin(), node.controllerOf.end(),
                               [](const DiskNode* disk) { return disk->Present(); });
  if (!own) return false;
  return node.parent == 0 || TreeNodePresent(tree_[node.parent - 1]);
}

// Scans the map rather than using find(), because the keys are case-sensitive while callers may
// write "hcd0". The caller holds the lock.
UsbHubNode* Machine::HubByName(const std::string& name) {
  for (auto& [key, hub] : hubs_) {
    if (platform::EqualsIgnoreCase(key, name)) return hub;
  }
  return nullptr;
}

bool Machine::HasUsbHub(std::string_view name) {
  std::lock_guard lock(mutex_);
  return HubByName(std::string(name)) != nullptr;
}

// The public methods take the mutex and the private helpers expect it held. Creation is split in
// two for this reason: EnsureDefaultUsbController creates a controller under the lock, and a
// std::mutex cannot be locked again by the same thread.
void Machine::AddUsbController(uint32_t number, uint32_t rootPorts) {
  std::lock_guard lock(mutex_);
  CreateUsbController(number, rootPorts);
}

// Adds a PCI controller node with a root hub node below it, then the two device nodes that answer
// for them. All checks come before the first change, so a refused controller leaves the machine as
// it was.
void Machine::CreateUsbController(uint32_t number, uint32_t rootPorts) {
  if (number > 9) throw BenchError(Format("USB host controller %u: only HCD0 to HCD9 exist", number));
  if (rootPorts < 1 || rootPorts > 255) throw BenchError(Format("USB host controller %u: bad port count", number));
  std::string key = Format("HCD%u", number);
  if (HubByName(key)) throw BenchError("USB host controller " + key + " is given twice");
  // The controller number serves as the PCI function: for HCD1, device 20 and function 1 give the
  // code 0xA1, which ends the instance id.
  PciLocation location{0, kUsbControllerDevice, number};
  TreeNode pci;
  pci.instanceId = Format("PCI\\VEN_%04X&DEV_0C10&SUBSYS_00000000&REV_01\\3&%08X&0&%02X", kChipsetVendor,
                          Hash(tree_.size()), location.Code() & 0xFF);
  // The parent is the fixed DevInst 2, so the tree's first two nodes must be in place, in that
  // order, before a controller is added.
  pci.parent = 2;
  pci.deviceDesc = "USB xHCI Compliant Host Controller";
  pci.hardwareIds = PciHardwareIds(kChipsetVendor, 0x0C10);
  pci.location = PciLocationText(location);
  DevInst controller = static_cast<DevInst>(AddTreeNode(pci));

  // Taken once, before the node is added, because the instance id and the hub's name below must
  // carry the same value and the tree grows in between. With three nodes in the tree it is
  // 0x1A2E451B.
  uint32_t hash = Hash(tree_.size());
  TreeNode root;
  root.instanceId = Format("USB\\ROOT_HUB30\\4&%08X&0&0", hash);
  root.parent = controller;
  root.deviceDesc = "USB Root Hub (USB 3.0)";
  root.hardwareIds = {Format("USB\\ROOT_HUB30&VID%04X&PID0C10&REV0001", kChipsetVendor), "USB\\ROOT_HUB30"};
  DevInst rootNode = static_cast<DevInst>(AddTreeNode(root));

  auto hub = std::make_unique<UsbHubNode>(Format("USB#ROOT_HUB30#4&%08X&0#%s", hash, kHubInterface), rootPorts,
                                          ++hubCount_);
  hub->SetTreeDevInst(rootNode);
  ExposeHubInterface(*hub);
  // hubs_ and the controller node refer to the hub without owning it. Moving the unique_ptr into
  // nodes_ leaves the hub object at its address, so both stay valid.
  hubs_[key] = hub.get();
  nodes_.push_back(std::make_unique<UsbControllerNode>(number, *hub));
  nodes_.push_back(std::move(hub));
}

void Machine::EnsureDefaultUsbController(const UsbPlace& at) {
  // A bench that describes HCD0 itself must do so before its first device without a place;
  // afterwards the name is taken and CreateUsbController throws.
  if (at.hub.empty() && !HubByName("HCD0")) CreateUsbController(0, kImplicitRootPorts);
}

DevInst Machine::AttachUsbDevice(const UsbPlace& at, std::unique_ptr<UsbDevice> device,
                                 const std::string& description) {
  EnsureDefaultUsbController(at);
  std::string hubName = at.hub.empty() ? "HCD0" : at.hub;
  UsbHubNode* hub = HubByName(hubName);
  if (!hub) throw BenchError("no USB hub " + hubName);
  // Without a hub name the place's port is ignored. With one, the port must be given, since the
  // default of 0 fails the range check below.
  uint32_t port = at.hub.empty() ? hub->FreePort() : at.port;
  if (port < 1 || port > hub->PortCount()) throw BenchError(Format("no free port %u on USB hub %s", port, hubName.c_str()));
  if (hub->At(port)) throw BenchError(Format("port %u of USB hub %s is taken twice", port, hubName.c_str()));
  // Counted up after the checks, so a refused place uses up no address.
  device->address = nextUsbAddress_++;
  hub->Attach(port, device.get());

  const UsbDeviceSettings& usb = device->settings;
  TreeNode node;
  // A device without a serial gets a made-up id from its tree index and port, so two identical
  // ones still differ. With the serial "S1", vendor 0x12AB and product 0x34 the id is
  // "USB\VID_12AB&PID_0034\S1".
  std::string unique = usb.serial.empty() ? Format("5&%08X&0&%u", Hash(tree_.size()), port) : usb.serial;
  node.instanceId = Format("USB\\VID_%04X&PID_%04X\\%s", usb.vid, usb.pid, unique.c_str());
  node.parent = hub->TreeDevInst();
  node.deviceDesc = description;
  node.hardwareIds = UsbHardwareIds(usb);
  node.location = Format("Port_#%04u.Hub_#%04u", port, hub->Number());
  node.address = port;
  // The callback needs a plain pointer, taken before the move below empties `device`. The object
  // itself stays where it is, owned by usbDevices_.
  const UsbDevice* placed = device.get();
  node.present = [placed] { return placed->Present(); };
  usbDevices_.push_back(std::move(device));
  return static_cast<DevInst>(AddTreeNode(node));
}

void Machine::AddUsbHub(const UsbHubSettings& settings) {
  std::lock_guard lock(mutex_);
  std::string key = Format("Hub%u", settings.number);
  if (HubByName(key)) throw BenchError("USB hub " + key + " is given twice");
  if (settings.ports < 1 || settings.ports > 255) throw BenchError("USB hub " + key + ": bad port count");
  // AttachUsbDevice would create the controller as well, but too late: this hub's number is chosen
  // before that call, and the implicit root hub would then take the same one. On a machine without
  // hubs, the root hub becomes number 1 here and this hub number 2.
  EnsureDefaultUsbController(settings.at);
  auto hub = std::make_unique<UsbHubNode>(
      Format("USB#VID_%04X&PID_%04X#6&%08X&0#%s", settings.device.vid, settings.device.pid, Hash(tree_.size()),
             kHubInterface),
      settings.ports, hubCount_ + 1);
  auto device = std::make_unique<UsbDevice>();
  device->settings = settings.device;
  device->hub = hub.get();
  // Throws for an unknown or taken place before it stores anything, so the hub can still be
  // dropped with this scope.
  hub->SetTreeDevInst(AttachUsbDevice(settings.at, std::move(device), "Generic USB Hub"));
  ExposeHubInterface(*hub);
  // Counted once the hub has its place, so a refused one leaves no gap in the numbering.
  ++hubCount_;
  // Registered last: a hub whose place names its own number is refused as unknown, and a hub must
  // be added before whatever hangs on it.
  hubs_[key] = hub.get();
  nodes_.push_back(std::move(hub));
}

void Machine::AddUsbDevice(const UsbPlace& at, const UsbDeviceSettings& settings) {
  std::lock_guard lock(mutex_);
  auto device = std::make_unique<UsbDevice>();
  device->settings = settings;
  AttachUsbDevice(at, std::move(device), "USB Input Device");
}

// Finds or creates the controller node for a disk. Disks of the same family at the same PCI
// location share one node, found by a key such as "ahci PCI bus 0, device 31, function 2"; its ids
// and description come from the disk that created it. A disk with a parentLocation gets a node of
// its own, which is neither looked up nor recorded for sharing.
DevInst Machine::PciParentOf(const DiskSettings& settings, DiskNode& disk) {
  bool nvme = IsNvmeKind(settings.kind);
  std::string kind = nvme ? "nvme" : "ahci";
  std::string key = kind + " " + PciLocationText(settings.pci);
  auto found = pciControllers_.find(key);
  if (!settings.parentLocation && found != pciControllers_.end()) {
    tree_[found->second - 1].controllerOf.push_back(&disk);
    return found->second;
  }
  uint16_t vendor = nvme ? settings.nvme.pciVendor : kChipsetVendor;
  uint16_t device = nvme ? settings.nvme.pciDevice : 0x0106;
  TreeNode node;
  // The last two digits are device and function without the bus: device 31, function 2 gives FA.
  node.instanceId = Format("PCI\\VEN_%04X&DEV_%04X&SUBSYS_00000000&REV_01\\4&%08X&0&%02X", vendor, device,
                           Hash(tree_.size()), settings.pci.Code() & 0xFF);
  node.parent = 2;
  node.deviceDesc = !nvme                                       ? "Standard SATA AHCI Controller"
                    : settings.kind == DiskKind::NvmeInbox ? "Standard NVM Express Controller"
                                                             : "QVX NVM Express Controller";
  node.hardwareIds = PciHardwareIds(vendor, device);
  node.location = PciLocationText(settings.pci);
  // Three cases: no parentLocation keeps the PCI text, "-" leaves the node without any location,
  // so that Property answers nothing, and another text replaces it.
  if (settings.parentLocation) {
    node.location = *settings.parentLocation == "-" ? std::nullopt : settings.parentLocation;
  }
  if (nvme) node.controllerOf.push_back(&disk);
  auto controller = static_cast<DevInst>(AddTreeNode(node));
  if (!settings.parentLocation) pciControllers_[key] = controller;
  return controller;
}

// Makes the parent first, a USB device or a PCI controller, and then the disk node below it. The
// parent's node is therefore already counted when the disk's instance id is hashed from the tree
// size.
void Machine::AddDiskToTree(const DiskSettings& settings, DiskNode& disk) {
  TreeNode node;
  node.deviceDesc = "Disk drive";
  std::string vendor = IdText(settings.vendor), product = IdText(settings.product);
  if (settings.busType == platform::BusTypeUsb) {
    auto device = std::make_unique<UsbDevice>();
    device->settings = settings.usb;
    device->disk = &disk;
    node.parent = AttachUsbDevice(settings.usbAt, std::move(device),
                                  settings.uas ? "USB Attached SCSI (UAS) Mass Storage Device"
                                               : "USB Mass Storage Device");
    // A UAS disk gets no address, so Property has none to give for it, unlike the mass-storage
    // disk below.
    if (settings.uas) {
      node.instanceId = Format("SCSI\\DISK&VEN_%s&PROD_%s\\8&%08X&0&000000", vendor.c_str(), product.c_str(),
                               Hash(tree_.size()));
      node.friendlyName = Trimmed(settings.vendor) + " " + Trimmed(settings.product) + " SCSI Disk Device";
    } else {
      std::string unique = settings.usb.serial.empty() ? Format("7&%08X&0", Hash(tree_.size())) : settings.usb.serial;
      node.instanceId = Format("USBSTOR\\DISK&VEN_%s&PROD_%s&REV_%s\\%s&0", vendor.c_str(), product.c_str(),
                               IdText(settings.revision).c_str(), unique.c_str());
      node.friendlyName = Trimmed(settings.vendor) + " " + Trimmed(settings.product) + " USB Device";
      // The mass-storage disk reports the port of its USB device as its address.
      node.address = tree_[node.parent - 1].address;
    }
  } else {
    node.parent = PciParentOf(settings, disk);
    // The controller stays in the tree, but there is no disk node and the disk receives no
    // interface path.
    if (settings.noDisk) return;
    // The tail is port, target and LUN in two hex digits each: port 1, target 0, LUN 2 gives
    // 010002.
    node.instanceId = Format("SCSI\\DISK&VEN_%s&PROD_%s\\5&%08X&0&%02X%02X%02X", vendor.c_str(), product.c_str(),
                             Hash(tree_.size()), settings.port & 0xFF, settings.target & 0xFF, settings.lun & 0xFF);
    node.friendlyName = IsNvmeKind(settings.kind) ? "NVMe " + Trimmed(settings.product) : Trimmed(settings.product);
  }
  node.interfaceClass = platform::GUID_DEVINTERFACE_DISK;
  // Built from the finished instance id, so it must follow the branches above. The disk gets the
  // same text, which keeps the path found through the tree equal to the one the disk knows.
  node.interfacePath = DiskInterfacePath(node.instanceId);
  disk.SetInterfacePath(node.interfacePath);
  const DiskNode* owner = &disk;
  node.present = [owner] { return owner->Present(); };
  AddTreeNode(node);
}

// Works in two modes: with DIGCF_DEVICEINTERFACE it picks nodes by interface class, otherwise by
// the enumerator that starts the instance id, where an empty enumerator matches every node.
bool Machine::FindDevices(const platform::DeviceQuery& query, std::vector<DevInst>& devices) {
  std::lock_guard lock(mutex_);
  // Power changes that have fallen due must take effect first, or the presence filter would work
  // on an outdated state.
  ApplyDueChanges();
  bool interfaces = query.flags & platform::DIGCF_DEVICEINTERFACE;
  bool diskInterfaces = interfaces && platform::EqualsIgnoreCase(query.interfaceClass, platform::GUID_DEVINTERFACE_DISK);
  LogEntry entry;
  entry.layer = Layer::DeviceTree;
  // Disk interface queries go by the short name "DISK" in the log, and fault rules are checked
  // against that same name instead of the GUID.
  entry.device = diskInterfaces ? "DISK" : interfaces ? query.interfaceClass : query.enumerator;
  entry.text = interfaces ? "interfaces " + query.interfaceClass : "enumerator " + query.enumerator;
  entry.details["flags"] = query.flags;
  // Logged before the fault check, so a refused query is on record too.
  log_.Add(entry);
  std::optional<FaultRule> fault = faults_.Check({entry.device}, Layer::DeviceTree, 0);
  if (fault && fault->kind == FaultKind::Refuse) {
    platform::SetLastError(fault->lastError);
    return false;
  }
  // Cleared after the refusal, so a refused query leaves the caller's list untouched.
  devices.clear();
  for (size_t i = 0; i < tree_.size(); ++i) {
    const TreeNode& node = tree_[i];
    if (interfaces && (node.interfacePath.empty() || !platform::EqualsIgnoreCase(query.interfaceClass, node.interfaceClass))) {
      continue;
    }
    if (!interfaces && !query.enumerator.empty()) {
      size_t length = query.enumerator.size();
      // The enumerator must be the whole first part of the id: "USB" takes "USB\VID_..." but not
      // "USBSTOR\...", whose character 3 is 'S'. The size test comes first and keeps the index in
      // range.
      if (node.instanceId.size() <= length || node.instanceId[length] != '\\' ||
          !platform::EqualsIgnoreCase(node.instanceId.substr(0, length), query.enumerator)) {
        continue;
      }
    }
    // Without DIGCF_PRESENT, nodes of vanished devices are listed as well.
    if ((query.flags & platform::DIGCF_PRESENT) && !TreeNodePresent(node)) continue;
    devices.push_back(static_cast<DevInst>(i + 1));
  }
  return true;
}

// Like the other lookups by DevInst below, this neither applies due changes nor tests presence, so
// a device that has vanished still answers. An unknown device or another class gives an empty
// text.
std::string Machine::InterfacePath(DevInst device, std::string_view interfaceClass) {
  std::lock_guard lock(mutex_);
  TreeNode* node = Tree(device);
  if (!node || !platform::EqualsIgnoreCase(interfaceClass, node->interfaceClass)) return "";
  return node->interfacePath;
}

std::string Machine::InstanceId(DevInst device) {
  std::lock_guard lock(mutex_);
  TreeNode* node = Tree(device);
  return node ? node->instanceId : "";
}

// No value means that the device is unknown or that its node lacks the property; a description is
// returned even when empty.
std::optional<platform::PropertyValue> Machine::Property(DevInst device, platform::DeviceProperty property) {
  std::lock_guard lock(mutex_);
  TreeNode* node = Tree(device);
  if (!node) return std::nullopt;
  switch (property) {
    case platform::DeviceProperty::DeviceDesc: return TextValue(node->deviceDesc);
    case platform::DeviceProperty::FriendlyName:
      if (node->friendlyName.empty()) return std::nullopt;
      return TextValue(node->friendlyName);
    case platform::DeviceProperty::LocationInformation:
      if (!node->location) return std::nullopt;
      return TextValue(*node->location);
    case platform::DeviceProperty::HardwareId: {
      if (node->hardwareIds.empty()) return std::nullopt;
      // Each id ends with a zero and one more zero closes the list: "AB" and "C" become A, B, 0,
      // C, 0, 0.
      platform::PropertyValue value{platform::REG_MULTI_SZ, {}};
      for (const std::string& id : node->hardwareIds) {
        value.bytes.insert(value.bytes.end(), id.begin(), id.end());
        value.bytes.push_back(0);
      }
      value.bytes.push_back(0);
      return value;
    }
    case platform::DeviceProperty::Address: {
      if (!node->address) return std::nullopt;
      uint32_t address = *node->address;
      // Least significant byte first: port 3 is stored as 03 00 00 00.
      return platform::PropertyValue{platform::REG_DWORD,
                                     {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                      static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)}};
    }
  }
  return std::nullopt;
}

DevInst Machine::Parent(DevInst device) {
  std::lock_guard lock(mutex_);
  TreeNode* node = Tree(device);
  // 0 stands both for an unknown device and for a node without a parent.
  return node ? node->parent : 0;
}

bool Machine::Reenumerate(DevInst device) {
  std::lock_guard lock(mutex_);
  // A power-on that is already due is applied first, so its disk can arrive in this very
  // re-enumeration.
  ApplyDueChanges();
  TreeNode* node = Tree(device);
  LogEntry entry;
  entry.layer = Layer::DeviceTree;
  entry.code = 1;
  entry.device = node ? node->instanceId : "";
  entry.text = "reenumerate";
  log_.Add(entry);
  if (!node) return false;
  // The given device is logged and must exist, but it does not narrow the search: disks of the
  // whole machine arrive.
  ArriveAll();
  return true;
}

// Needs two passes. Volumes are removed while their disk still carries the wipe mark, which the
// second pass clears; in a single pass, a disk standing before its volume in nodes_ would lose the
// mark too early and the volume would stay.
void Machine::ArriveAll() {
  for (auto& candidate : nodes_) {
    auto* volume = dynamic_cast<VolumeNode*>(candidate.get());
    if (volume && volume->Disk().BootSectorWiped()) volume->Remove();
  }
  for (auto& candidate : nodes_) {
    if (auto* disk = dynamic_cast<DiskNode*>(candidate.get())) {
      disk->ForgetBootSectorWipe();
      disk->Arrive();
    }
  }
}

void Machine::SetDiskPowered(uint32_t number, bool on) {
  std::lock_guard lock(mutex_);
  PowerDisk(number, on);
}

void Machine::LoseDiskAtNextPowerOff(uint32_t number) {
  std::lock_guard lock(mutex_);
  if (DiskNode* disk = Disk(number)) disk->LoseAtNextPowerOff();
}

// An unknown number is ignored. The swap check follows at once so that a pending swap notices the
// drive being off even when it is switched on again before any other request arrives.
void Machine::PowerDisk(uint32_t number, bool on) {
  if (DiskNode* disk = Disk(number)) disk->SetPowered(on);
  SwapNumbersOfPowerCycledDisks();
}

void Machine::ScheduleReenumeration(uint64_t dueTick) {
  std::lock_guard lock(mutex_);
  // `dueTick` is an absolute tick count, unlike the delay that ScheduleDiskPowered takes. The
  // `false` has no meaning for a re-enumeration.
  scheduledChanges_.push_back({dueTick, kNoDisk, false});
}

void Machine::ScheduleDiskPowered(uint32_t number, bool on, uint32_t afterMs) {
  std::lock_guard lock(mutex_);
  // No timer runs: the change waits until ApplyDueChanges is next called at or after its tick.
  // Scheduled at tick 5000 with 300 ms, it takes effect at the first such call from 5300 on. The
  // number is looked up then, so after a swap it means the disk that bears it at that time.
  scheduledChanges_.push_back({platform::GetTickCount64() + afterMs, number, on});
}

void Machine::SwapDiskNumbersAtNextPowerCycle(uint32_t number, uint32_t other) {
  std::lock_guard lock(mutex_);
  // Keeps the disk itself, not its number, so an earlier swap cannot redirect this one; `other` is
  // looked up when the swap happens.
  if (DiskNode* disk = Disk(number)) numberSwaps_.push_back({disk, other});
}

uint32_t Machine::PowerOffsOf(const NvmeDrive& drive) {
  std::lock_guard lock(mutex_);
  return drive.PowerOffs();
}

void Machine::ApplyDueChanges() {
  ApplyDueScheduledChanges();
  SwapNumbersOfPowerCycledDisks();
}

// Every request looks here first, so the power-on request of a bridge finds its drive still
// off; a switch of a slot's power looks here after it.
void Machine::SwapNumbersOfPowerCycledDisks() {
  // Returning true drops the entry. A disk without an NVMe drive is dropped unswapped, a drive
  // found off is marked, and a drive that is on waits until it has been seen off once; then the
  // numbers change.
  std::erase_if(numberSwaps_, [this](PendingNumberSwap& pending) {
    NvmeDrive* drive = pending.disk->Nvme();
    if (!drive) return true;
    if (!drive->Powered()) {
      pending.seenOff = true;
      return false;
    }
    if (!pending.seenOff) return false;
    const uint32_t number = pending.disk->Settings().number;
    const std::string name = pending.disk->Name();
    // The old number, the old name and the holder must all be read before Renumber; afterwards a
    // lookup of `other` could find the renumbered disk itself. Without a holder the old number
    // simply becomes free.
    DiskNode* holder = Disk(pending.other);
    pending.disk->Renumber(pending.other);
    if (holder) holder->Renumber(number);
    // Open handles are counted by device name but keep their disk, so the counts change places
    // with the names: two handles open on the renumbered disk are counted under its new name.
    std::swap(openHandles_[name], openHandles_[pending.disk->Name()]);
    return true;
  });
}

void Machine::ApplyDueScheduledChanges() {
  if (scheduledChanges_.empty()) return;
  uint64_t now = platform::GetTickCount64();
  std::vector<ScheduledChange> due;
  // Due changes leave the list before any is applied, so applying them never works on a list being
  // walked.
  std::erase_if(scheduledChanges_, [&](const ScheduledChange& change) {
    if (change.dueTick > now) return false;
    due.push_back(change);
    return true;
  });
  // Changes run in order of due time, and those of the same tick in the order they were scheduled.
  // An off due at 100 and an on due at 200, both found at 250, still make a full power cycle.
  std::stable_sort(due.begin(), due.end(),
                   [](const ScheduledChange& a, const ScheduledChange& b) { return a.dueTick < b.dueTick; });
  for (const ScheduledChange& change : due) {
    if (change.disk != kNoDisk) {
      PowerDisk(change.disk, change.on);
      continue;
    }
    // Recorded as Reenumerate records a call on the first node of the tree, so both look alike in
    // the log.
    LogEntry entry;
    entry.layer = Layer::DeviceTree;
    entry.code = 1;
    entry.device = tree_.front().instanceId;
    entry.text = "reenumerate";
    log_.Add(entry);
    ArriveAll();
  }
}

}  // namespace sim
