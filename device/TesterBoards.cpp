/*
 * Keeps the table of attached fixture boards and answers the program's questions about the
 * fixture. Initialisation scans a device list, fills the table from it and installs the switch
 * driver; later calls reach the boards through the table, where null means no board. The switch
 * records decide whether slot data comes from a board or from the driver. A failed driver
 * installation empties the table, so entry 0 also tells whether initialising or reloading
 * succeeded.
 */
#include "device/TesterBoards.h"

#include <cstring>
#include <string>

#include "device/CommonServices.h"
#include "device/PlxDriver.h"
#include "platform/Files.h"

AspiLib BoardDeviceList;
Tester447A TesterBoards[kTesterBoardCount];
Tester447A* AttachedTesterBoards[kTesterBoardCount] = {};

namespace {

constexpr uint32_t kReloadWaitMs = 250;

void ClearAttachedBoards() {
  for (Tester447A*& board : AttachedTesterBoards) board = nullptr;
}

// The board objects keep the device pointers they were bound to, so the table is emptied together
// with the list those devices came from.
void DropBoards() {
  BoardDeviceList.ResetAll();
  ClearAttachedBoards();
}

bool AnyBoardAttached() {
  for (Tester447A* board : AttachedTesterBoards) {
    if (board) return true;
  }
  return false;
}

// Attaches the boards of the scanned list in scan order: up to three "QV447" boards, or one
// "QV446" board found before any other, which ends the search. Other models are skipped and the
// same object is offered the next device.
void AttachBoards() {
  int attached = 0;
  for (uint32_t index = 0; index < BoardDeviceList.Count() && attached < kTesterBoardCount; ++index) {
    Tester447A& board = TesterBoards[attached];
    if (!board.Attach(BoardDeviceList.Device(index))) continue;
    char model[6] = {};
    // The result can be ignored: a failed read leaves an empty model, which matches neither name
    // below.
    board.ReadBoardInfo(model);
    if (std::strcmp(model, "QV447") == 0) {
      board.SetBoardKind(kQv447BoardKind);
      board.SetSlotGroups(2);
      AttachedTesterBoards[attached++] = &board;
    } else if (std::strcmp(model, "QV446") == 0 && attached == 0) {
      board.SetBoardKind(kQv446BoardKind);
      board.SetSlotGroups(1);
      AttachedTesterBoards[attached++] = &board;
      break;
    }
  }
}

// Writes and installs the driver; on failure the boards are dropped.
bool InstallDriverOrDropBoards() {
  std::string path;
  if (!WritePlxDriverFile(path) || !InstallPlxDriver(path)) {
    DropBoards();
    return false;
  }
  return true;
}

// The board that group `group` of a PEX 8748 switch reads; null when it is not attached.
Tester447A* BoardOfGroup(int group) { return AttachedTesterBoards[group % 2]; }

// Null for a group outside the records, negative ones included, so callers can pass an unchecked
// group and must test the result.
const platform::BridgeSwitchInfo* SwitchRecord(int group) {
  if (group < 0 || group >= static_cast<int>(platform::kBridgeSwitchRecords)) return nullptr;
  return &BridgeSwitchInfos[group];
}

template <typename Operation>
bool ForEachAttachedBoard(Operation operation) {
  bool any = false;
  for (Tester447A* board : AttachedTesterBoards) {
    if (!board) continue;
    operation(*board);
    any = true;
  }
  return any;
}

uint32_t BoardIndexOfPort(uint32_t port) {
  const int type = GetTesterType(0);
  // Ports 1 to 3 and 12 fall to board 0, 4 to 7 to board 1 and 8 to 11 to board 2. The remainder
  // keeps the index within the three-entry table for any port.
  return type == kTesterTypeTwelvePort || type == kTesterTypeEightSlot ? 0 : (port % 12) / 4;
}

bool SetPortIndicator(uint32_t port, bool pass) {
  Tester447A* board = AttachedTesterBoards[BoardIndexOfPort(port)];
  if (!board) return false;
  // With four-slot boards, port 9 is slot 1 of board 2, and port 12 is slot 4 of board 0. On the
  // eight-slot board the remainder would turn port 8 into slot 0, so the port is used unchanged.
  uint32_t slot = GetTesterType(0) == kTesterTypeEightSlot ? port : port % 8;
  return pass ? board->SetSlotPass(slot) : board->SetSlotFail(slot);
}

}  // namespace

bool InitTesterBoards() {
  BoardDeviceList.Scan(kBoardScanFlags, kBoardScanTimeoutSeconds);
  ClearAttachedBoards();
  AttachBoards();
  // The result needs no check here: on failure the table has been emptied, and the return below
  // reports that.
  InstallDriverOrDropBoards();
  return AttachedTesterBoards[0] != nullptr;
}

void ReleaseTesterBoards() {
  // The driver is uninstalled before its file is deleted, so that the service does not outlive the
  // file it was installed from.
  DropBoards();
  UninstallPlxDriver();
  std::string path = GetPlxDriverPath();
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

bool ReloadPlxDriver() {
  UninstallPlxDriver();
  Delay(kReloadWaitMs);
  InstallDriverOrDropBoards();
  return AttachedTesterBoards[0] != nullptr;
}

bool IsPlxTesterReady() {
  uint32_t ids = 0;
  // The combined value is zero only when no record holds an id. When the records hold nothing but
  // the PEX 8748 id or zero, it equals that id, and a board is required as well.
  for (const platform::BridgeSwitchInfo& record : BridgeSwitchInfos) ids |= record.pciId;
  if (ids == 0) return false;
  if (ids == platform::kPex8748PciId && !AnyBoardAttached()) return false;
  return PlxDeviceOpens();
}

int GetTesterType(int group) {
  const platform::BridgeSwitchInfo* record = SwitchRecord(group);
  if (!record) return kTesterTypeNone;
  if (record->pciId == platform::kPex8748PciId) {
    // Groups 0 and 2 share board 0, and groups 1 and 3 share board 1. The board kinds 4 and 8
    // equal the tester type constants, so the kind is returned as the type.
    Tester447A* board = BoardOfGroup(group);
    return board ? static_cast<int>(board->GetBoardKind()) : kTesterTypeNone;
  }
  return record->pciId == platform::kPex8618PciId ? kTesterTypeTwelvePort : kTesterTypeNone;
}

int ShownPortNumber(int port) { return GetTesterType(0) == kTesterTypeTwelvePort ? port + 1 : port; }

uint32_t GetTesterSlotMask(int group) {
  const platform::BridgeSwitchInfo* record = SwitchRecord(group);
  if (!record) return 0;
  if (record->pciId == platform::kPex8748PciId) {
    Tester447A* board = BoardOfGroup(group);
    return board ? board->ReadSlotMask() : 0;
  }
  // SwitchRecord limits the group by the number of records, not by the size of slotMask, hence the
  // separate bound before it is used as an index.
  if (record->pciId != platform::kPex8618PciId || group > 1) return 0;
  platform::PlxPortStatus status{};
  return PlxReadPortStatus(&status, sizeof status) ? status.slotMask[group] : 0;
}

bool PowerOnAllTesterSlots() {
  return ForEachAttachedBoard([](Tester447A& board) { board.AllSlotsOn(); });
}

bool PowerOffAllTesterSlots() {
  return ForEachAttachedBoard([](Tester447A& board) { board.AllSlotsOff(); });
}

bool SetAllTesterSlotIndicators() {
  return ForEachAttachedBoard([](Tester447A& board) { board.SetAllSlots(); });
}

bool SetTesterPortPassIndicator(uint32_t port) { return SetPortIndicator(port, true); }
bool SetTesterPortFailIndicator(uint32_t port) { return SetPortIndicator(port, false); }

int TesterBoardOfPort(uint32_t port) {
  // Uses the same mapping as the indicators, so the answer names the board that an indicator call
  // for this port addresses.
  const uint32_t board = BoardIndexOfPort(port);
  return AttachedTesterBoards[board] ? static_cast<int>(board) : -1;
}
