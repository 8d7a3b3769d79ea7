// The USB host controllers ("\\.\HCD<n>") and hubs of the simulated machine: the root hub's
// name, a hub's port count, what hangs on each port, the names of the hubs there, and the
// device and string descriptors of the devices there.

#include <algorithm>
#include <cstring>

#include "platform/Format.h"
#include "platform/UsbIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

using namespace platform;

namespace {

// USB strings are at most 126 characters: a descriptor is at most 255 bytes.
constexpr size_t kLongestString = 126;

// Copies the fixed part of a request out of the raw bytes; memcpy is used because the buffer need
// not be aligned for Structure, which must be trivially copyable. Extra input is ignored, and
// input that is too short leaves the structure untouched.
template <typename Structure>
bool ReadRequest(std::span<const uint8_t> input, Structure& structure) {
  if (input.size() < sizeof structure) return false;
  std::memcpy(&structure, input.data(), sizeof structure);
  return true;
}

// A reply of a fixed part followed by a UTF-16 name: as much as fits, and the whole length.
std::vector<uint8_t> NameReply(std::vector<uint8_t> head, const std::u16string& name) {
  // Low byte first, as UTF-16LE: 'A' (0x0041) becomes 41 00.
  for (char16_t c : name) {
    head.push_back(static_cast<uint8_t>(c));
    head.push_back(static_cast<uint8_t>(c >> 8));
  }
  // The terminator is part of the reply, so it counts in the lengths that callers take from
  // reply.size().
  head.push_back(0);
  head.push_back(0);
  return head;
}

// A short output buffer is not an error: the reply is cut and returned gives the bytes copied.
// Callers must therefore store the whole length inside the reply beforehand, or the reader could
// not tell that something is left out.
bool SendReply(const std::vector<uint8_t>& reply, std::span<uint8_t> output, uint32_t& returned) {
  size_t length = std::min(reply.size(), output.size());
  std::memcpy(output.data(), reply.data(), length);
  returned = static_cast<uint32_t>(length);
  return true;
}

// The string indexes a device's descriptor names: 1 manufacturer, 2 product, 3 serial.
uint8_t StringIndex(const std::string& text, uint8_t index) { return text.empty() ? 0 : index; }

UsbDeviceDescriptor DeviceDescriptorOf(const UsbDevice& device) {
  const UsbDeviceSettings& settings = device.settings;
  UsbDeviceDescriptor descriptor{};
  descriptor.bLength = sizeof descriptor;
  descriptor.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
  descriptor.bcdUSB = 0x0300;
  descriptor.bDeviceClass = device.hub ? 0x09 : 0x00;
  // For USB 3 this field is an exponent, not a byte count: 2^9 = 512 bytes.
  descriptor.bMaxPacketSize0 = 9;
  descriptor.idVendor = settings.vid;
  descriptor.idProduct = settings.pid;
  descriptor.bcdDevice = settings.bcdDevice;
  // An empty text gets index 0, which in USB means that there is no such string.
  // UsbHubNode::Descriptor refuses to deliver an empty string, so the two must stay in step.
  descriptor.iManufacturer = StringIndex(settings.manufacturer, 1);
  descriptor.iProduct = StringIndex(settings.product, 2);
  descriptor.iSerialNumber = StringIndex(settings.serial, 3);
  descriptor.bNumConfigurations = 1;
  return descriptor;
}

}  // namespace

// Each byte becomes one UTF-16 unit without any UTF-8 decoding, so the text is expected to be
// ASCII.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The base class is initialised before the members, so the path is built while symbolicName is
// still whole; only then is it moved from.
UsbHubNode::UsbHubNode(std::string symbolicName, uint32_t ports, uint32_t number)
    : Node("\\\\.\\" + symbolicName), symbolicName_(std::move(symbolicName)), number_(number), ports_(ports) {}

// Returns the lowest free port, counted from 1, so 0 can mean that the hub is full. With ports 1
// and 2 of 4 taken the result is 3. Only the slot is tested, not whether its device is present.
uint32_t UsbHubNode::FreePort() const {
  for (uint32_t port = 1; port <= ports_.size(); ++port) {
    if (!ports_[port - 1]) return port;
  }
  return 0;
}

// A device that is plugged in but not present looks like an empty port. The port requests below
// all ask through this method, so they agree on what is connected.
const UsbDevice* UsbHubNode::Connected(uint32_t port) const {
  const UsbDevice* device = At(port);
  return device && device->Present() ? device : nullptr;
}

bool UsbHubNode::IoControl(Request& request, uint64_t, uint32_t code, std::span<const uint8_t> input,
                           std::span<uint8_t> output, uint32_t& returned) {
  switch (code) {
    case IOCTL_USB_GET_NODE_INFORMATION: {
      // This reply is not cut to fit like the name replies: the whole structure has to fit or
      // nothing is written.
      if (output.size() < sizeof(UsbNodeInformation)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
      UsbNodeInformation information{};
      information.NodeType = UsbHub;
      information.HubDescriptor.bDescriptorLength = 9;
      information.HubDescriptor.bDescriptorType = 0x29;
      information.HubDescriptor.bNumberOfPorts = static_cast<uint8_t>(ports_.size());
      std::memcpy(output.data(), &information, sizeof information);
      returned = sizeof information;
      return true;
    }
    case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION: return ConnectionInformation(request, input, output, returned);
    case IOCTL_USB_GET_NODE_CONNECTION_NAME: return ConnectionName(request, input, output, returned);
    case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION: return Descriptor(request, input, output, returned);
    default: return request.Fail(ERROR_INVALID_FUNCTION);
  }
}

// Request and reply share one structure: the input only names the port, and the output describes
// it. An empty port is a successful answer with NoDeviceConnected, while a port outside 1 to
// ports_.size() is an error.
bool UsbHubNode::ConnectionInformation(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                       uint32_t& returned) const {
  UsbNodeConnectionInformation information{};
  if (!ReadRequest(input, information) || output.size() < sizeof information) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  uint32_t port = information.ConnectionIndex;
  if (port < 1 || port > ports_.size()) return request.Fail(ERROR_INVALID_PARAMETER);
  // Wipes whatever else the caller sent, so an empty port reports zeros apart from its index and
  // status. The port number was saved above because this clears it too.
  std::memset(&information, 0, sizeof information);
  information.ConnectionIndex = port;
  information.ConnectionStatus = NoDeviceConnected;
  if (const UsbDevice* device = Connected(port)) {
    information.DeviceDescriptor = DeviceDescriptorOf(*device);
    information.CurrentConfigurationValue = 1;
    information.DeviceIsHub = device->hub != nullptr;
    information.DeviceAddress = device->address;
    information.ConnectionStatus = DeviceConnected;
  }
  std::memcpy(output.data(), &information, sizeof information);
  returned = sizeof information;
  return true;
}

// An empty port or one with an ordinary device gets an empty name rather than an error. Only the
// fixed fields have to fit, so a caller can ask with a small buffer, read the whole length at
// offset 4 and ask again with enough room.
bool UsbHubNode::ConnectionName(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                                uint32_t& returned) const {
  uint32_t port = 0;
  if (!ReadRequest(input, port) || output.size() < offsetof(UsbNodeConnectionName, NodeName)) {
    return request.Fail(ERROR_INVALID_PARAMETER);
  }
  if (port < 1 || port > ports_.size()) return request.Fail(ERROR_INVALID_PARAMETER);
  const UsbDevice* device = Connected(port);
  std::u16string name = device && device->hub ? Widen(device->hub->SymbolicName()) : u"";
  std::vector<uint8_t> reply = NameReply(std::vector<uint8_t>(8, 0), name);
  PutDword(reply, 0, port);
  // Taken after the name is appended: a name of 10 characters gives 8 + 20 + 2 = 30, even when
  // SendReply then copies less.
  PutDword(reply, 4, static_cast<uint32_t>(reply.size()));
  return SendReply(reply, output, returned);
}

// Answers a control request as the device on the port would; the reply is the request header,
// echoed, followed by the descriptor bytes.
bool UsbHubNode::Descriptor(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                            uint32_t& returned) const {
  UsbDescriptorRequest header{};
  if (!ReadRequest(input, header) || output.size() < sizeof header) return request.Fail(ERROR_INVALID_PARAMETER);
  const UsbSetupPacket& setup = header.SetupPacket;
  const UsbDevice* device = Connected(header.ConnectionIndex);
  if (!device) return request.Fail(ERROR_DEVICE_NOT_CONNECTED);
  if (setup.bmRequest != USB_DEVICE_TO_HOST || setup.bRequest != USB_REQUEST_GET_DESCRIPTOR) {
    return request.Fail(ERROR_GEN_FAILURE);  // the device stalls the request
  }
  // The high byte is the descriptor type and the low byte its index: 0x0302 asks for string 2, the
  // product.
  auto type = static_cast<uint8_t>(setup.wValue >> 8);
  auto index = static_cast<uint8_t>(setup.wValue);
  std::vector<uint8_t> descriptor;
  if (type == USB_DEVICE_DESCRIPTOR_TYPE) {
    UsbDeviceDescriptor deviceDescriptor = DeviceDescriptorOf(*device);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&deviceDescriptor);
    descriptor.assign(bytes, bytes + sizeof deviceDescriptor);
  } else if (type == USB_STRING_DESCRIPTOR_TYPE && index == 0) {
    // String 0 is the list of languages: two header bytes and one 16-bit language identifier make
    // the length 4.
    uint16_t language = device->settings.language;
    descriptor = {4, USB_STRING_DESCRIPTOR_TYPE, static_cast<uint8_t>(language), static_cast<uint8_t>(language >> 8)};
  } else if (type == USB_STRING_DESCRIPTOR_TYPE && index <= 3 && setup.wIndex == device->settings.language) {
    // Index 0 was handled above, so 1 to 3 remain. A request in a language other than the one
    // listed by string 0 falls through to the failure below.
    const UsbDeviceSettings& settings = device->settings;
    const std::string& text = index == 1 ? settings.manufacturer : index == 2 ? settings.product : settings.serial;
    if (text.empty()) return request.Fail(ERROR_GEN_FAILURE);
    // The limit keeps the length byte from wrapping: 126 characters give 2 + 252 = 254, while 127
    // would give 256, stored as 0.
    std::u16string wide = Widen(text.substr(0, kLongestString));
    descriptor = {static_cast<uint8_t>(2 + 2 * wide.size()), USB_STRING_DESCRIPTOR_TYPE};
    for (char16_t c : wide) {
      descriptor.push_back(static_cast<uint8_t>(c));
      descriptor.push_back(static_cast<uint8_t>(c >> 8));
    }
  } else {
    return request.Fail(ERROR_GEN_FAILURE);
  }
  // The subtraction cannot wrap because the output was checked to hold the header. With wLength 2
  // the language list is cut to two bytes, but its first byte still says 4, so a host can learn
  // the length first.
  size_t length = std::min({descriptor.size(), size_t{setup.wLength}, output.size() - sizeof header});
  std::memcpy(output.data(), &header, sizeof header);
  std::memcpy(output.data() + sizeof header, descriptor.data(), length);
  returned = static_cast<uint32_t>(sizeof header + length);
  return true;
}

UsbControllerNode::UsbControllerNode(uint32_t number, UsbHubNode& rootHub)
    : Node(Format("\\\\.\\HCD%u", number)), rootHub_(rootHub) {}

bool UsbControllerNode::IoControl(Request& request, uint64_t, uint32_t code, std::span<const uint8_t>,
                                  std::span<uint8_t> output, uint32_t& returned) {
  if (code != IOCTL_USB_GET_ROOT_HUB_NAME) return request.Fail(ERROR_INVALID_FUNCTION);
  if (output.size() < offsetof(UsbRootHubName, RootHubName)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
  std::vector<uint8_t> reply = NameReply(std::vector<uint8_t>(4, 0), Widen(rootHub_.SymbolicName()));
  // Filled in once the name is there: 4 bytes for this field, 2 for each character and 2 for the
  // terminator.
  PutDword(reply, 0, static_cast<uint32_t>(reply.size()));
  return SendReply(reply, output, returned);
}

}  // namespace sim
