#pragma once
// The port map: the drive of each of the twelve UI ports, rebuilt by every drive scan of the
// main window, which maps the scanned drives onto the ports; and the four port masks (bit i =
// UI port i) that select, show and track the ports. A UI port holds a drive when its controller
// is set and reports itself detected.

#include <cstdint>

#include "device/FlashIdBlock.h"
#include "device/QV5813RN.h"

inline constexpr int kUiPortCount = 12;

// Slot and switch port of a port that is not on a fixture.
inline constexpr uint8_t kNoFixtureSlot = 255;
// The run mode of a port without a drive, beside those of the flash-ID block.
inline constexpr uint8_t kRunModeNoCard = 10;

inline constexpr int kLocationTextLength = 20;

struct PortMapEntry {
  uint8_t Slot = 0;        // slot within the fixture board; kNoFixtureSlot on the plain mapping
  uint8_t SwitchPort = 0;  // the PCIe-switch downstream port of the slot; kNoFixtureSlot for none
  uint32_t DiskNumber = 0;  // N of PhysicalDriveN or ScsiN that the drive was opened by
  char LocationText[kLocationTextLength] = {};  // USB bridge: the location word as "%08X"
  uint8_t RunMode = kRunModeRom;  // as the port panels last drew it; kRunModeNoCard: skipped by a run
  uint32_t DeviceId = 0;  // fixture: the switch port's downstream-port id; plain: the controller id
  QV5813RN* Controller = nullptr;  // the controller object of the drive on this port; null: no drive
};

extern PortMapEntry PortMap[kUiPortCount];

// True when the entry holds a drive.
inline bool PortHasDrive(const PortMapEntry& entry) { return entry.Controller != nullptr && entry.Controller->IsDetected(); }

// Where the entry's drive sits, as its mapping recorded it: the drive's controller id (a PCI
// location, a switch port's downstream-port id, or behind the USB bridge the location word of
// its location text). Meaningful only for an entry that holds a drive.
uint32_t PlaceOf(const PortMapEntry& entry);

// Ports selected for the next run.
extern uint32_t SelectedPortMask;
// One bit: the port whose data the information pages show.
extern uint32_t CurrentPortMask;
// Ports mapped at the last scan.
extern uint32_t ScannedPortMask;
// Ports whose worker still runs; outside the main window's first show only under the named
// mutex "ThreadMap".
extern uint32_t RunningPortMask;

inline constexpr uint32_t PortBit(int port) { return uint32_t{1} << port; }
