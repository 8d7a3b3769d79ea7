#pragma once
// A fixture board: the maker's PCIe test adapter, reached over USB as a SCSI device (INQUIRY
// vendor "QVXPCIE", product "TESTER"), that switches the power of the fixture's drive slots and
// lights each slot's pass/fail indicator. Two models exist: "QV447" (board kind 4, two slot
// groups) and "QV446" (board kind 8, one group of eight slots). Every command is one request
// block with a vendor CDB whose first byte is F0h.
//
// Slots are numbered 0 to 8; slots 0 to 4 are sent as themselves, 5 to 8 as 17 to 20; codes 5
// and 6 stand for all slots. A slot outside 0 to 8 is refused without a command. A command that
// the board does not answer within its bound (device/BoardRequest.h) has failed.

#include <cstdint>

#include "device/StorageDevice.h"

inline constexpr uint32_t kHighestTesterSlot = 8;
inline constexpr uint32_t kQv447BoardKind = 4;
inline constexpr uint32_t kQv446BoardKind = 8;

class Tester447 {
 public:
  bool SetSlotPower(uint32_t slot, bool on, bool all);
  void AllSlotsOn() { SetSlotPower(0, true, true); }
  void AllSlotsOff() { SetSlotPower(0, false, true); }
  // With the all flag: code 06h for slot 0, 05h for any other slot (not range-checked).
  bool SetSlotIndicator(uint32_t slot, bool on, bool all) {
    return SendSlotIndicator(slot, on, all) == Answer::Completed;
  }
  // The two status bytes into out[0] and out[1], out[2] = 0, when the reply begins with "QVX";
  // true whenever the command completed (out is left as it was for another reply).
  bool ReadStatus(uint8_t out[3]);
  // The five-character model ("QV447", "QV446"), NUL-terminated.
  bool ReadBoardInfo(char out[6]);
  bool IsAttached() const { return attached_; }
  uint32_t GetBoardKind() const { return boardKind_; }
  void SetBoardKind(uint32_t kind) { boardKind_ = kind; }
  void SetSlotGroups(uint32_t groups) { slotGroups_ = groups; }

 protected:
  // What became of a command: completed, failed (also refused unsent), or not answered in time.
  enum class Answer { Completed, Failed, None };
  // One vendor CDB (16 bytes) with `length` bytes in (none when 0).
  Answer SendCommand(const uint8_t (&cdb)[16], uint8_t* data, uint32_t length);
  Answer SendSlotIndicator(uint32_t slot, bool on, bool all);

  StorageDevice* device_ = nullptr;  // the board's USB bridge, not owned
  bool attached_ = false;
  uint32_t hostAdapter_ = 0, target_ = 0, lun_ = 0;
  uint32_t boardKind_ = 0;
  uint32_t slotGroups_ = 0;
};

class Tester447A : public Tester447 {
 public:
  // Binds the device; true when it is a fixture board.
  bool Attach(StorageDevice* device);
  // Pass (indicator on) or fail (off) of one slot; nothing when the board is not attached. False
  // only when the board did not answer in time, whatever else it answered.
  bool SetSlotPass(uint32_t slot);
  bool SetSlotFail(uint32_t slot);
  // All indicators on (F0 43 06 01); nothing when the board is not attached.
  void SetAllSlots();
  // The occupied slots: bits 0 to 3 from the first status byte (bits 0, 1, 2 and 4), on a board
  // of one slot group bits 4 to 7 from bits 0 to 3 of the second; a 0 status bit is occupied.
  uint32_t ReadSlotMask();
};
