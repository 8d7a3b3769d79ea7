// QV5810: the command core, Identify, the flash-ID read, the identity texts and the
// detections of the earlier controller model.

#include "device/QV5810.h"

#include <algorithm>
#include <cstring>

#include "device/AdminCommandBuilders.h"
#include "device/IdentifyController.h"
#include "device/LayoutBytes.h"
#include "device/VendorCommandBuilders.h"
#include "platform/ByteOrder.h"

namespace {

// Device flags of the transports that take NVMe commands.
constexpr uint32_t kNvmeCapableFlags = DEVICE_USB_NVME_BRIDGE | DEVICE_INBOX_NVME | DEVICE_MINIPORT_NVME;

// PCI ids (device << 16 | vendor) of drives built on the earlier controller: the maker's own,
// then drives of other vendors.
constexpr uint32_t kKnownPciIds[10] = {0x5810E7B5, 0x5810F001, 0x5811F001, 0x5810F002, 0x0A10F003,
                                       0x0A11F003, 0x5810F004, 0x1202F005, 0x5810F006, 0x2810F007};

// Writes at most 4 bytes: length 2 and value 0x12345678 give 78 56, while length 8 leaves bytes
// 4-7 as they were.
void PutLittleEndian(uint8_t* out, uint32_t length, uint32_t value) {
  for (uint32_t i = 0; i < std::min<uint32_t>(length, 4); ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

QV5810::QV5810() : opcodes_{0xC0, 0xC1, 0xC2, 0xC0, 0xC1, 0xC2, 0xD2, 0xD1} {
  // Length 6 keeps only "QV5810" of the text, so ReadSignature does not compare the closing "AA".
  SetSignature("QV5810AA", 6);
  std::copy(std::begin(kKnownPciIds), std::end(kKnownPciIds), pciIds_);
  // A zero ends the search in DetectByControllerId.
  pciIds_[kPciIdTableEntries - 1] = 0;
}

// The text must hold length bytes. What goes beyond kSignatureCapacity is cut, and the unused end
// of the field is zero.
void QV5810::SetSignature(const char* text, uint32_t length) {
  std::memset(signature_, 0, sizeof signature_);
  signatureLength_ = std::min(length, kSignatureCapacity);
  std::memcpy(signature_, text, signatureLength_);
}

// Sends one command through a packet of its own. Buffer and length must both be given or both be
// absent. The opcode's low bits decide the copying: 0xC1 has bit 0 set and copies the buffer in,
// 0xC2 has bit 1 set and copies the answer out, 0xC0 copies nothing.
int QV5810::Run(void* buffer, uint32_t length, const platform::NvmeCommand& command, bool admin) {
  if ((length != 0 && !buffer) || (buffer && length == 0)) return kCommandBadArguments;
  NvmePacketBuffer packet(length);
  if (!packet.IsAllocated()) return kCommandNoMemory;
  packet.Packet()->NVMeCmd = command;
  uint8_t opcode = command.Opcode();
  if (NvmeOpcodeWritesData(opcode)) std::memcpy(packet.Data(), buffer, length);
  if (!SendCommand(packet.Packet(), length, 0, admin, true)) return kCommandTransportFailed;
  // A command that was carried can still have failed in the drive; returning here leaves the
  // buffer unwritten.
  if (!LastStatusAcceptable()) return kCommandStatusError;
  if (NvmeOpcodeReadsData(opcode)) std::memcpy(buffer, packet.Data(), length);
  return kCommandSuccess;
}

int QV5810::SendAdminCommand(void* buffer, uint32_t length, const platform::NvmeCommand& command, bool admin) {
  return Run(buffer, length, command, admin);
}

// Rebuilds the command from these eight fields, so that anything the caller left in the others
// goes out as zero.
int QV5810::SendVendorCommand(void* buffer, uint32_t length, const platform::NvmeCommand& command) {
  platform::NvmeCommand vendor{};
  vendor.cdw0 = command.cdw0;
  vendor.nsid = command.nsid;
  vendor.cdw10 = command.cdw10;
  vendor.cdw11 = command.cdw11;
  vendor.cdw12 = command.cdw12;
  vendor.cdw13 = command.cdw13;
  vendor.cdw14 = command.cdw14;
  vendor.cdw15 = command.cdw15;
  return Run(buffer, length, vendor, true);
}

int QV5810::SendQvxCtrl(void* buffer, uint32_t length, uint32_t controlCode) {
  if (length != 0 && !buffer) return kCommandBadArguments;
  uint32_t flags = GetDeviceFlags();
  // These transports are sent no control request: only the controller id is answered, here. For
  // other codes the result is success with the buffer unchanged, so the caller should preset it.
  if (flags & (DEVICE_INBOX_NVME | DEVICE_USB_NVME_BRIDGE)) {
    if (controlCode == platform::QVX_CTRL_CONTROLLER_ID) {
      uint32_t answer = 0;
      if (flags & DEVICE_INBOX_NVME) {
        answer = device_->GetLocationCode();
      } else {
        GetBridgeInfo(&answer);
      }
      PutLittleEndian(static_cast<uint8_t*>(buffer), length, answer);
    }
    return kCommandSuccess;
  }
  NvmePacketBuffer packet(length);
  if (!packet.IsAllocated()) return kCommandNoMemory;
  platform::SrbIoControl& header = packet.Packet()->SrbIoCtrl;
  std::memcpy(header.Signature, platform::QVX_SIG_STR, sizeof header.Signature);
  header.ControlCode = controlCode;
  // No opcode gives a direction here, so the data is copied both ways.
  if (length) std::memcpy(packet.Data(), buffer, length);
  if (!SendCommand(packet.Packet(), length, 0, true, true)) return kCommandTransportFailed;
  if (length) std::memcpy(buffer, packet.Data(), length);
  return kCommandSuccess;
}

bool QV5810::ReadIdentify(uint8_t* buffer, uint32_t nsid, bool controller) {
  if (!buffer) return false;
  NvmePacketBuffer packet(kNvmeIdentifyLength);
  if (!packet.IsAllocated()) return false;
  packet.Packet()->NVMeCmd = BuildIdentify(nsid, controller);
  if (!SendCommand(packet.Packet(), kNvmeIdentifyLength, 0, true, true) || sc_ != 0 || sct_ != 0) return false;
  std::memcpy(buffer, packet.Data(), kNvmeIdentifyLength);
  if (controller) {
    const auto identify = LayoutFrom<IdentifyController>(std::span(buffer, kNvmeIdentifyLength));
    // Only a controller Identify renews the texts. They come space-padded and without a
    // terminator, so the fields are cleared before the copy.
    ClearIdentity();
    std::memcpy(serial_, identify.sn, sizeof identify.sn);
    std::memcpy(model_, identify.mn, sizeof identify.mn);
    std::memcpy(firmware_, identify.fr, sizeof identify.fr);
  }
  return true;
}

int QV5810::ReadFlashId(void* buffer, uint32_t length, uint8_t argument) {
  return SendVendorCommand(buffer, length, BuildReadFlashId(opcodes_[kVendorOpcodeFlashIdRead], length, argument));
}

void QV5810::GetModelNumber(char* out, uint32_t size) const {
  if (!out || size == 0) return;
  // Keeps one byte for the terminator: size 8 gives at most 7 characters.
  uint32_t length = std::min<uint32_t>(size, sizeof model_) - 1;
  std::memcpy(out, model_, length);
  out[length] = '\0';
}

// Adds no terminator of its own, so a size below the field's can cut the text without one. The
// pointer is not checked and must not be null.
void QV5810::GetSerialNumber(char* out, uint32_t size) const {
  std::memcpy(out, serial_, std::min<uint32_t>(size, sizeof serial_));
}

void QV5810::GetFirmwareRevision(char* out, uint32_t size) const {
  std::memcpy(out, firmware_, std::min<uint32_t>(size, sizeof firmware_));
}

// The result is returned beside the match so that DetectBySignature can tell a failed read from a
// foreign signature.
int QV5810::ReadSignature(bool* matches) {
  FlashIdBlock block{};
  int result = ReadFlashId(&block, sizeof block, 0);
  *matches = result == kCommandSuccess && std::memcmp(block.signature, signature_, signatureLength_) == 0;
  return result;
}

bool QV5810::DetectBySignature(StorageDevice* device, bool requireNvmeFlags) {
  detected_ = false;
  device_ = device;
  if (!device) return false;
  if (requireNvmeFlags && !(device->GetFlags() & kNvmeCapableFlags)) return false;
  bool openedHere = false;
  if (!OpenForDetection(&openedHere)) return false;
  bool matches = false;
  int result = ReadSignature(&matches);
  // A drive behind the maker's bridge whose vendor read fails still counts.
  detected_ = result == kCommandSuccess ? matches : (device->GetFlags() & DEVICE_USB_NVME_BRIDGE) != 0;
  if (detected_) device->GetName(driveName_);
  // Closed only when this call opened it, so a device that was open before stays open.
  if (openedHere) device->Close();
  return detected_;
}

bool QV5810::Detect(StorageDevice* device) { return DetectBySignature(device, true); }

bool QV5810::DetectByControllerId(StorageDevice* device) {
  detected_ = false;
  device_ = device;
  if (!device || !(device->GetFlags() & kNvmeCapableFlags)) return false;
  bool openedHere = false;
  if (!OpenForDetection(&openedHere)) return false;
  uint8_t reply[8] = {};
  // On the inbox driver and behind the bridge this request succeeds without filling the reply, so
  // pciId is 0. The search stops at a zero entry, so 0 matches nothing: a bridge drive still
  // counts by its flag, an inbox drive does not.
  if (SendQvxCtrl(reply, sizeof reply, platform::QVX_CTRL_PCI_ID) == kCommandSuccess) {
    uint32_t pciId = platform::LoadLe32(reply);
    bool known = false;
    for (uint32_t i = 0; i < kPciIdTableEntries && pciIds_[i] != 0; ++i) known = known || pciIds_[i] == pciId;
    detected_ = known || (device->GetFlags() & DEVICE_USB_NVME_BRIDGE) != 0;
  }
  if (detected_) device->GetName(driveName_);
  if (openedHere) device->Close();
  return detected_;
}
