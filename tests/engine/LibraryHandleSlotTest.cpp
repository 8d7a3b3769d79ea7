/*
 * Exercises the lookup from a controller id to the library's handle slot for that drive. The
 * lookup reads global state: the id table and the handle slots share one index, the count bounds
 * the search, and the USB-bridge mode rules it out. A hit gives a pointer into the slots and an
 * empty reason; a miss gives null and a text.
 */
#include "engine/LibraryHandleSlot.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "device/DriveScan.h"
#include "engine/VendorLibraryScan.h"

namespace {

class LibraryHandleSlotTest : public ::testing::Test {
 protected:
  // The tables are globals, so they are cleared on both sides of a test to keep entries from
  // leaking into the next one.
  LibraryHandleSlotTest() { Clear(); }
  ~LibraryHandleSlotTest() override { Clear(); }
  static void Clear() {
    DriveHandleInfo = DriveHandleTable{};
    std::fill(std::begin(DllDeviceIdTable), std::end(DllDeviceIdTable), 0);
    UsbBridgeMode = 0;
  }
};

TEST_F(LibraryHandleSlotTest, OnlyAControllerOfTheOpenWithAHandleGivesItsSlot) {
  // Three drives: 0x0200 with a handle, a repeated id kept out (0), 0x0400 without a handle.
  DriveHandleInfo.count = 3;
  DriveHandleInfo.slots[0] = 0x101;
  DriveHandleInfo.slots[1] = 0x102;
  DllDeviceIdTable[0] = 0x0200;
  DllDeviceIdTable[2] = 0x0400;
  DllDeviceIdTable[3] = 0x0500;  // beyond the open's count
  struct Case {
    uint32_t id;
    int slot;  // -1: none
    const char* why;
  };
  const Case cases[] = {
      {0x0200, 0, ""},
      {0x0400, -1, "Library drive 2 has no handle"},
      {0x0500, -1, "Controller 0x0500 is not in the library's drive list"},
      {0x0300, -1, "Controller 0x0300 is not in the library's drive list"},
      {0, -1, "Controller 0x0000 is not in the library's drive list"},  // not the repeated drive's 0
  };
  for (const Case& c : cases) {
    std::string why;
    QvxDriveHandle* slot = FindHandleSlotOfController(c.id, why);
    // Compares addresses, not handle values: the result must point into the global table.
    EXPECT_EQ(slot, c.slot < 0 ? nullptr : &DriveHandleInfo.slots[c.slot]) << c.id;
    EXPECT_EQ(why, c.why) << c.id;
  }
}

TEST_F(LibraryHandleSlotTest, AnIndexBeyondTheHandleSlotsIsRefused) {
  DriveHandleInfo.count = 24;  // a count the slots cannot hold
  // Index 21 lies within the count of 24, so only a separate check against the 20 slots can refuse
  // it.
  DllDeviceIdTable[21] = 0x1500;
  std::string why;
  EXPECT_EQ(FindHandleSlotOfController(0x1500, why), nullptr);
  EXPECT_EQ(why, "Library drive 21 is beyond the 20 handle slots");
}

TEST_F(LibraryHandleSlotTest, AUsbBridgeStationHasNoIdTable) {
  DriveHandleInfo.count = 1;
  DriveHandleInfo.slots[0] = 0x101;
  DllDeviceIdTable[0] = 0x0200;
  UsbBridgeMode = 1;
  std::string why;
  EXPECT_EQ(FindHandleSlotOfController(0x0200, why), nullptr);
  EXPECT_EQ(why, "A USB-bridge station keeps no controller id table of the library's drives");
}

}  // namespace
