// The tables of the libraries' drive list over a scripted command library: the controller ids by
// library index (a repeated id stays out, a failed read ends the table, the count is cut at the
// handle slots), and the drives' command time-outs.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/TestProcedure.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraryScan.h"
#include "platform/FixedText.h"
#include "platform/NvmeMiniport.h"

namespace {

// The scripted controller-id answer of each library index; an index without one fails.
std::map<uint32_t, uint32_t> answers;
std::vector<uint32_t> askedIndexes;
int32_t FakeIoctl(uint32_t index, void* value, uint32_t length, uint32_t controlCode) {
  askedIndexes.push_back(index);
  auto found = answers.find(index);
  if (controlCode != platform::QVX_CTRL_CONTROLLER_ID || length != 4 || found == answers.end()) return -1;
  auto* bytes = static_cast<uint8_t*>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(found->second >> (8 * i));
  return 0;
}

std::vector<std::pair<uint32_t, uint32_t>> timeOuts;
uint8_t FakeSetTimeOut(uint32_t index, uint32_t seconds) {
  timeOuts.emplace_back(index, seconds);
  return 1;
}

class VendorLibraryScanTest : public ::testing::Test {
 protected:
  VendorLibraryScanTest()
      : ioctl_(DllEntryPoints.dll_NVMePassThruVendorIOCTL), setTimeOut_(DllEntryPoints.dll_SetDeviceTimeOutNVMe) {
    DllEntryPoints.dll_NVMePassThruVendorIOCTL = FakeIoctl;
    DllEntryPoints.dll_SetDeviceTimeOutNVMe = FakeSetTimeOut;
    answers.clear();
    askedIndexes.clear();
    timeOuts.clear();
  }
  ~VendorLibraryScanTest() override {
    DllEntryPoints.dll_NVMePassThruVendorIOCTL = ioctl_;
    DllEntryPoints.dll_SetDeviceTimeOutNVMe = setTimeOut_;
  }

 private:
  NVMePassThruVendorIOCTL_t* ioctl_;
  SetDeviceTimeOutNVMe_t* setTimeOut_;
};

TEST_F(VendorLibraryScanTest, ControllerIdsByLibraryIndexLeaveOutRepeatsAndEndAtAFailedRead) {
  // Index 2 repeats index 0's controller (bytes 0 and 2 count); index 4 fails.
  answers = {{0, 0x11030400}, {1, 0x22050600}, {2, 0x33030400}, {3, 0x00070800}, {5, 0x00090A00}};
  EXPECT_EQ(BuildDllDeviceIdTable(6), -1);
  EXPECT_EQ(std::vector<uint32_t>(DllDeviceIdTable, DllDeviceIdTable + 6),
            (std::vector<uint32_t>{0x0300, 0x0500, 0, 0x0700, 0, 0}));
  EXPECT_EQ(askedIndexes, (std::vector<uint32_t>{0, 1, 2, 3, 4}));

  EXPECT_EQ(CollectScannedDeviceIds(6), 0);
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[0]), "11030400");
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[1]), "22050600");
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[2]), "33030400");  // the whole answer counts here
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[3]), "00070800");
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[4]), "");

  answers[1] = 0x11030400;
  answers[4] = 0x00090B00;
  EXPECT_EQ(CollectScannedDeviceIds(6), 1);
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[1]), "");
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[5]), "00090A00");
}

TEST_F(VendorLibraryScanTest, TheTablesStopAtTheHandleSlots) {
  for (uint32_t index = 0; index < 30; ++index) answers[index] = (index + 1) << 16;  // the id (index + 1) << 8
  EXPECT_EQ(BuildDllDeviceIdTable(30), 0);
  EXPECT_EQ(askedIndexes.size(), size_t{kQvxDriveHandleSlots});
  EXPECT_EQ(DllDeviceIdTable[kQvxDriveHandleSlots - 1], uint32_t{kQvxDriveHandleSlots} << 8);
  EXPECT_EQ(DllDeviceIdTable[kQvxDriveHandleSlots], 0u);
  askedIndexes.clear();
  EXPECT_EQ(CollectScannedDeviceIds(30), 1);
  EXPECT_EQ(askedIndexes.size(), size_t{kQvxDriveHandleSlots});
  EXPECT_EQ(std::string(ScannedDeviceIdTexts[kQvxDriveHandleSlots]), "");
}

uint8_t FakeOpenTwoDrives(QvxDriveHandle* slots, uint8_t* count, uint8_t*) {
  slots[0] = 0x101;
  slots[1] = 0x102;
  *count = 2;
  return 1;
}
uint8_t FakeClose(uint8_t*) { return 1; }
uint8_t FakePhysicalId(uint32_t index) { return static_cast<uint8_t>(index); }

// On a USB-bridge station the libraries' scan names the drives by their whole location words and
// gives each the run's time limit as its command time-out (15 s without a positive one).
TEST_F(VendorLibraryScanTest, TheScanOfAUsbBridgeStationTakesTheLocationWordsAndTheRunsTimeLimit) {
  const auto open = DllEntryPoints.dll_QvxNVMeOpenPCIeDrive;
  const auto close = DllEntryPoints.dll_QvxNVMeClosePCIeDrive;
  const auto physicalId = DllEntryPoints.dll_GetPhysicalId;
  DllEntryPoints.dll_QvxNVMeOpenPCIeDrive = FakeOpenTwoDrives;
  DllEntryPoints.dll_QvxNVMeClosePCIeDrive = FakeClose;
  DllEntryPoints.dll_GetPhysicalId = FakePhysicalId;
  UsbBridgeMode = 1;
  answers = {{0, 0x81040301}, {1, 0xFF040201}};
  for (const auto& [limit, seconds] : std::vector<std::pair<const char*, uint32_t>>{{"60", 60}, {"none", 15}}) {
    timeOuts.clear();
    platform::CopyToField(MPParameter.FailTimeOut, limit);
    EXPECT_EQ(ScanDevicesByVendorLibraries(false, ShowOperatorMessage), 1);
    EXPECT_EQ(std::string(ScannedDeviceIdTexts[0]), "81040301");
    EXPECT_EQ(std::string(ScannedDeviceIdTexts[1]), "FF040201");
    EXPECT_EQ(timeOuts, (std::vector<std::pair<uint32_t, uint32_t>>{{0, seconds}, {1, seconds}})) << limit;
  }
  UsbBridgeMode = 0;
  MPParameter = _TestProcedureStruct{};
  DllEntryPoints.dll_QvxNVMeOpenPCIeDrive = open;
  DllEntryPoints.dll_QvxNVMeClosePCIeDrive = close;
  DllEntryPoints.dll_GetPhysicalId = physicalId;
}

TEST_F(VendorLibraryScanTest, EachDriveGetsTheTimeOutOfAtLeastTenSeconds) {
  SetScannedDevicesTimeOut(2, 5);
  SetScannedDevicesTimeOut(1, 30);
  EXPECT_EQ(timeOuts, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 10}, {1, 10}, {0, 30}}));
}

}  // namespace
