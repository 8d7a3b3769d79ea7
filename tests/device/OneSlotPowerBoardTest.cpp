// One-slot power boards: found among the other disks by their INQUIRY texts, switched off and
// on (the drive of the slot vanishes and comes back), the two pass-through forms, and what a
// failed pass-through tells.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/OneSlotPowerBoard.h"
#include "device/SystemQueries.h"
#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/StorageIoControl.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using test_support::DiskSection;
using Bytes = std::vector<uint8_t>;

// Boards at disks 4, 6 and 9 (the last with a longer product text), beside a system disk, a USB
// stick, drives, a test adapter and a disk whose vendor is nearly the maker's; disk 5 is absent.
const std::string kPowerBoards =
    DiskSection(0, "Kind=SystemDisk\n") + DiskSection(1, "Kind=UsbStick\nVolumes=E\n") +
    DiskSection(2, "Kind=NvmeMiniport\n") + DiskSection(3, "Kind=NvmeMiniport\n") +
    DiskSection(4, "Kind=PowerBoard\nSlots=2\n") + DiskSection(6, "Kind=PowerBoard\nSlots=3\n") +
    DiskSection(7, "Kind=TestAdapter\n") + DiskSection(8, "Kind=UsbStick\nVendor=QVY\nProduct=QVPWR447\n") +
    DiskSection(9, "Kind=PowerBoard\nProduct=QVPWR4470\n");

// GoogleTest builds a new fixture for each test, so each one starts with a freshly built bench; a
// test that needs a fault calls UseBench again with a longer text.
class OneSlotPowerBoardTest : public test_support::BenchTest {
 protected:
  OneSlotPowerBoardTest() { UseBench(kPowerBoards); }
  // Capturing is switched on inside single tests; ending it here keeps it from running on into the
  // next test, even when an assertion leaves the test early.
  ~OneSlotPowerBoardTest() override { platform::DebugOutputOff(); }

  // A function that returns a value cannot use ASSERT_TRUE, so after a failed search the test is
  // marked as failed but runs on with the record as the search left it.
  static OneSlotTesterRecord Board(int disk) {
    OneSlotTesterRecord record{};
    EXPECT_TRUE(FindOneSlotPowerBoard(disk, &record));
    return record;
  }
  // Picks the commands by their opcode C0h, in log order and for all devices, so the INQUIRYs of
  // the search do not count.
  std::vector<Bytes> PowerCommands() {
    std::vector<Bytes> commands;
    for (const sim::LogEntry& entry : Log().Entries(sim::Layer::Scsi, 0xC0)) commands.push_back(entry.command);
    return commands;
  }
};

TEST_F(OneSlotPowerBoardTest, TheBoardsAreFoundAmongTheOtherDisks) {
  platform::DebugOutputCapture();
  std::vector<int> found;
  std::vector<std::string> paths;
  for (int disk = 0; disk < 24; ++disk) {
    OneSlotTesterRecord record{};
    // The filling tells a path that was never written from one that was cleared; a zeroed record
    // could not show the difference.
    std::memset(record.path, 'x', sizeof record.path);
    if (FindOneSlotPowerBoard(disk, &record)) {
      found.push_back(disk);
      paths.emplace_back(record.path);
      EXPECT_EQ(record.found, 1u);
    } else {
      EXPECT_EQ(record.found, 0u) << disk;
      EXPECT_EQ(record.path[0], 'x') << disk;  // left untouched
    }
  }
  EXPECT_EQ(found, (std::vector<int>{4, 6, 9}));
  EXPECT_EQ(paths[0], "\\\\.\\PhysicalDrive4");
  std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
  // Disks 0 to 4 can be opened, so with rising numbers disk 5 is the first to leave a trace. The
  // nine disks that are present leave none, whether they are boards or not: 24 - 9 = 15.
  EXPECT_EQ(traces.front(), "[RUReze] : PhysicalDrive5, Get handle fail\n");
  EXPECT_EQ(traces.size(), 15u);  // disks 5 and 10 to 23
  // The probe is the standard INQUIRY.
  EXPECT_EQ(Log().Entries(sim::Layer::Scsi, 0x12).front().command, (Bytes{0x12, 0, 0, 0, 0x24, 0}));
}

TEST_F(OneSlotPowerBoardTest, PowerOffAndOnSwitchTheDriveOfTheSlot) {
  OneSlotTesterRecord board = Board(4);
  Log().Clear();
  DoPowerOffOneSlot447Tester(&board);
  // The board at disk 4 has Slots=2, so disk 2 goes away. Disk 3 is the slot of the board at disk
  // 6 and must stay, which shows that only the addressed board was switched.
  EXPECT_FALSE(Bench().DiskPresent(2));
  EXPECT_TRUE(Bench().DiskPresent(3));
  DoPowerOnOneSlot447Tester(&board);
  EXPECT_FALSE(Bench().DiskPresent(2));  // powered, found at the next re-enumeration
  EXPECT_TRUE(RescanDevices());
  EXPECT_TRUE(Bench().DiskPresent(2));
  // The two commands differ in their third byte alone: 00h switches off, 01h switches on.
  EXPECT_EQ(PowerCommands(), (std::vector<Bytes>{{0xC0, 0x52, 0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x08},
                                                 {0xC0, 0x52, 0x01, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x08}}));
  std::vector<sim::LogEntry> scsi = Log().Entries(sim::Layer::Scsi, 0xC0);
  EXPECT_EQ(scsi[0].dataLength, 36u);
  EXPECT_EQ(scsi[0].Detail("timeout"), 30u);
  // The log holds device names in capitals, although the record's path reads PhysicalDrive4;
  // comparisons with log entries need the capital form.
  EXPECT_EQ(scsi[0].device, "\\\\.\\PHYSICALDRIVE4");
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\PHYSICALDRIVE4"), 0u);
}

TEST_F(OneSlotPowerBoardTest, ABoardThatCannotBeOpenedIsTold) {
  OneSlotTesterRecord board = Board(6);
  // The board is taken away only after the search, so the record still holds a valid-looking path
  // and the failure arises when the power functions open it.
  Bench().SetDiskPresent(6, false);
  platform::DebugOutputCapture();
  DoPowerOnOneSlot447Tester(&board);
  DoPowerOffOneSlot447Tester(&board);
  EXPECT_EQ(platform::TakeCapturedDebugOutput(),
            (std::vector<std::string>{"[RUReze]<DoPowerOnOneSlot447Tester> : \\\\.\\PhysicalDrive6, Get handle fail\n",
                                      "[RUReze]<DoPowerOffOneSlot447Tester> : \\\\.\\PhysicalDrive6, Get handle fail\n"}));
  EXPECT_TRUE(PowerCommands().empty());
}

TEST_F(OneSlotPowerBoardTest, EightDataBytesOrMoreGoDirectFewerThroughTheBuffer) {
  platform::DeviceHandle handle = platform::DeviceHandle::Open("\\\\.\\PhysicalDrive4");
  uint8_t inquiry[36] = {};
  EXPECT_TRUE(OneSlotInquiry(handle, inquiry));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry) + 16, 8), "QVPWR447");
  const uint8_t shortInquiry[6] = {0x12, 0, 0, 0, 4, 0};
  // EEh is not what the INQUIRY returns here, so the comparison below proves that the buffered
  // form copied all four bytes back to the caller.
  uint8_t head[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  OneSlotPassThroughError error;
  EXPECT_TRUE(OneSlotScsiPassThrough(&error, shortInquiry, 6, 4, head, 5, handle));
  EXPECT_EQ(Bytes(head, head + 4), Bytes(inquiry, inquiry + 4));
  std::vector<sim::LogEntry> calls;
  for (const sim::LogEntry& entry : Log().Entries(sim::Layer::IoControl)) {
    if (entry.device == "\\\\.\\PHYSICALDRIVE4") calls.push_back(entry);
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, platform::IOCTL_SCSI_PASS_THROUGH_DIRECT);
  EXPECT_EQ(calls[0].dataLength, 80u);
  EXPECT_EQ(calls[0].outputLength, 80u);
  EXPECT_EQ(calls[1].code, platform::IOCTL_SCSI_PASS_THROUGH);
  EXPECT_EQ(calls[1].dataLength, sizeof(platform::ScsiPassThrough));
  // The buffered form returns the data in the output buffer itself, so its output is longer than
  // its input. The direct form hands over a pointer to the data, and both its lengths are the
  // same.
  EXPECT_EQ(calls[1].outputLength, 84u);

  platform::DeviceHandle closed;
  // A handle that was never opened makes the call fail with class 0, the same class as after a
  // success, so callers must look at the return value first.
  EXPECT_FALSE(OneSlotScsiPassThrough(&error, shortInquiry, 6, 4, head, 5, closed));
  EXPECT_EQ(error.errorClass, 0u);
}

TEST_F(OneSlotPowerBoardTest, AFailedPassThroughTellsItsClass) {
  // A callResult of 0 means that the control call itself failed: systemError then holds the reason
  // and the SCSI fields stay 0. A callResult of 1 means that the device answered, here with CHECK
  // CONDITION (02h) and sense key 5, and systemError stays 0. Only a timeout and a vanished device
  // have classes of their own.
  struct Case {
    const char* fault;
    uint8_t callResult;
    uint8_t scsiStatus;
    uint8_t senseKey;
    uint32_t systemError;
    uint32_t errorClass;
  } cases[] = {
      {"error:121", 0, 0, 0, platform::ERROR_SEM_TIMEOUT, kOneSlotErrorTimeout},
      {"error:55", 0, 0, 0, platform::ERROR_DEV_NOT_EXIST, kOneSlotErrorDeviceGone},
      {"error:31", 0, 0, 0, platform::ERROR_GEN_FAILURE, kOneSlotErrorOther},
      {"check:5,0x24,0", 1, 0x02, 0x05, 0, kOneSlotErrorOther},
  };
  for (const Case& test : cases) {
    // A new bench for each case keeps faults and switched drives of the last case out of this one.
    // The fault is bound to opcode C0h, so the INQUIRY of the search still succeeds.
    UseBench(kPowerBoards + "[Fault0]\nDevice=PHYSICALDRIVE4\nOn=scsi:0xC0\nFail=" + test.fault + "\n");
    OneSlotTesterRecord board = Board(4);
    platform::DeviceHandle handle = platform::DeviceHandle::Open(board.path);
    // SetOneSlotPower has no error parameter; it reports through the shared OneSlotLastError,
    // which must be read before the next call overwrites it.
    EXPECT_FALSE(SetOneSlotPower(handle, false)) << test.fault;
    EXPECT_EQ(OneSlotLastError.callResult, test.callResult) << test.fault;
    EXPECT_EQ(OneSlotLastError.scsiStatus, test.scsiStatus) << test.fault;
    EXPECT_EQ(OneSlotLastError.senseKey, test.senseKey) << test.fault;
    EXPECT_EQ(OneSlotLastError.systemError, test.systemError) << test.fault;
    EXPECT_EQ(OneSlotLastError.errorClass, test.errorClass) << test.fault;
    EXPECT_TRUE(Bench().DiskPresent(2)) << test.fault;
    // The next call starts from a clear record.
    EXPECT_TRUE(SetOneSlotPower(handle, true));
    EXPECT_EQ(OneSlotLastError.errorClass, 0u);
  }
}

}  // namespace
