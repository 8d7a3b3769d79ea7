#pragma once
// The PCIe fixture as the main window and the workers use it: up to three fixture boards found
// in their own device list, the bridge driver installed for the fixture's switches, the tester
// type, the occupied slots, the power of all slots and the pass/fail indicators.
//
// A station works either with up to three "QV447" boards or with exactly one "QV446" board.
// Everything but the per-port indicators and the ready check runs on the main thread; the
// workers set the indicators under the named mutex "ThreadLed", and the ready check's use of the
// bridge driver's device is serialised with every other use of it (device/PlxDriver.h).

#include <cstdint>

#include "device/AspiLib.h"
#include "device/Tester447.h"

inline constexpr int kTesterBoardCount = 3;
// The scan of the board list: the maker's test adapters, 10 seconds per command.
inline constexpr uint32_t kBoardScanFlags = SCAN_TEST_ADAPTER;
inline constexpr uint32_t kBoardScanTimeoutSeconds = 10;

// Tester types (GetTesterType).
inline constexpr int kTesterTypeNone = 0;
inline constexpr int kTesterTypeFourSlot = 4;    // PEX 8748 switch with "QV447" boards
inline constexpr int kTesterTypeEightSlot = 8;   // PEX 8748 switch with one "QV446" board
inline constexpr int kTesterTypeTwelvePort = 12;  // PEX 8618 switch

// The device list in which the boards are found, the three board objects, and the boards
// attached (index k is board k; null where none is).
extern AspiLib BoardDeviceList;
extern Tester447A TesterBoards[kTesterBoardCount];
extern Tester447A* AttachedTesterBoards[kTesterBoardCount];

// Scans the board list, attaches the boards found in scan order, writes and installs the bridge
// driver; when that fails, the boards are dropped again. True when board 0 is attached.
bool InitTesterBoards();
// Drops the boards, removes the driver's service and deletes the driver file.
void ReleaseTesterBoards();
// Removes the driver, waits 250 ms, writes and installs it again; the boards are not searched
// again (they are dropped when the installation fails). True when board 0 is attached.
bool ReloadPlxDriver();

// The switch records show a switch (a PEX 8748 only together with an attached board) and the
// bridge driver's device opens.
bool IsPlxTesterReady();
// 12 for a PEX 8618 switch in record `group`; for a PEX 8748 switch the board kind of board
// (group mod 2) when it is attached; 0 otherwise.
int GetTesterType(int group);
// The occupied slots of the group: from board (group mod 2) behind a PEX 8748 switch, from the
// driver's port status (groups 0 and 1) behind a PEX 8618 switch; 0 otherwise.
uint32_t GetTesterSlotMask(int group);
// The number an operator sees for a UI port (0 to 11): from 1 on the twelve-port switch fixture,
// else from 0.
int ShownPortNumber(int port);

// Every slot of every attached board on or off, or every indicator on; true when a board was
// attached (the boards' answers are not judged).
bool PowerOnAllTesterSlots();
bool PowerOffAllTesterSlots();
bool SetAllTesterSlotIndicators();
// The pass or fail indicator of the slot of a one-based port number (UI port index + 1): board
// 0 on types 12 and 8, else (port mod 12) / 4; slot port mod 8, the port itself on type 8. False
// when that board is not attached or did not answer within its bound (device/BoardRequest.h);
// otherwise true, whatever the board answered.
bool SetTesterPortPassIndicator(uint32_t port);
bool SetTesterPortFailIndicator(uint32_t port);
// The board (0 to 2) of that port's slot; -1 when that board is not attached.
int TesterBoardOfPort(uint32_t port);
