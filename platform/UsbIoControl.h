#pragma once
// Control codes of USB host controllers ("\\.\HCD<n>") and hubs ("\\.\" + a hub's name) and
// the byte layouts they carry: the root hub's name, a hub's node information, what hangs on
// one of its ports (connection information and, for a hub there, its name) and descriptors
// read from the device on a port. Names are UTF-16 texts; descriptors are those of the USB
// specification, little-endian.

#include <cstddef>
#include <cstdint>

#include "platform/StorageIoControl.h"

namespace platform {

inline constexpr uint32_t FILE_DEVICE_USB = 0x22;
// A host controller answers code 258 as its root hub's name, a hub as its node information.
inline constexpr uint32_t IOCTL_USB_GET_ROOT_HUB_NAME = CtlCode(FILE_DEVICE_USB, 258, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_USB_GET_NODE_INFORMATION = CtlCode(FILE_DEVICE_USB, 258, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION =
    CtlCode(FILE_DEVICE_USB, 259, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION =
    CtlCode(FILE_DEVICE_USB, 260, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_USB_GET_NODE_CONNECTION_NAME = CtlCode(FILE_DEVICE_USB, 261, METHOD_BUFFERED, FILE_ANY_ACCESS);
static_assert(IOCTL_USB_GET_ROOT_HUB_NAME == 0x00220408);
static_assert(IOCTL_USB_GET_NODE_CONNECTION_INFORMATION == 0x0022040C);
static_assert(IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION == 0x00220410);
static_assert(IOCTL_USB_GET_NODE_CONNECTION_NAME == 0x00220414);

// Descriptor types and the standard request that reads one.
inline constexpr uint8_t USB_DEVICE_DESCRIPTOR_TYPE = 0x01;
inline constexpr uint8_t USB_STRING_DESCRIPTOR_TYPE = 0x03;
inline constexpr uint8_t USB_REQUEST_GET_DESCRIPTOR = 0x06;
inline constexpr uint8_t USB_DEVICE_TO_HOST = 0x80;

// ConnectionStatus of a port.
inline constexpr uint32_t NoDeviceConnected = 0;
inline constexpr uint32_t DeviceConnected = 1;

// NodeType of a node's information.
inline constexpr uint32_t UsbHub = 0;
inline constexpr uint32_t UsbMIParent = 1;

#pragma pack(push, 1)

// The reply to IOCTL_USB_GET_ROOT_HUB_NAME: the whole reply's length, then the name.
struct UsbRootHubName {
  uint32_t ActualLength;
  char16_t RootHubName[1];
};
static_assert(offsetof(UsbRootHubName, RootHubName) == 4);

struct UsbHubDescriptor {
  uint8_t bDescriptorLength;
  uint8_t bDescriptorType;
  uint8_t bNumberOfPorts;
  uint16_t wHubCharacteristics;
  uint8_t bPowerOnToPowerGood;
  uint8_t bHubControlCurrent;
  uint8_t bRemoveAndPowerMask[64];
};
static_assert(sizeof(UsbHubDescriptor) == 71);

// The reply to IOCTL_USB_GET_NODE_INFORMATION.
struct UsbNodeInformation {
  uint32_t NodeType;
  UsbHubDescriptor HubDescriptor;
  uint8_t HubIsBusPowered;
};
static_assert(sizeof(UsbNodeInformation) == 76);
static_assert(offsetof(UsbNodeInformation, HubDescriptor.bNumberOfPorts) == 6);

struct UsbDeviceDescriptor {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass;
  uint8_t bDeviceSubClass;
  uint8_t bDeviceProtocol;
  uint8_t bMaxPacketSize0;
  uint16_t idVendor;
  uint16_t idProduct;
  uint16_t bcdDevice;
  uint8_t iManufacturer;
  uint8_t iProduct;
  uint8_t iSerialNumber;
  uint8_t bNumConfigurations;
};
static_assert(sizeof(UsbDeviceDescriptor) == 18);

struct UsbEndpointDescriptor {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint8_t bEndpointAddress;
  uint8_t bmAttributes;
  uint16_t wMaxPacketSize;
  uint8_t bInterval;
};
struct UsbPipeInfo {
  UsbEndpointDescriptor EndpointDescriptor;
  uint32_t ScheduleOffset;
};
static_assert(sizeof(UsbPipeInfo) == 11);

// IOCTL_USB_GET_NODE_CONNECTION_INFORMATION: the caller sets ConnectionIndex (the 1-based port);
// the pipes of the device follow the fixed part.
struct UsbNodeConnectionInformation {
  uint32_t ConnectionIndex;
  UsbDeviceDescriptor DeviceDescriptor;
  uint8_t CurrentConfigurationValue;
  uint8_t LowSpeed;
  uint8_t DeviceIsHub;
  uint16_t DeviceAddress;
  uint32_t NumberOfOpenPipes;
  uint32_t ConnectionStatus;
  // UsbPipeInfo PipeList[] follows.
};
static_assert(sizeof(UsbNodeConnectionInformation) == 35);
static_assert(offsetof(UsbNodeConnectionInformation, ConnectionStatus) == 31);

// IOCTL_USB_GET_NODE_CONNECTION_NAME: the name of the hub on port ConnectionIndex.
struct UsbNodeConnectionName {
  uint32_t ConnectionIndex;
  uint32_t ActualLength;
  char16_t NodeName[1];
};
static_assert(offsetof(UsbNodeConnectionName, NodeName) == 8);

struct UsbSetupPacket {
  uint8_t bmRequest;
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
  uint16_t wLength;
};

// IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION: input and output; the descriptor follows.
struct UsbDescriptorRequest {
  uint32_t ConnectionIndex;
  UsbSetupPacket SetupPacket;
  // uint8_t Data[] follows.
};
static_assert(sizeof(UsbDescriptorRequest) == 12);

struct UsbStringDescriptor {
  uint8_t bLength;  // of the whole descriptor
  uint8_t bDescriptorType;
  char16_t bString[1];
};
static_assert(offsetof(UsbStringDescriptor, bString) == 2);

#pragma pack(pop)

}  // namespace platform
