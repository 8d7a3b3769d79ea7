#include "station/PortMapping.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "device/DriveScan.h"
#include "device/PlxDriver.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

uint8_t FixPortDone = 0;

namespace {

constexpr char kFixUsbPortSection[] = "INITIAL";
constexpr uint32_t kUsbPortBits = 0x00FFFFFF;
// The location word of a drive behind the USB bridge: bit 31 set and bit 30 clear for a drive
// on a hub; hub number in bits 16-23, the hub's port count in bits 8-15, its port in bits 0-7.
constexpr uint32_t kLocationOnHubMask = 0xC0000000;
constexpr uint32_t kLocationOnHub = 0x80000000;

uint32_t HubOf(uint32_t word) { return word >> 16 & 0xFF; }
uint32_t PortCountOf(uint32_t word) { return word >> 8 & 0xFF; }
uint32_t HubPortOf(uint32_t word) { return word & 0xFF; }

std::string PortIndexKey(int port) { return "PORTINDEX" + std::to_string(port); }
std::string UsbPortText(uint32_t word) { return platform::Format("%06X", word & kUsbPortBits); }

void SetLocationText(PortMapEntry& entry, uint32_t word) {
  std::memset(entry.LocationText, 0, sizeof entry.LocationText);
  std::snprintf(entry.LocationText, sizeof entry.LocationText, "%08X", word);
}

// The port as the current one when none is yet and its drive reports a capacity.
void TakeAsCurrentPortWhenFirst(int port, QV5813RN& controller) {
  if (CurrentPortMask == 0 && controller.GetCapacity() != 0) CurrentPortMask = PortBit(port);
}

// Binds the controller to the port: its disk number, the port's bit in the scanned mask, and the
// port as the current one when none is yet and the drive reports a capacity.
void BindPort(int port, QV5813RN& controller, uint32_t& mask) {
  PortMapEntry& entry = PortMap[port];
  entry.Controller = &controller;
  entry.DiskNumber = GetDeviceDiskNumber(controller);
  mask |= PortBit(port);
  TakeAsCurrentPortWhenFirst(port, controller);
}

void SetMappedPorts(uint32_t mask) { SelectedPortMask = ScannedPortMask = mask; }

// The controller ids of the twelve objects, 0 for an undetected one.
std::array<uint32_t, kControllerObjectCount> DetectedControllerIds() {
  std::array<uint32_t, kControllerObjectCount> ids{};
  for (int k = 0; k < kControllerObjectCount; ++k) {
    if (ControllerObjects[k].IsDetected()) ids[k] = ControllerObjects[k].GetControllerId();
  }
  return ids;
}

// Switch ports of a fixture board's slots, by the number of ports a board serves.
std::span<const uint8_t> SlotSwitchPorts(int portsPerBoard) {
  static constexpr uint8_t kFourSlot[] = {2, 3, 7, 6};
  static constexpr uint8_t kEightSlot[] = {0, 1, 2, 3, 7, 6, 5, 4};
  static constexpr uint8_t kTwelvePort[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  if (portsPerBoard <= 4) return kFourSlot;
  if (portsPerBoard <= 8) return kEightSlot;
  return kTwelvePort;
}

}  // namespace

uint32_t GetDeviceDiskNumber(const QV5813RN& controller) {
  const StorageDevice* device = controller.BoundDevice();
  return device != nullptr ? device->GetDiskNumber() : 0;
}

int ScanAndMapPorts(bool useInboxDriver) {
  std::fill(std::begin(PortMap), std::end(PortMap), PortMapEntry{});
  const int bound = ScanNvmeDevices(useInboxDriver);
  if (bound < 1) {
    SelectedPortMask = CurrentPortMask = ScannedPortMask = 0;
    return 0;
  }
  if (IsPlxTesterReady()) {
    MapFixturePortsToDevices();
  } else if (UsbBridgeMode) {
    if (platform::FileExists(kFixUsbPortFile) && FixPortDone == 0) {
      MapUsbBridgePortsFromFixFile();
    } else {
      MapUsbBridgePortsByLocation();
    }
  } else {
    MapPlainPorts(bound);
  }
  return bound;
}

void MapPlainPorts(int bound) {
  CurrentPortMask = 0;
  uint32_t mask = 0;
  for (int i = 0; i < bound && i < kUiPortCount; ++i) {
    PortMapEntry& entry = PortMap[i];
    entry.Slot = entry.SwitchPort = kNoFixtureSlot;
    QV5813RN& controller = ControllerObjects[i];
    if (!controller.IsDetected()) continue;
    entry.DeviceId = controller.GetControllerId();
    BindPort(i, controller, mask);
  }
  SetMappedPorts(mask);
}

void MapFixturePortsToDevices() {
  CurrentPortMask = 0;
  uint32_t mask = 0;
  // The fixture counts as ready only with a known board or switch, so the type is never 0 here;
  // should it be, no port is mapped.
  const int portsPerBoard = GetTesterType(0);
  if (portsPerBoard > 0) {
    const std::span<const uint8_t> switchPorts = SlotSwitchPorts(portsPerBoard);
    const auto ids = DetectedControllerIds();
    for (int i = 0; i < kUiPortCount; ++i) {
      PortMapEntry& entry = PortMap[i];
      entry.Slot = static_cast<uint8_t>(i % portsPerBoard);
      entry.SwitchPort = switchPorts[entry.Slot];
      const int bridge = i / portsPerBoard;
      entry.DeviceId = BridgeSwitchInfos[bridge].ports[entry.SwitchPort].portId;
      for (int k = 0; k < kControllerObjectCount; ++k) {
        if (ControllerObjects[k].IsDetected() && ids[k] == entry.DeviceId) {
          BindPort(i, ControllerObjects[k], mask);
          break;
        }
      }
    }
  }
  SetMappedPorts(mask);
}

void MapUsbBridgePortsByLocation() {
  CurrentPortMask = 0;
  // Each detected object with its location word; an undetected object takes no position.
  std::array<uint32_t, kControllerObjectCount> words = DetectedControllerIds();
  std::array<QV5813RN*, kControllerObjectCount> objects{};
  for (int k = 0; k < kControllerObjectCount; ++k) {
    if (ControllerObjects[k].IsDetected()) objects[k] = &ControllerObjects[k];
  }
  std::array<uint32_t, kUiPortCount> placedWords{};
  std::array<QV5813RN*, kUiPortCount> placed{};
  if (words[0] != 0) {
    // Ascending by word; zero words keep their places.
    for (int i = 0; i < kControllerObjectCount; ++i) {
      for (int j = i + 1; j < kControllerObjectCount; ++j) {
        if (words[i] != 0 && words[j] != 0 && words[i] > words[j]) {
          std::swap(words[i], words[j]);
          std::swap(objects[i], objects[j]);
        }
      }
    }
    // A drive on a hub takes the position of its hub port after the ports of the hubs before;
    // a drive on a root port takes the next position.
    uint32_t base = 0;
    uint32_t hub = HubOf(words[0]);
    bool previousOnHub = false;
    for (int i = 0; i < kControllerObjectCount && base <= kUiPortCount; ++i) {
      const uint32_t word = words[i];
      int64_t position;
      if ((word & kLocationOnHubMask) == kLocationOnHub) {
        if (HubOf(word) != hub) {
          base += PortCountOf(words[i - 1]);
          hub = HubOf(word);
        }
        position = int64_t{HubPortOf(word)} + base - 1;
        previousOnHub = true;
      } else {
        if (previousOnHub) {
          base += PortCountOf(words[i - 1]);
          previousOnHub = false;
        }
        position = base;
        base += 1;
      }
      if (position >= 0 && position < kUiPortCount) {
        placedWords[position] = word;
        placed[position] = objects[i];
      }
    }
  }
  uint32_t mask = 0;
  for (int p = 0; p < kUiPortCount; ++p) {
    SetLocationText(PortMap[p], placedWords[p]);
    if (placed[p] != nullptr) BindPort(p, *placed[p], mask);
  }
  SetMappedPorts(mask);
}

void MapUsbBridgePortsFromFixFile() {
  CurrentPortMask = 0;
  const platform::IniFile file(kFixUsbPortFile);
  std::array<std::string, kUiPortCount> recorded;
  for (int p = 0; p < kUiPortCount; ++p) recorded[p] = file.ReadString(kFixUsbPortSection, PortIndexKey(p), "");
  uint32_t mask = 0;
  for (int k = 0; k < kControllerObjectCount; ++k) {
    QV5813RN& controller = ControllerObjects[k];
    if (!controller.IsDetected()) continue;
    const uint32_t word = controller.GetControllerId();
    const std::string port = UsbPortText(word);
    for (int p = 0; p < kUiPortCount; ++p) {
      if (recorded[p] != port) continue;
      SetLocationText(PortMap[p], word);
      BindPort(p, controller, mask);
      break;
    }
  }
  SetMappedPorts(mask);
}

PortPlaces PlacesOfMappedPorts() {
  PortPlaces places;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (PortHasDrive(PortMap[port])) places[port] = PlaceOf(PortMap[port]);
  }
  return places;
}

uint32_t PortsWithPlace(const PortPlaces& places) {
  uint32_t ports = 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (places[port]) ports |= PortBit(port);
  }
  return ports;
}

uint32_t KeepPlacesOnTheirPorts(const PortPlaces& before) {
  const PortPlaces found = PlacesOfMappedPorts();
  std::array<int, kUiPortCount> portOf;  // by the scan's port, the port its drive goes to
  portOf.fill(-1);
  uint32_t kept = 0;
  uint32_t free = ~PortsWithPlace(before) & (PortBit(kUiPortCount) - 1);
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!found[port]) continue;
    const auto old = std::find(before.begin(), before.end(), found[port]);
    if (old == before.end()) continue;
    portOf[port] = static_cast<int>(old - before.begin());
    kept |= PortBit(portOf[port]);
  }
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!found[port] || portOf[port] >= 0 || free == 0) continue;
    portOf[port] = (free & PortBit(port)) != 0 ? port : std::countr_zero(free);
    free &= ~PortBit(portOf[port]);
  }
  std::array<PortMapEntry, kUiPortCount> scanned;
  std::copy(std::begin(PortMap), std::end(PortMap), scanned.begin());
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!found[port]) continue;
    // The scan's port of a drive that moves keeps only its wiring.
    PortMap[port] = PortMapEntry{};
    PortMap[port].Slot = scanned[port].Slot;
    PortMap[port].SwitchPort = scanned[port].SwitchPort;
  }
  uint32_t mapped = 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (portOf[port] < 0) continue;
    PortMap[portOf[port]] = scanned[port];
    mapped |= PortBit(portOf[port]);
  }
  ScannedPortMask = mapped;
  CurrentPortMask = 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if ((mapped & PortBit(port)) != 0) TakeAsCurrentPortWhenFirst(port, *PortMap[port].Controller);
  }
  return kept;
}

bool RecordFixedUsbPorts() {
  const int mapped = std::popcount(ScannedPortMask);
  if (!platform::FileExists(kFixUsbPortFile) && !platform::WriteTextFile(kFixUsbPortFile, "")) return false;
  platform::IniFile file(kFixUsbPortFile);
  for (int k = 0; k < mapped; ++k) {
    QV5813RN& controller = ControllerObjects[k];
    if (!controller.IsDetected()) continue;
    const uint32_t port = controller.GetControllerId() & kUsbPortBits;
    for (int p = 0; p < kUiPortCount; ++p) {
      const std::string value = file.ReadString(kFixUsbPortSection, PortIndexKey(p), "");
      if (value.empty()) {
        file.WriteString(kFixUsbPortSection, PortIndexKey(p), UsbPortText(port));
        break;
      }
      if (ParseHexString(value) == port) break;
    }
  }
  return true;
}
