#pragma once
// One-slot power boards: each feeds one drive slot and shows up as a USB disk with INQUIRY
// vendor "QVX" and product "QVPWR447". The probe of one disk number, the power of one board,
// and the SCSI pass-through they use; each call opens and closes its own handle.

#include <cstdint>

#include "platform/DeviceIo.h"

// One entry of the main window's table of twelve boards.
struct OneSlotTesterRecord {
  uint32_t found;  // 1 when the entry holds a board
  char path[64];   // the device path ("\\.\PhysicalDrive%d")
};
static_assert(sizeof(OneSlotTesterRecord) == 68);

// Why a pass-through failed.
struct OneSlotPassThroughError {
  uint8_t callResult;   // the control call's result
  uint8_t scsiStatus;
  uint8_t senseKey;     // byte 2 of the fixed-format sense data
  uint32_t systemError;  // the system error code, when the call itself failed
  uint32_t errorClass;   // see below
};
inline constexpr uint32_t kOneSlotErrorTimeout = 2;      // error 121, the semaphore time-out
inline constexpr uint32_t kOneSlotErrorDeviceGone = 3;   // error 55, the device no longer exists
inline constexpr uint32_t kOneSlotErrorOther = 4;        // any other error, or a SCSI status

// The record of the last failed pass-through of SetOneSlotPower and OneSlotInquiry.
extern OneSlotPassThroughError OneSlotLastError;

// True when \\.\PhysicalDrive<n> is a one-slot power board; then the record's found flag is 1 and
// its path holds the device path. A disk that cannot be opened is told on the debug output.
bool FindOneSlotPowerBoard(int diskNumber, OneSlotTesterRecord* record);
// Switch the board's slot on or off; the board's answer is not judged.
void DoPowerOnOneSlot447Tester(const OneSlotTesterRecord* record);
void DoPowerOffOneSlot447Tester(const OneSlotTesterRecord* record);
// The power CDB (C0 52 on FF, seven zero bytes, 08) with 36 bytes in and 30 seconds; true when
// it completed with SCSI status 0.
bool SetOneSlotPower(platform::DeviceHandle& handle, bool on);
// The standard INQUIRY (36 bytes, 5 seconds); true when it completed.
bool OneSlotInquiry(platform::DeviceHandle& handle, uint8_t out[36]);
// One SCSI command with data in: 8 bytes or more through the direct pass-through, fewer through
// the buffered one. True when the call succeeded and the SCSI status is 0; otherwise `error`
// tells why (it is zeroed first).
bool OneSlotScsiPassThrough(OneSlotPassThroughError* error, const uint8_t* cdb, uint8_t cdbLength,
                            uint32_t dataLength, uint8_t* data, uint32_t timeoutSeconds,
                            platform::DeviceHandle& handle);
