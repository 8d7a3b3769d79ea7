#pragma once
// The log pages the station reads: the SMART / Health Information log page of the NVMe standard
// (log 02h, revision 1.3 layout, 512 bytes) and the controller firmware's vendor log page C6h
// (1024 bytes). Numbers are little-endian, as the host's.

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kSmartHealthLogId = 0x02;
inline constexpr uint8_t kVendorLogC6Id = 0xC6;

inline constexpr int kTemperatureSensorCount = 8;

#pragma pack(push, 1)

struct SmartHealthLog {
  uint8_t criticalWarning;           // byte 0
  uint16_t compositeTemperature;     // bytes 1-2
  uint8_t availableSpare;            // byte 3
  uint8_t availableSpareThreshold;   // byte 4
  uint8_t percentageUsed;            // byte 5
  uint8_t reserved6[26];             // bytes 6-31
  uint8_t dataUnitsRead[16];         // bytes 32-47
  uint8_t dataUnitsWritten[16];      // bytes 48-63
  uint8_t hostReadCommands[16];      // bytes 64-79
  uint8_t hostWriteCommands[16];     // bytes 80-95
  uint8_t controllerBusyTime[16];    // bytes 96-111
  uint8_t powerCycles[16];           // bytes 112-127
  uint8_t powerOnHours[16];          // bytes 128-143
  uint8_t unsafeShutdowns[16];       // bytes 144-159
  uint8_t mediaErrors[16];           // bytes 160-175
  uint8_t errorLogEntries[16];       // bytes 176-191
  uint32_t warningTemperatureTime;   // bytes 192-195
  uint32_t criticalTemperatureTime;  // bytes 196-199
  uint16_t temperatureSensor[kTemperatureSensorCount];  // bytes 200-215
  uint8_t reserved216[296];          // bytes 216-511
};
static_assert(sizeof(SmartHealthLog) == 512);
static_assert(offsetof(SmartHealthLog, compositeTemperature) == 1);
static_assert(offsetof(SmartHealthLog, availableSpare) == 3);
static_assert(offsetof(SmartHealthLog, availableSpareThreshold) == 4);
static_assert(offsetof(SmartHealthLog, percentageUsed) == 5);
static_assert(offsetof(SmartHealthLog, dataUnitsRead) == 32);
static_assert(offsetof(SmartHealthLog, dataUnitsWritten) == 48);
static_assert(offsetof(SmartHealthLog, hostReadCommands) == 64);
static_assert(offsetof(SmartHealthLog, hostWriteCommands) == 80);
static_assert(offsetof(SmartHealthLog, controllerBusyTime) == 96);
static_assert(offsetof(SmartHealthLog, powerCycles) == 112);
static_assert(offsetof(SmartHealthLog, powerOnHours) == 128);
static_assert(offsetof(SmartHealthLog, errorLogEntries) == 176);
static_assert(offsetof(SmartHealthLog, warningTemperatureTime) == 192);
static_assert(offsetof(SmartHealthLog, temperatureSensor) == 200);

// The firmware's own counters, each a 64-bit number; the other bytes are not looked at.
struct VendorLogC6 {
  uint8_t reserved0[8];         // bytes 0-7
  uint64_t reallocatedSectors;  // bytes 8-15
  uint8_t reserved16[80];       // bytes 16-95
  uint64_t hostWriteSectors;    // bytes 96-103
  uint64_t hostReadSectors;     // bytes 104-111
  uint8_t reserved112[128];     // bytes 112-239
  uint64_t tlcWriteSectors;     // bytes 240-247
  uint64_t slcWriteSectors;     // bytes 248-255
  uint8_t reserved256[112];     // bytes 256-367
  uint64_t averageEraseCount;   // bytes 368-375
  uint64_t maxEraseCount;       // bytes 376-383
  uint64_t minEraseCount;       // bytes 384-391
  uint8_t reserved392[200];     // bytes 392-591
  uint64_t waiInteger;          // bytes 592-599: the write amplification's whole part
  uint64_t waiDecimal;          // bytes 600-607: and its fraction
  uint8_t reserved608[416];     // bytes 608-1023
};
static_assert(sizeof(VendorLogC6) == 1024);
static_assert(offsetof(VendorLogC6, reallocatedSectors) == 8);
static_assert(offsetof(VendorLogC6, hostWriteSectors) == 96);
static_assert(offsetof(VendorLogC6, hostReadSectors) == 104);
static_assert(offsetof(VendorLogC6, tlcWriteSectors) == 240);
static_assert(offsetof(VendorLogC6, slcWriteSectors) == 248);
static_assert(offsetof(VendorLogC6, averageEraseCount) == 368);
static_assert(offsetof(VendorLogC6, maxEraseCount) == 376);
static_assert(offsetof(VendorLogC6, minEraseCount) == 384);
static_assert(offsetof(VendorLogC6, waiInteger) == 592);
static_assert(offsetof(VendorLogC6, waiDecimal) == 600);

#pragma pack(pop)
