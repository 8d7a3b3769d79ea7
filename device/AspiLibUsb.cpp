// AspiLib: the walk of the USB host-controller tree into the USB table, and the match of a
// disk's USB record against it.

#include <algorithm>
#include <cstring>

#include "device/AspiLib.h"
#include "platform/ByteOrder.h"
#include "platform/ErrorCodes.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/LastError.h"

namespace {

// WalkUsbControllers writes the controller number as one character, '0' + k, so this bound must
// not exceed 10 while the name is built that way.
constexpr uint32_t kUsbControllers = 10;
constexpr uint32_t kRootHubNameReply = 516;
constexpr uint32_t kConnectionInformationBuffer = 388;
constexpr uint32_t kConnectionNameBuffer = 520;
constexpr uint32_t kDescriptorRequestBuffer = 2060;
// Counted in characters without the NUL: it caps what ReadUsbSerial copies, and AddUsbDevice adds
// one to it for its buffer.
constexpr size_t kLongestUsbText = 64;

// A UTF-16 name of a reply as 8-bit text (the names are ASCII), up to its NUL or the reply's end.
std::string NarrowName(const uint8_t* name, size_t bytes) {
  std::string text;
  // The test on i + 1 keeps a lone last byte from being read as half a character when the length
  // is odd.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t c = platform::LoadLe16(std::span(name, bytes), i);
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

platform::DeviceHandle OpenUsbNode(const std::string& name) {
  return platform::DeviceHandle::Open(name, platform::GENERIC_WRITE, platform::FILE_SHARE_WRITE);
}

// Callers of the walk take 0 as success, so a failed call that left no error code must still come
// back as nonzero.
uint32_t LastErrorOrFailure() {
  uint32_t error = platform::GetLastError();
  return error ? error : platform::ERROR_GEN_FAILURE;
}

// Reads one descriptor of the device on the port into `request` (header, then the data).
bool ReadDescriptor(platform::DeviceHandle& hub, uint32_t port, uint16_t value, uint16_t index, uint16_t length,
                    uint8_t (&request)[kDescriptorRequestBuffer], uint32_t* returned) {
  // One buffer serves as input and output, and ReadUsbSerial uses it twice in a row. Clearing it
  // keeps bytes of the earlier reply out of the next one.
  std::memset(request, 0, sizeof request);
  platform::UsbDescriptorRequest header{};
  header.ConnectionIndex = port;
  header.SetupPacket = {platform::USB_DEVICE_TO_HOST, platform::USB_REQUEST_GET_DESCRIPTOR, value, index, length};
  std::memcpy(request, &header, sizeof header);
  return hub.IoControl(platform::IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request, sizeof request, request,
                       sizeof request, returned);
}

}  // namespace

// The masks let one hub family match by part of its product id. For vendor 05E3h the last digit is
// free, so 0616h & FFF0h = 0610h matches. For the other two vendors the first digit is free, so
// 2817h & 0FFFh = 0817h matches.
bool IsTesterHub(uint16_t idVendor, uint16_t idProduct) {
  return (idVendor == 0x05E3 && (idProduct & 0xFFF0) == 0x0610) ||
         (idVendor == 0x2109 && (idProduct & 0x0FFF) == 0x0817) ||
         (idVendor == 0x174C && (idProduct & 0x0FFF) == 0x0074);
}

// Rebuilds the table and its counters from nothing. A controller name that does not open is
// skipped, so gaps in the numbering do no harm, but an error inside an opened controller's tree
// ends the whole walk. Entries added before that stay in the table.
void AspiLib::WalkUsbControllers() {
  testerHubCount_ = 0;
  hubCount_ = 0;
  usbDeviceCount_ = 0;
  std::memset(usbDevices_, 0, sizeof usbDevices_);
  std::string name = "\\\\.\\HCD0";
  for (uint32_t k = 0; k < kUsbControllers; ++k) {
    // Only the last character changes: k = 3 gives \\.\HCD3.
    name.back() = static_cast<char>('0' + k);
    platform::DeviceHandle controller = OpenUsbNode(name);
    if (!controller.IsValid()) continue;
    uint32_t result = WalkRootHub(controller);
    controller.Close();
    if (result != 0) break;
  }
}

// Goes from the controller to its root hub by name, since the hub is a device of its own that must
// be opened separately. The hub's port count then bounds the walk. Returns 0, or the error that
// stops WalkUsbControllers.
uint32_t AspiLib::WalkRootHub(platform::DeviceHandle& controller) {
  uint8_t reply[kRootHubNameReply] = {};
  if (!controller.IoControl(platform::IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, reply, sizeof reply)) {
    return LastErrorOrFailure();
  }
  size_t nameOffset = offsetof(platform::UsbRootHubName, RootHubName);
  platform::DeviceHandle hub = OpenUsbNode("\\\\.\\" + NarrowName(reply + nameOffset, sizeof reply - nameOffset));
  if (!hub.IsValid()) return LastErrorOrFailure();
  platform::UsbNodeInformation information{};
  if (!hub.IoControl(platform::IOCTL_USB_GET_NODE_INFORMATION, &information, sizeof information, &information,
                     sizeof information)) {
    return LastErrorOrFailure();
  }
  // hubCount_ rises only for hubs found on a port, not for root hubs. Devices plugged straight
  // into the first controller's root hub therefore carry hub number 0.
  return WalkHub(hub, information.HubDescriptor.bNumberOfPorts, false, testerHubCount_, hubCount_);
}

// Walks the ports depth first and calls itself for each hub it finds, so a hub's own entry
// precedes those of the devices behind it. A port whose connection cannot be read is passed over,
// while a child hub that cannot be named, opened or queried returns an error through all levels.
uint32_t AspiLib::WalkHub(platform::DeviceHandle& hub, uint32_t portCount, bool onTesterHub, uint32_t testerHubNumber,
                          uint32_t hubNumber) {
  for (uint32_t port = 1; port <= portCount; ++port) {
    uint8_t buffer[kConnectionInformationBuffer] = {};
    platform::UsbNodeConnectionInformation connection{};
    connection.ConnectionIndex = port;
    // The buffer is larger than the structure because Windows puts the list of open pipes behind
    // the fixed part. Only the fixed part is copied back.
    std::memcpy(buffer, &connection, sizeof connection);
    if (!hub.IoControl(platform::IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, buffer, sizeof buffer, buffer,
                       sizeof buffer)) {
      continue;
    }
    std::memcpy(&connection, buffer, sizeof connection);
    if (connection.ConnectionStatus != platform::DeviceConnected) continue;
    const platform::UsbDeviceDescriptor& descriptor = connection.DeviceDescriptor;
    // Language 0 makes ReadUsbSerial look the language up. Hubs are entered as well, with the port
    // and port count of the hub they hang on.
    AddUsbDevice(hub, port, 0, descriptor, portCount, onTesterHub, testerHubNumber, hubNumber);
    if (!connection.DeviceIsHub) continue;

    uint8_t nameBuffer[kConnectionNameBuffer] = {};
    // The connection index is the first field of this request, so the port number goes to the
    // start of the buffer.
    std::memcpy(nameBuffer, &port, sizeof port);
    if (!hub.IoControl(platform::IOCTL_USB_GET_NODE_CONNECTION_NAME, nameBuffer, sizeof nameBuffer, nameBuffer,
                       sizeof nameBuffer)) {
      return LastErrorOrFailure();
    }
    size_t nameOffset = offsetof(platform::UsbNodeConnectionName, NodeName);
    platform::DeviceHandle child =
        OpenUsbNode("\\\\.\\" + NarrowName(nameBuffer + nameOffset, sizeof nameBuffer - nameOffset));
    if (!child.IsValid()) return LastErrorOrFailure();
    platform::UsbNodeInformation information{};
    if (!child.IoControl(platform::IOCTL_USB_GET_NODE_INFORMATION, &information, sizeof information, &information,
                         sizeof information)) {
      return LastErrorOrFailure();
    }
    // Counted before the descent, so hubs are numbered from 1 in the order they are met, across
    // all controllers. The number is passed by value: this hub's ports keep it while hubs nested
    // deeper raise the counter.
    ++hubCount_;
    bool testerHub = IsTesterHub(descriptor.idVendor, descriptor.idProduct);
    if (testerHub) ++testerHubCount_;
    // The tester mark covers only the hub's direct ports. An ordinary hub plugged into a tester
    // hub passes false and 0 to its own devices.
    uint32_t result = WalkHub(child, information.HubDescriptor.bNumberOfPorts, testerHub,
                              testerHub ? testerHubCount_ : 0, hubCount_);
    if (result != 0) return result;
  }
  return 0;
}

void AspiLib::AddUsbDevice(platform::DeviceHandle& hub, uint32_t port, uint16_t languageId,
                           const platform::UsbDeviceDescriptor& descriptor, uint32_t portCount, bool onTesterHub,
                           uint32_t testerHubNumber, uint32_t hubNumber) {
  // Once the table is full, further devices are dropped without an error and the walk goes on.
  if (usbDeviceCount_ >= kUsbDeviceEntries) return;
  // The manufacturer and product strings are read only to learn the language id.
  uint16_t language = languageId;
  // Each call passes on the language it used, so a device's language table is normally read once.
  // A failed read gives 0, which makes the next call look the language up again.
  if (descriptor.iManufacturer) language = ReadUsbSerial(hub, port, language, descriptor.iManufacturer, nullptr, 0);
  if (descriptor.iProduct) language = ReadUsbSerial(hub, port, language, descriptor.iProduct, nullptr, 0);
  char serial[kLongestUsbText + 1] = {};
  if (descriptor.iSerialNumber) ReadUsbSerial(hub, port, language, descriptor.iSerialNumber, serial, sizeof serial);

  UsbDeviceEntry& entry = usbDevices_[usbDeviceCount_++];
  entry.onTesterHub = onTesterHub;
  entry.testerHubNumber = testerHubNumber;
  entry.portCount = portCount;
  entry.port = port;
  entry.hubNumber = hubNumber;
  platform::CopyToField(entry.vid, platform::Format("%04X", descriptor.idVendor));
  platform::CopyToField(entry.pid, platform::Format("%04X", descriptor.idProduct));
  platform::CopyToField(entry.serial, serial);
}

// Returns the language id used, or 0 when a read failed. With a null text it still requests the
// string but copies nothing. On failure the caller's text is left untouched, which is why
// AddUsbDevice clears its buffer first.
uint16_t AspiLib::ReadUsbSerial(platform::DeviceHandle& hub, uint32_t port, uint16_t languageId, uint8_t index,
                                char* text, size_t textSize) {
  uint8_t request[kDescriptorRequestBuffer];
  const uint8_t* data = request + sizeof(platform::UsbDescriptorRequest);
  uint32_t returned = 0;
  if (languageId == 0) {
    // The first language of the language table, when the device sent one.
    if (!ReadDescriptor(hub, port, platform::USB_STRING_DESCRIPTOR_TYPE << 8, 0, 4, request, &returned) ||
        returned < sizeof(platform::UsbDescriptorRequest) + 4) {
      return 0;
    }
    // The reply holds a length byte, a type byte and then the language ids, low byte first: 04 03
    // 09 04 gives 0409h.
    languageId = platform::LoadLe16(std::span(data, 4), 2);
  }
  // The descriptor type fills the high byte and the string index the low one: string 2 is 0302h.
  uint16_t value = static_cast<uint16_t>(platform::USB_STRING_DESCRIPTOR_TYPE << 8 | index);
  if (!ReadDescriptor(hub, port, value, languageId, 0xFF, request, &returned)) return 0;
  if (text && textSize > 0) {
    // The string's own characters only, as far as the device sent them and the text holds them.
    size_t header = sizeof(platform::UsbDescriptorRequest);
    // The first data byte is the length the descriptor claims, which may exceed what arrived, so
    // the smaller counts. It includes two header bytes: a full 18-byte descriptor gives (18 - 2) /
    // 2 = 8 characters, but if only 10 bytes of it came, 4.
    size_t available = std::min<size_t>(data[0], returned > header ? returned - header : 0);
    size_t length = available >= 2 ? (available - 2) / 2 : 0;
    length = std::min({length, kLongestUsbText, textSize - 1});
    // Keeps the low byte of each UTF-16 unit, skipping the two header bytes.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(data[2 + 2 * i]);
    text[length] = '\0';
  }
  return languageId;
}

// Searches the table that WalkUsbControllers filled and takes the first match in walk order. On a
// match it fills in the hub fields of the record; otherwise the record is unchanged.
bool AspiLib::FindUsbDevice(UsbDiskInfo& info) const {
  // The table's text may be shorter than the disk's but not longer: entry "AB12" matches "AB1234",
  // not the reverse. An empty entry text matches any value, so for a device without a serial
  // number the ids and the port decide.
  auto isPrefix = [](std::string_view entryText, std::string_view infoText) {
    return infoText.substr(0, entryText.size()) == entryText;
  };
  for (uint32_t i = 0; i < usbDeviceCount_; ++i) {
    const UsbDeviceEntry& entry = usbDevices_[i];
    if (isPrefix(platform::FieldText(entry.vid), platform::FieldText(info.vid)) &&
        isPrefix(platform::FieldText(entry.pid), platform::FieldText(info.pid)) &&
        isPrefix(platform::FieldText(entry.serial), platform::FieldText(info.serial)) && entry.port == info.port) {
      info.portCount = entry.portCount;
      info.testerHubNumber = entry.testerHubNumber;
      info.onTesterHub = entry.onTesterHub;
      return true;
    }
  }
  return false;
}
