#pragma once
// The fixture's hardware in the simulated machine: the maker's boards behind their USB disks
// (the PCIe test adapter of a fixture and the one-slot power board) and the bridge driver's
// device, which shows the fixture's PCIe switches. Internal to sim/.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/PlxDriverIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

// The board behind a test adapter's or power board's disk. Test adapter CDBs (first byte F0h):
// 40h slot power, 43h slot indicator (code: the slot, 0 to 4 as itself, 5 to 8 as 17 to 20, 5
// or 6 for all slots; then 1 on or pass, 0 off or fail), 42h status (byte 11 = 10h; 16 bytes:
// "QVX", then two bytes whose 0 bits mark occupied slots), 04h board information (byte 11 = 01h;
// 512 bytes, the model at 430). Power board CDB: C0h 52h, on, FFh, seven zero bytes, 08h, with
// up to 36 bytes of reply. Slot power switches the disk of the slot through the machine.
class MakerBoard {
 public:
  // Switches a disk's power; called under the machine's lock.
  using PowerSwitch = std::function<void(uint32_t disk, bool on)>;
  MakerBoard(const DiskSettings& settings, PowerSwitch power);

  // A vendor CDB of the board; any other CDB is an INVALID COMMAND OPERATION CODE.
  ScsiOutcome Execute(const uint8_t* cdb, uint8_t cdbLength, std::span<uint8_t> data);
  SlotIndicator Indicator(uint32_t slot) const;

 private:
  ScsiOutcome TestAdapterCommand(const uint8_t* cdb, std::span<uint8_t> data);
  ScsiOutcome PowerBoardCommand(const uint8_t* cdb, std::span<uint8_t> data);
  // The slots a slot code names: one, or all for 5 and 6; none for a code that names none.
  std::vector<uint32_t> SlotsOfCode(uint8_t code) const;
  void PowerSlot(uint32_t slot, bool on);

  DiskKind kind_;
  std::string model_;
  std::vector<std::optional<uint32_t>> slots_;
  PowerSwitch power_;
  std::array<SlotIndicator, 9> indicators_{};
};

// "\??\Plx8748Dev": present while the bridge driver is loaded. It keeps a snapshot of the switch
// records, taken when it loads and on every query request, and answers the read request from it;
// the port status is taken fresh. The update, restore and power notices are accepted. Requests
// sent without waiting stay pending for the set time.
class BridgeDriverNode : public Node {
 public:
  using DiskLookup = std::function<DiskNode*(uint32_t number)>;
  BridgeDriverNode(const std::vector<PcieSwitchSettings>& switches, DiskLookup disk);

  bool Answers(std::string_view name) const override;
  bool Present() const override { return loaded_; }
  void Load();
  void Unload() { loaded_ = false; }
  void SetPendingMs(uint32_t ms) { pendingMs_ = ms; }
  uint32_t PendingMs(uint32_t) const override { return pendingMs_; }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;

 private:
  std::array<platform::BridgeSwitchInfo, platform::kBridgeSwitchRecords> SwitchRecords() const;

  const std::vector<PcieSwitchSettings>& switches_;
  DiskLookup disk_;
  bool loaded_ = false;
  uint32_t pendingMs_ = 0;
  std::array<platform::BridgeSwitchInfo, platform::kBridgeSwitchRecords> snapshot_{};
};

}  // namespace sim
