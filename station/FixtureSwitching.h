#pragma once
// The switching of drive power without a window: the PCIe-switch fixture's slots with their
// retries and waits, the drivers of the detected drives stopped and resumed around it, the
// switch records read afresh, the one-slot power boards found, and the drives behind the maker's
// USB-NVMe bridge switched. Main thread only: every wait is a Delay, so window messages keep
// flowing during a sequence.

#include <cstdint>

#include "device/OneSlotPowerBoard.h"

inline constexpr int kOneSlotTesterCount = 12;

// The one-slot power boards found, in discovery order without gaps.
extern OneSlotTesterRecord OneSlotTesterTable[kOneSlotTesterCount];
// Set by the default power-on when it had to take the full off/on cycle.
extern uint8_t FullPowerCycleTaken;
// Ends the fixture endurance loops after their current pass.
extern uint8_t TesterTestStop;

// Every slot off: the fixture asked up to four times whether it is ready (nothing when it never
// is), the driver warned (up to four tries), 500 ms, the slots off (up to four tries), 500 ms.
void PCIeTesterPowerOff();
// Every slot on, the driver told, and the slots that linked counted; while none linked although
// slots are populated, up to two power cycles with longer waits. The number of linked slots of
// switches 0 and 1; 0 when no slot is populated.
int PCIeTesterPowerOn();

// The maker's miniport told to stop or resume its driver, on every detected drive; the resume
// then waits `waitMs` when it is at least 1.
void StopNvmeDriverAllPorts();
void ResumeNvmeDriverAllPorts(uint32_t waitMs);

// The switch records read afresh into BridgeSwitchInfos: through the query and a 2048-byte read,
// or with the read request alone and 4096 bytes out. Each read lands in a buffer of its own
// size, of which only the three records are kept. False, with BridgeSwitchInfos as it was, when
// a request failed.
bool QueryBridgeSwitchInfos();
bool ReadBridgeSwitchInfos();
// The number of linked slots of switch 0, or of switches 0 and 1.
int LinkedSlotCount(int switches);

// Fills OneSlotTesterTable from the disk numbers 0 to 23, at most twelve boards after the
// records already found; 1 when a board was found.
int FindOneSlotTesters();
void ClearOneSlotTesterTable();

// Every detected drive behind the maker's USB-NVMe bridge switched off (then 1000 ms), or on
// (then the delay in seconds when it is at least 4, else 5500 ms).
void UsbBridgePortsPowerOff();
void UsbBridgePortsPowerOn(int delaySeconds);
