/*
 * Ties a detected drive to one controller object and answers questions about it until it is
 * detached. Detect leaves device_ and detected_ in step: both are set when a drive is taken, both
 * cleared when not. The later calls work on that stored device_.
 */
#include "device/QV5813RN.h"

#include <vector>

#include "platform/ByteOrder.h"

QV5813RN::QV5813RN() { SetSignature("QV5813", 6); }

QV5813RN::QV5813RN(const QV5813RN& other, StorageDevice* device) : QV5810RN(other) { device_ = device; }

bool QV5813RN::Detect(StorageDevice* device) {
  detected_ = false;
  device_ = device;
  bool openedHere = false;
  if (device && OpenForDetection(&openedHere)) {
    bool matches = false;
    if (ReadSignature(&matches) == kCommandSuccess) {
      // A block that was read but carries another signature ends the detection; only a failed read
      // reaches the bridge case below.
      if (matches) {
        detected_ = true;
        device->GetName(driveName_);
        std::vector<uint8_t> identify(kNvmeIdentifyLength);
        ReadIdentify(identify.data(), 1, false);
        // The controller's Identify overwrites the namespace data in the shared buffer; it is the
        // call that fills the identity texts.
        ReadIdentify(identify.data(), 0, true);
        uint8_t controllerId[4] = {};
        SendQvxCtrl(controllerId, sizeof controllerId, platform::QVX_CTRL_CONTROLLER_ID);
      }
    } else if (device->GetFlags() & DEVICE_USB_NVME_BRIDGE) {
      detected_ = true;
      device->GetName(driveName_);
      ClearIdentity();
    }
    // Closed even when it was open before.
    device->Close();
  }
  if (!detected_) device_ = nullptr;
  return detected_;
}

void QV5813RN::GetDeviceName(char* out) const {
  if (device_) {
    device_->GetName(out);
  } else {
    out[0] = '\0';
  }
}

uint32_t QV5813RN::GetControllerId() {
  uint8_t answer[4] = {};
  SendQvxCtrl(answer, sizeof answer, platform::QVX_CTRL_CONTROLLER_ID);
  if (GetDeviceFlags() & DEVICE_USB_NVME_BRIDGE) {
    return platform::LoadLe32(answer);
  }
  // Answer bytes 34h, 12h, 78h, 56h give 7834h here.
  return answer[0] | answer[2] << 8;
}

void QV5813RN::Detach() {
  detected_ = false;
  device_ = nullptr;
}
