#pragma once
// The libraries' drive list: the pretest library's open fills the handle slots, and the
// command library names each drive's controller id by library index, which the run start looks
// a port's drive up by.

#include <cstdint>

#include "device/OperatorMessage.h"
#include "maker/VendorLibraryEntries.h"

// The handle slots of the last open (a port's slot address is the first argument of every
// pretest call on its drive) and the count of drives it found.
struct DriveHandleTable {
  QvxDriveHandle slots[kQvxDriveHandleSlots];
  uint8_t count;
};
extern DriveHandleTable DriveHandleInfo;

// Controller ids (byte 0 | byte 2 << 8 of the miniport's controller-id answer) by library index.
inline constexpr int kDllDeviceIdEntries = 24;
extern uint32_t DllDeviceIdTable[kDllDeviceIdEntries];

// Closes and opens the pretest library's drive list again (up to five more tries 100 ms apart
// while it finds none) and fills DllDeviceIdTable, or on a USB-bridge station ScannedDeviceIdTexts
// with every drive's command time-out set to the configuration's FailTimeOut seconds (15 when it
// is no positive number); the open's result, 0 on failure. A failed open tells
// "QvxNVMeOpenPCIeDrive Scan Device Fail"; a scan without drives tells "DLL Scan No Device Fail"
// only when asked for.
uint8_t ScanDevicesByVendorLibraries(bool showNoDeviceMessage, const OperatorMessageSink& tell);

// The controller ids of USB-bridge drives (the whole answer as "%08X") by library index.
inline constexpr int kScannedDeviceIdTextLength = 20;
extern char ScannedDeviceIdTexts[kDllDeviceIdEntries][kScannedDeviceIdTextLength];

// Both tables are filled for the library indexes below `count`, cut at the handle slots; an id
// already in the table stays out (its entry empty).
// Fills DllDeviceIdTable; the last answer of the command library (-1 ends the table early).
int BuildDllDeviceIdTable(int count);
// Fills ScannedDeviceIdTexts; 1 when the last read succeeded, 0 when one failed (it ends the
// table).
int CollectScannedDeviceIds(int count);
// The command time-out of each library index below `count`: `seconds`, at least 10.
void SetScannedDevicesTimeOut(int count, uint32_t seconds);
