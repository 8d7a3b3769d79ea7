#pragma once
// The fixture of the stand-in tests: a bench of drives on the maker's miniport, both stand-ins
// loaded from the build's program folder and bound into the entry table, and the drive list
// opened into a handle table as the station's scan does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryBinding.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Format.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/bench/BenchTest.h"

namespace maker_test {

// Status table bytes 0 and 1 of a failed call (maker/README.md).
inline constexpr uint8_t kNoDrive = 0x01, kNotReached = 0x02, kRefused = 0x03, kCheckFailed = 0x05;

class StandInTest : public test_support::BenchTest {
 protected:
  StandInTest() : pretest_(kPretestLibraryName), command_(kCommandLibraryName) {
    // Every conditional entry is bound.
    SystemIniSetting = __SYSTEM_INI{};
    SystemIniSetting.Brevik = SystemIniSetting.EnCheckProgTime = SystemIniSetting.CheckB1xMix = 1;
    EXPECT_EQ(BindPretestLibrary(Lookup(pretest_)), 0);
    EXPECT_EQ(BindCommandLibrary(Lookup(command_)), 0);
    SystemIniSetting = __SYSTEM_INI{};
    status_.assign(kStatusBytes, 0);
  }
  ~StandInTest() override { DllEntryPoints.dll_QvxNVMeClosePCIeDrive(status_.data()); }

  static EntryLookup Lookup(const test_support::StandInLibrary& library) {
    return [&library](const std::string& name) { return library.Symbol(name); };
  }

  // Disks 1 to `count` on the maker's miniport, each with `keys` (lines "Key=value").
  sim::Machine& UseMiniportDrives(int count, const std::string& keys = "") {
    std::string bench;
    for (int disk = 1; disk <= count; ++disk) bench += platform::Format("[Disk%d]\nKind=NvmeMiniport\n", disk) + keys;
    return UseBench(bench);
  }
  // The drive list of the pretest library; its count.
  uint8_t OpenDrives() {
    EXPECT_EQ(DllEntryPoints.dll_QvxNVMeOpenPCIeDrive(handles_.slots, &handles_.count, status_.data()), 1);
    return handles_.count;
  }
  QvxDriveHandle* Slot(int index) { return &handles_.slots[index]; }
  uint8_t* Status() { return status_.data(); }
  // Status bytes 0 and 1.
  std::pair<uint8_t, uint8_t> StatusBytes() const { return {status_[0], status_[1]}; }

  test_support::StandInLibrary pretest_;
  test_support::StandInLibrary command_;
  DriveHandleTable handles_{};

 private:
  static constexpr size_t kStatusBytes = 1024000;
  std::vector<uint8_t> status_;
};

}  // namespace maker_test
