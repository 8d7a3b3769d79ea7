/*
 * Drives a fixture board by packing vendor commands into SCSI request blocks. The command methods
 * build a 16-byte CDB, and SendCommand adds the address saved by Attach and sorts the outcome into
 * three answers, which the callers reduce to a bool by different rules. Attach must come first:
 * until it has bound a device, no command is sent.
 */
#include "device/Tester447.h"

#include <cstring>

#include "device/BoardRequest.h"

namespace {

constexpr uint8_t kVendorOpcode = 0xF0;
constexpr uint8_t kSlotPower = 0x40, kSlotIndicator = 0x43, kStatus = 0x42, kBoardInfo = 0x04;
constexpr uint8_t kAllSlotsCode = 0x05, kAllIndicatorsCode = 0x06;
constexpr uint32_t kStatusLength = 16, kBoardInfoLength = 512, kModelOffset = 430, kModelLength = 5;

// Slots 5 to 8 travel as 17 to 20.
uint8_t SlotCode(uint32_t slot) { return static_cast<uint8_t>(slot <= 4 ? slot : slot + 12); }

}  // namespace

Tester447::Answer Tester447::SendCommand(const uint8_t (&cdb)[16], uint8_t* data, uint32_t length) {
  SRB_ExecSCSICmd block;
  std::memset(&block, 0, sizeof block);
  block.SRB_Cmd = SC_EXEC_SCSI_CMD;
  block.SRB_HaId = static_cast<uint8_t>(hostAdapter_);
  block.SRB_Target = static_cast<uint8_t>(target_);
  block.SRB_Lun = static_cast<uint8_t>(lun_);
  block.SRB_Flags = length ? SRB_DIR_IN : 0;
  block.SRB_BufLen = length;
  block.SRB_BufPointer = length ? data : nullptr;
  block.SRB_SenseLen = SENSE_LEN;
  block.SRB_CDBLen = sizeof cdb;
  std::memcpy(block.CDBByte, cdb, sizeof cdb);
  // A request that was not carried out is kept apart from one that ended with an error status,
  // because the pass and fail indicators treat only the former as a failure.
  if (!ExecBoardRequest(*device_, block)) return Answer::None;
  return block.SRB_Status == SS_COMP ? Answer::Completed : Answer::Failed;
}

bool Tester447::SetSlotPower(uint32_t slot, bool on, bool all) {
  if (!device_ || slot > kHighestTesterSlot) return false;
  // Slot 6 switched on becomes F0 40 12 01, since 6 + 12 = 18 = 12h. The range check above applies
  // even with the all flag, although the slot is then not sent.
  const uint8_t cdb[16] = {kVendorOpcode, kSlotPower, all ? kAllSlotsCode : SlotCode(slot), on};
  return SendCommand(cdb, nullptr, 0) == Answer::Completed;
}

Tester447::Answer Tester447::SendSlotIndicator(uint32_t slot, bool on, bool all) {
  if (!device_) return Answer::Failed;
  uint8_t code;
  if (all) {
    code = slot == 0 ? kAllIndicatorsCode : kAllSlotsCode;
  } else {
    if (slot > kHighestTesterSlot) return Answer::Failed;
    code = SlotCode(slot);
  }
  const uint8_t cdb[16] = {kVendorOpcode, kSlotIndicator, code, on};
  return SendCommand(cdb, nullptr, 0);
}

bool Tester447::ReadStatus(uint8_t out[3]) {
  if (!device_) return false;
  uint8_t reply[kStatusLength] = {};
  uint8_t cdb[16] = {kVendorOpcode, kStatus};
  cdb[11] = 0x10;
  if (SendCommand(cdb, reply, sizeof reply) != Answer::Completed) {
    // Only the first byte is cleared on failure; the other two keep the caller's values.
    out[0] = 0;
    return false;
  }
  if (std::memcmp(reply, "QVX", 3) == 0) {
    out[0] = reply[4];
    out[1] = reply[5];
    out[2] = 0;
  }
  return true;
}

bool Tester447::ReadBoardInfo(char out[6]) {
  if (!device_) return false;
  uint8_t reply[kBoardInfoLength] = {};
  uint8_t cdb[16] = {kVendorOpcode, kBoardInfo};
  cdb[11] = 0x01;
  if (SendCommand(cdb, reply, sizeof reply) != Answer::Completed) {
    out[0] = '\0';
    return false;
  }
  // Copies bytes 430 to 434 of the reply; the terminator goes into out[5], so the caller's buffer
  // needs all six bytes.
  std::memcpy(out, reply + kModelOffset, kModelLength);
  out[kModelLength] = '\0';
  return true;
}

bool Tester447A::Attach(StorageDevice* device) {
  device_ = device;
  hostAdapter_ = device->GetPort();
  target_ = device->GetTarget();
  lun_ = device->GetLun();
  // Cleared before the inquiry, so that an object offered a second device does not stay attached
  // on the strength of the first.
  attached_ = false;
  char vendor[9] = {}, product[17] = {};
  if (device->InquiryStrings(nullptr, nullptr, vendor, product, nullptr)) {
    // Only the first 7 and 6 characters are compared, so whatever follows them in the fields does
    // not matter.
    attached_ = std::memcmp(vendor, "QVXPCIE", 7) == 0 && std::memcmp(product, "TESTER", 6) == 0;
  }
  return attached_;
}

bool Tester447A::SetSlotPass(uint32_t slot) {
  return !attached_ || SendSlotIndicator(slot, true, false) != Answer::None;
}

bool Tester447A::SetSlotFail(uint32_t slot) {
  return !attached_ || SendSlotIndicator(slot, false, false) != Answer::None;
}

void Tester447A::SetAllSlots() {
  if (attached_) SetSlotIndicator(0, true, true);
}

uint32_t Tester447A::ReadSlotMask() {
  uint8_t status[3] = {};
  if (!ReadStatus(status)) return 0;
  // Inverted so that a set bit means occupied. For status bytes ECh and F0h this gives 13h and
  // 0Fh: bits 0 and 1 stay, bit 4 moves to bit 3, which makes 0Bh, and with one slot group the
  // second byte adds F0h for a mask of FBh.
  uint8_t first = static_cast<uint8_t>(~status[0]), second = static_cast<uint8_t>(~status[1]);
  uint32_t mask = (first & 0x07) | ((first >> 4) & 1) << 3;
  if (slotGroups_ == 1) mask |= (second & 0x0F) << 4;
  return mask;
}
