#pragma once
// The station's drive scan and the mapping of the drives it bound onto the twelve UI ports, by
// the rule that applies: the PCIe-switch fixture's slot wiring, the USB bridge's location words
// ordered by hub, the fixed USB port file the operator recorded, or plain scan order. Each rule
// rebuilds PortMap and sets SelectedPortMask and ScannedPortMask to the mapped ports and
// CurrentPortMask to the first mapped port whose drive reports a capacity (0 when none).
// Main thread only, never while workers run.

#include <array>
#include <cstdint>
#include <optional>

#include "device/PortMap.h"
#include "device/QV5813RN.h"

// The operator's record of which USB port (low 24 bits of a drive's location word, "%06X") is
// which UI port: [INITIAL] PORTINDEX0 to PORTINDEX11. The drive-rooted name lies in the system
// folder (platform/Paths.h).
inline constexpr char kFixUsbPortFile[] = "C:\\FixUsbPort.set";

// 1 only while the fixed USB ports are recorded, so that the scan then ignores the file.
extern uint8_t FixPortDone;

// The number of the disk that the controller's drive was opened by; 0 when it is unbound.
uint32_t GetDeviceDiskNumber(const QV5813RN& controller);

// Zeroes PortMap, scans (ScanNvmeDevices) and maps the bound drives by the rule that applies;
// without a drive the three masks become 0. The number of drives bound.
int ScanAndMapPorts(bool useInboxDriver);

// The rules, over the first `bound` controller objects (the plain rule) or all twelve.
void MapPlainPorts(int bound);
void MapFixturePortsToDevices();
void MapUsbBridgePortsByLocation();
void MapUsbBridgePortsFromFixFile();

// Per UI port, the place (PlaceOf) of the drive it held; none for a port without a drive.
using PortPlaces = std::array<std::optional<uint32_t>, kUiPortCount>;
PortPlaces PlacesOfMappedPorts();
// The ports that hold a place.
uint32_t PortsWithPlace(const PortPlaces& places);

// Rearranges the port map that a scan has just built so that every place in `before` that the
// scan found again holds the UI port it had there; a place not in `before` keeps its new port
// when that port held no place before and is not taken, else the first such port (none left:
// it stays unmapped); a port whose place was not found again stays empty. ScannedPortMask and
// CurrentPortMask follow the new map. The ports whose place was found again.
uint32_t KeepPlacesOnTheirPorts(const PortPlaces& before);

// Records the USB port of each drive mapped by the last scan in the fixed USB port file (the
// file is created when missing): a drive already recorded is left as it is, another takes the
// first empty PORTINDEX. False when the file cannot be created.
bool RecordFixedUsbPorts();
