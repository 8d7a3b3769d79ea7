/*
 * Simulates a fixture's boards and its bridge driver. MakerBoard decodes the vendor CDBs sent to a
 * board's disk, switches slot power through a callback, and builds the status and identity replies
 * from its settings. BridgeDriverNode answers control codes with switch records that SwitchRecords
 * computes from the settings and the current state of the disks. A query refreshes the stored
 * snapshot and a read returns it, so a caller that wants current records has to query first.
 */
#include "sim/FixtureNodes.h"

#include <algorithm>
#include <cstring>

#include "platform/ErrorCodes.h"
#include "platform/Paths.h"

namespace sim {

using namespace platform;

namespace {

constexpr uint8_t kTestAdapterOpcode = 0xF0;
constexpr uint8_t kSlotPower = 0x40, kSlotIndicator = 0x43, kStatus = 0x42, kBoardInfo = 0x04;
constexpr uint8_t kPowerBoardOpcode = 0xC0, kPowerBoardPower = 0x52;
constexpr size_t kStatusLength = 16, kBoardInfoLength = 512, kModelOffset = 430, kModelLength = 5;
constexpr uint32_t kSlots = 9;

// Copies as much as fits: an 8-byte buffer gets the first half of a 16-byte status, and in a
// longer buffer the bytes after the reply keep their content.
void Put(std::span<uint8_t> data, std::span<const uint8_t> reply) {
  std::memcpy(data.data(), reply.data(), std::min(data.size(), reply.size()));
}

// The id that the drive behind a switch port reports as its controller id: bits 0-7 and 16-23
// of its PCI location (the maker's driver reports the location it was given).
uint32_t PortIdOf(const DiskSettings& disk) {
  uint32_t code = disk.kind == DiskKind::NvmeMiniport ? disk.controllerId : disk.pci.Code();
  // For example, 0x00030008 gives 0x08 from the low byte and 0x03 moved to bits 8-15, together
  // 0x0308.
  return (code & 0xFF) | ((code >> 16) & 0xFF) << 8;
}

}  // namespace

// The board keeps copies of the settings it needs, so later changes to them do not reach it.
MakerBoard::MakerBoard(const DiskSettings& settings, PowerSwitch power)
    : kind_(settings.kind), model_(settings.boardModel), slots_(settings.slots), power_(std::move(power)) {}

SlotIndicator MakerBoard::Indicator(uint32_t slot) const {
  return slot < indicators_.size() ? indicators_[slot] : SlotIndicator::Off;
}

ScsiOutcome MakerBoard::Execute(const uint8_t* cdb, uint8_t cdbLength, std::span<uint8_t> data) {
  // The handlers read up to cdb[11], so a CDB shorter than 12 bytes is not passed on and ends in
  // the check condition below.
  if (kind_ == DiskKind::TestAdapter && cdb[0] == kTestAdapterOpcode && cdbLength >= 12) {
    return TestAdapterCommand(cdb, data);
  }
  if (kind_ == DiskKind::PowerBoard && cdb[0] == kPowerBoardOpcode && cdbLength >= 12) {
    return PowerBoardCommand(cdb, data);
  }
  // Also the answer when one kind of board gets the other kind's opcode.
  return CheckCondition(0x05, 0x20, 0x00);
}

// The indices returned lie between 0 and 8, the range of indicators_, which is why
// TestAdapterCommand can index that array unchecked. kSlots and the array's size have to stay
// equal.
std::vector<uint32_t> MakerBoard::SlotsOfCode(uint8_t code) const {
  if (code == 5 || code == 6) {
    std::vector<uint32_t> all(kSlots);
    for (uint32_t slot = 0; slot < kSlots; ++slot) all[slot] = slot;
    return all;
  }
  if (code <= 4) return {code};
  // Codes 5 and 6 already stand for all slots, so slots 5 to 8 are shifted by 12: code 17 is slot
  // 5 and code 20 is slot 8.
  if (code >= 17 && code <= 20) return {code - 12u};
  return {};
}

void MakerBoard::PowerSlot(uint32_t slot, bool on) {
  // A slot the board lacks, or one without a disk, is passed over silently, so the all-slots codes
  // also work on a board with fewer than nine.
  if (slot < slots_.size() && slots_[slot]) power_(*slots_[slot], on);
}

ScsiOutcome MakerBoard::TestAdapterCommand(const uint8_t* cdb, std::span<uint8_t> data) {
  switch (cdb[1]) {
    case kSlotPower:
    case kSlotIndicator: {
      std::vector<uint32_t> slots = SlotsOfCode(cdb[2]);
      // Checked before the loop, so a refused command has changed no slot.
      if (slots.empty() || cdb[3] > 1) return InvalidField();
      for (uint32_t slot : slots) {
        if (cdb[1] == kSlotPower) {
          PowerSlot(slot, cdb[3] == 1);
        } else {
          indicators_[slot] = cdb[3] == 1 ? SlotIndicator::Pass : SlotIndicator::Fail;
        }
      }
      return {};
    }
    case kStatus: {
      if (cdb[11] != 0x10) return InvalidField();
      // A 0 bit marks an occupied slot: slots 0 to 2 at bits 0 to 2 of the first byte, slot 3 at
      // its bit 4, and on the eight-slot board slots 4 to 7 at bits 0 to 3 of the second byte.
      uint8_t reply[kStatusLength] = {'Q', 'V', 'X', 0, 0xFF, 0xFF};
      // On other models the second status byte stays 0xFF, whatever their slots hold.
      bool eightSlots = model_ == "QV446";
      for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot]) continue;
        // Occupied means that a disk is assigned to the slot, powered or not. With slots 0, 3 and
        // 5 filled on the eight-slot board, the first byte becomes 0xEE and the second 0xFD.
        if (slot < 3) reply[4] &= static_cast<uint8_t>(~(1u << slot));
        if (slot == 3) reply[4] &= static_cast<uint8_t>(~0x10u);
        if (eightSlots && slot >= 4 && slot < 8) reply[5] &= static_cast<uint8_t>(~(1u << (slot - 4)));
      }
      Put(data, reply);
      return {};
    }
    case kBoardInfo: {
      if (cdb[11] != 0x01) return InvalidField();
      std::vector<uint8_t> reply(kBoardInfoLength, 0);
      const char banner[] = "QVXPCIE TESTER";
      // The banner goes in without its terminating zero; the rest of the reply is zero already.
      std::memcpy(reply.data(), banner, sizeof banner - 1);
      // A longer model name is cut to five characters, and a shorter one is followed by the
      // buffer's zeros.
      std::memcpy(reply.data() + kModelOffset, model_.data(), std::min(model_.size(), kModelLength));
      Put(data, reply);
      return {};
    }
    default: return InvalidField();
  }
}

ScsiOutcome MakerBoard::PowerBoardCommand(const uint8_t* cdb, std::span<uint8_t> data) {
  // Every byte is checked before the power is switched, so a malformed CDB has no effect.
  if (cdb[1] != kPowerBoardPower || cdb[2] > 1 || cdb[3] != 0xFF || cdb[11] != 0x08) return InvalidField();
  PowerSlot(0, cdb[2] == 1);
  // The fourth byte echoes the requested power state.
  const uint8_t reply[] = {'Q', 'V', 'X', cdb[2]};
  Put(data, reply);
  return {};
}

BridgeDriverNode::BridgeDriverNode(const std::vector<PcieSwitchSettings>& switches, DiskLookup disk)
    : Node(kPlxDeviceName), switches_(switches), disk_(std::move(disk)) {}

bool BridgeDriverNode::Answers(std::string_view name) const {
  // "\??\Plx8748Dev" and "\\.\Plx8748Dev" name the same device.
  return Node::Answers(name) || EqualsIgnoreCase(name, "\\\\.\\Plx8748Dev");
}

void BridgeDriverNode::Load() {
  loaded_ = true;
  // A read that comes before the first query returns the state of this moment.
  snapshot_ = SwitchRecords();
}

std::array<BridgeSwitchInfo, kBridgeSwitchRecords> BridgeDriverNode::SwitchRecords() const {
  std::array<BridgeSwitchInfo, kBridgeSwitchRecords> records{};
  for (const PcieSwitchSettings& pcieSwitch : switches_) {
    // Records are indexed by switch number, which has to be below kBridgeSwitchRecords; the record
    // of a number that no switch uses stays zero.
    BridgeSwitchInfo& record = records[pcieSwitch.number];
    record.pciId = pcieSwitch.pciId;
    record.portCount = static_cast<uint32_t>(pcieSwitch.ports.size());
    for (uint32_t port = 0; port < pcieSwitch.ports.size(); ++port) {
      DiskNode* disk = pcieSwitch.ports[port] ? disk_(*pcieSwitch.ports[port]) : nullptr;
      // An empty port, or one whose disk the lookup does not find, counts in portCount but sets no
      // mask bit.
      if (!disk) continue;
      // The link of an NVMe drive follows its power, that of other disks their presence. With
      // disks at ports 0 and 2 and only the second linked, the masks are 0x5 populated and 0x4
      // linked.
      bool linked = disk->Nvme() ? disk->Nvme()->Powered() : disk->Present();
      record.populatedSlotMask |= 1u << port;
      if (linked) record.linkedSlotMask |= 1u << port;
      record.ports[port].portId = PortIdOf(disk->Settings());
      record.ports[port].linked = linked;
    }
  }
  return records;
}

bool BridgeDriverNode::IoControl(Request& request, uint64_t, uint32_t code, std::span<const uint8_t>,
                                 std::span<uint8_t> output, uint32_t& returned) {
  switch (code) {
    case IOCTL_PLX_QUERY_TESTER_INFO: snapshot_ = SwitchRecords(); return true;
    case IOCTL_PLX_UPDATE_PCI:
    case IOCTL_PLX_RESTORE_PCI:
    case IOCTL_PLX_POST_POWER_ON:
    case IOCTL_PLX_PRE_POWER_OFF: return true;
    case IOCTL_PLX_READ_TESTER_INFO: {
      if (output.size() < sizeof snapshot_) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
      // Clears the whole buffer first, so that bytes beyond the records do not keep old content.
      std::fill(output.begin(), output.end(), 0);
      std::memcpy(output.data(), snapshot_.data(), sizeof snapshot_);
      returned = sizeof snapshot_;
      return true;
    }
    case IOCTL_PLX_PORT_STATUS: {
      if (output.size() < sizeof(PlxPortStatus)) return request.Fail(ERROR_INSUFFICIENT_BUFFER);
      auto records = SwitchRecords();
      // Reports the populated slots of switches 0 and 1, not the linked ones.
      PlxPortStatus status{{records[0].populatedSlotMask, records[1].populatedSlotMask}};
      std::memcpy(output.data(), &status, sizeof status);
      returned = sizeof status;
      return true;
    }
    default: return request.Fail(ERROR_INVALID_FUNCTION);
  }
}

}  // namespace sim
