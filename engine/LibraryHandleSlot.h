#pragma once
// The pretest library's handle slot of a drive, found by its controller id in the libraries'
// drive list (DriveHandleInfo, DllDeviceIdTable) with every step checked, so that no library
// call goes to a wrong slot.

#include <cstdint>
#include <string>

#include "maker/VendorLibraryEntries.h"

// The slot of the drive whose controller id is `controllerId`; null, with the reason in `why`,
// on a USB-bridge station (where the id table is not built), for an id (or 0) that the table
// does not hold below the open's count, an index beyond the handle slots, or a slot holding 0.
QvxDriveHandle* FindHandleSlotOfController(uint32_t controllerId, std::string& why);
