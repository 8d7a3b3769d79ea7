/*
 * Finds a drive's library handle by position: the index at which the controller id stands in
 * DllDeviceIdTable is also the index into DriveHandleInfo.slots, and each refusal returns null
 * with its reason in `why`.
 */
#include "engine/LibraryHandleSlot.h"

#include <algorithm>

#include "device/DriveScan.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Format.h"

QvxDriveHandle* FindHandleSlotOfController(uint32_t controllerId, std::string& why) {
  if (UsbBridgeMode) {
    why = "A USB-bridge station keeps no controller id table of the library's drives";
    return nullptr;
  }
  // Entries past the open's count, and repeated ids, hold 0: an id of 0 names no drive.
  const int searched = std::min<int>(DriveHandleInfo.count, kDllDeviceIdEntries);
  const uint32_t* begin = DllDeviceIdTable;
  const uint32_t* end = begin + searched;
  const uint32_t* found = controllerId == 0 ? end : std::find(begin, end, controllerId);
  if (found == end) {
    why = platform::Format("Controller 0x%04X is not in the library's drive list", controllerId);
    return nullptr;
  }
  // The id table and the slot array have separate sizes, so a hit in the table is checked again
  // before it indexes the slots.
  const int index = static_cast<int>(found - begin);
  if (index >= kQvxDriveHandleSlots) {
    why = platform::Format("Library drive %d is beyond the %d handle slots", index, kQvxDriveHandleSlots);
    return nullptr;
  }
  if (DriveHandleInfo.slots[index] == 0) {
    why = platform::Format("Library drive %d has no handle", index);
    return nullptr;
  }
  return &DriveHandleInfo.slots[index];
}
