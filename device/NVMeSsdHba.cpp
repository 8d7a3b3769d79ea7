/*
 * Carries NVMe commands and bridge operations to one bound device and keeps the status of the last
 * command. SendCommand takes that status from the completion entry, where the detection and admin
 * code can read it afterwards. The bridge functions return false without a device, while
 * OpenForDetection needs device_ to be set beforehand.
 */
#include "device/NVMeSsdHba.h"

#include <cstring>

#include "platform/UsbNvmeBridge.h"
#include "platform/Clock.h"

namespace {
constexpr uint32_t kDefaultBridgePowerWaitMs = 5000;
constexpr uint32_t kBridgeInfoReplyBytes = 512;

void WaitAfterPowerSwitch(uint32_t waitMs) { platform::Sleep(waitMs == 0 ? kDefaultBridgePowerWaitMs : waitMs); }
}  // namespace

// The caller's buffer must hold the name and its terminator, at most the 50 bytes of driveName_.
void NVMeSsdHba::GetDriveName(char* out) const { std::memcpy(out, driveName_, std::strlen(driveName_) + 1); }

bool NVMeSsdHba::SendCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                             bool ignoreLockFailure) {
  // An unbound object counts as a transport failure, just like a command the device did not carry.
  bool carried = device_ && device_->SendNvmeCommand(packet, dataLength, metaLength, admin, ignoreLockFailure);
  if (carried) {
    sc_ = packet->CplEntry.StatusCode();
    sct_ = packet->CplEntry.StatusCodeType();
  } else {
    sct_ = kSctTransportFailed;
  }
  return carried;
}

bool NVMeSsdHba::GetBridgeInfo(uint32_t* info) {
  if (!device_) return false;
  UsbDiskInfo usb = device_->GetUsbInfo();
  uint32_t word = UsbPlaceWord(usb);
  if (usb.onTesterHub) {
    word |= 0x80000000;
    uint8_t reply[kBridgeInfoReplyBytes] = {};
    // Without a reply that starts with the signature, bits 24 to 30 stay 0. A fifth byte of 0x03
    // makes the top byte 0x83.
    if (device_->ReadBridgeInfo(platform::kGpioBridgeInfo, reply) && std::memcmp(reply, "GPIO", 4) == 0) {
      word |= uint32_t{reply[4] & 0x7Fu} << 24;
    }
  } else {
    word |= 0xFF000000;
  }
  *info = word;
  return true;
}

bool NVMeSsdHba::BridgePowerOff(bool extraStep, uint32_t waitMs) {
  if (!device_) return false;
  // The result of this step is not looked at; only the power switch below decides the return value
  // and the wait.
  if (extraStep) device_->SetBridgeGpio(platform::kGpioBeforePowerOff, 0);
  bool switched = device_->SetBridgeGpio(platform::kGpioDrivePower, 0);
  if (switched) WaitAfterPowerSwitch(waitMs);
  return switched;
}

bool NVMeSsdHba::BridgePowerOn(uint32_t waitMs) {
  if (!device_) return false;
  bool switched = device_->SetBridgeGpio(platform::kGpioDrivePower, 1);
  if (switched) WaitAfterPowerSwitch(waitMs);
  return switched;
}

bool NVMeSsdHba::OpenForDetection(bool* openedHere) {
  *openedHere = false;
  // The flag stays false here, so a caller can tell a device that was already open from one it has
  // to close.
  if (device_->IsOpen()) return true;
  bool byPath = device_->GetFlags() & (DEVICE_INBOX_NVME | DEVICE_USB_NVME_BRIDGE);
  *openedHere = byPath ? device_->Open(true) : device_->OpenScsiPortByAddress();
  return *openedHere;
}

void NVMeSsdHba::ClearIdentity() {
  std::memset(serial_, 0, sizeof serial_);
  std::memset(model_, 0, sizeof model_);
  std::memset(firmware_, 0, sizeof firmware_);
}
