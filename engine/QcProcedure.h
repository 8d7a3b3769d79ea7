#pragma once
// The quality check that ends the production of a drive: the drive, running its production
// firmware, is asked for its NVMe identity, its drive information and the MP info block it
// stores, and each value is compared with what the run's configuration asked for. A drive
// programmed with the RDT firmware gets the shorter check of its RDT loop settings instead; the
// PCIe link-width check stands apart. All reads go through the port's controller object, so a
// failure records only SubErrorCode (the caller writes the step code); the first failing check
// ends the procedure.

#include <cstdint>

class InitQvxDiskThread;

// Error codes (SubErrorCode) of the checks.
inline constexpr uint8_t kErrorQcIdentify = 0x24;
inline constexpr uint8_t kErrorQcDriveInfo = 0x25;
inline constexpr uint8_t kErrorQcPcieConfigUnknown = 0x2F;
inline constexpr uint8_t kErrorQcMpInfoBlock = 0x35;
inline constexpr uint8_t kErrorQcPcieConfigRead = 0x36;
inline constexpr uint8_t kErrorQcModel = 0x50;
inline constexpr uint8_t kErrorQcSerialLength = 0x51;
inline constexpr uint8_t kErrorQcSerial = 0x52;
inline constexpr uint8_t kErrorQcFwRevision = 0x53;
inline constexpr uint8_t kErrorQcIeee = 0x54;
inline constexpr uint8_t kErrorQcDiskSize = 0x55;
inline constexpr uint8_t kErrorQcPcieSpeed = 0x56;
inline constexpr uint8_t kErrorQcPcieLanes = 0x57;
inline constexpr uint8_t kErrorQcSpareRatio = 0x58;
inline constexpr uint8_t kErrorQcFormFactor = 0x59;
inline constexpr uint8_t kErrorQcFlashClock = 0x5A;
inline constexpr uint8_t kErrorQcPciVendorId = 0x5B;
inline constexpr uint8_t kErrorQcPciDeviceId = 0x5C;
inline constexpr uint8_t kErrorQcPciSubsystemVendorId = 0x5D;
inline constexpr uint8_t kErrorQcPciSubsystemId = 0x5E;
inline constexpr uint8_t kErrorQcOutputUart = 0x5F;
inline constexpr uint8_t kErrorQcPreCr = 0x60;
inline constexpr uint8_t kErrorQcAspm = 0x61;
inline constexpr uint8_t kErrorQcAspmL11 = 0x62;
inline constexpr uint8_t kErrorQcAspmL12 = 0x63;
inline constexpr uint8_t kErrorQcThermalThrottle = 0x64;
inline constexpr uint8_t kErrorQcPs0SysClock = 0x65;
inline constexpr uint8_t kErrorQcPs0LdpcClock = 0x66;
inline constexpr uint8_t kErrorQcPs0FlashClock = 0x67;
inline constexpr uint8_t kErrorQcMt1 = 0x68;
inline constexpr uint8_t kErrorQcMt2 = 0x69;
inline constexpr uint8_t kErrorQcMt3 = 0x6A;
inline constexpr uint8_t kErrorQcPowerStates = 0x6B;
inline constexpr uint8_t kErrorQcEui64 = 0x6C;
inline constexpr uint8_t kErrorQcHmbDisabled = 0x6D;
inline constexpr uint8_t kErrorQcMultiNamespace = 0x6E;
inline constexpr uint8_t kErrorQcNvmeVendorId = 0x6F;
inline constexpr uint8_t kErrorQcNvmeSubsystemVendorId = 0x70;
inline constexpr uint8_t kErrorQcClockPowerManagement = 0x71;
inline constexpr uint8_t kErrorQcSmartTemperatureOption = 0x72;
inline constexpr uint8_t kErrorQcSmartTemperatureValue = 0x73;
inline constexpr uint8_t kErrorQcPcieLaneWidth = 0xB0;
inline constexpr uint8_t kErrorRdtQcSlcLoop = 0xE0;
inline constexpr uint8_t kErrorRdtQcTlcLoop = 0xE1;

// The whole check against the configuration (the run's), the port's run options, its serial
// and firmware revision texts and its barcode serial; true when every check passed.
bool DoQcProcedure(InitQvxDiskThread& worker);

// The check of a drive programmed with the RDT firmware: its stored SLC and TLC loop counts.
bool RdtQcCheck(InitQvxDiskThread& worker);

// Namespace 1's size against the capacity that the configuration's capacity method gives.
bool CheckDiskSize(InitQvxDiskThread& worker);

// The negotiated PCIe link width against the configured lanes; the width read goes into the
// worker's CurrentLaneWidth, which the result line shows.
bool CheckPcieLane(InitQvxDiskThread& worker);
