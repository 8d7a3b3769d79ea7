// The result codes of the controller commands: the status rule of the vendor commands, Format
// NVM and the namespace commands (SCT 7 with SC C0h counts as success) against that of the
// standard admin commands of the log pages and the firmware update (any status fails), the
// transport failure, no memory, bad arguments, and the sector writes.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/AdminCommandBuilders.h"
#include "device/NamespaceCommands.h"
#include "tests/device/CommandTestBench.h"
#include "tests/support/OutOfMemory.h"

namespace {

using device_test::kMiniportDisk;
using sim::FaultKind;
using sim::Layer;

// The value of a condition is its index into kConditionNames and into the results of each row. A
// new condition has to take the same position in all of these, or names and expected results shift
// against each other.
enum class Condition { Success, Sct7ScC0, Sct0ScC0, InvalidField, Transport, NoMemory };
constexpr Condition kConditions[] = {Condition::Success,      Condition::Sct7ScC0,  Condition::Sct0ScC0,
                                     Condition::InvalidField, Condition::Transport, Condition::NoMemory};
const char* const kConditionNames[] = {"success", "SCT 7 / SC C0h", "SCT 0 / SC C0h", "invalid field",
                                       "transport", "no memory"};

// One command kind with its expected result for each condition. The opcode selects the command
// that the fault hits, so it must be the one that send really issues; with another opcode the
// fault would not strike and the call would succeed.
struct StatusRow {
  const char* command;
  uint8_t opcode;
  std::function<int(QV5813RN&)> send;
  int results[6];  // by condition
};

class CommandStatusTest : public device_test::CommandBenchTest {};

TEST_F(CommandStatusTest, ResultOfEachCommandKindUnderEachCompletion) {
  std::vector<uint8_t> buffer(4096);
  // The code starts at 99, which no row expects, so a call that left it unset would be noticed.
  // The returned bool must agree with the code: true exactly when it is 0.
  auto detach = [](QV5813RN& c) {
    int code = 99;
    bool detached = NVMeDetachNamespace(&c, 1, &code);
    EXPECT_EQ(detached, code == 0);
    return code;
  };
  // The rows fall into two groups. The first five accept SCT 7 with SC C0h, report another bad
  // status as -1 and missing memory as 128. The last three report any bad status as -127 and
  // missing memory as -1. So -1 has a different meaning in each group and cannot be read without
  // knowing the command kind; only 0 and -3 mean the same in both.
  const StatusRow rows[] = {
      {"vendor read (drive information)", 0xC2, [&](QV5813RN& c) { return c.ReadDriveInfo(buffer.data(), 1024); },
       {0, 0, -1, -1, -3, 128}},
      {"vendor command without data (clear SMART)", 0xC0, [](QV5813RN& c) { return c.ClearSmart(); },
       {0, 0, -1, -1, -3, 128}},
      {"vendor write (PSID/MSID)", 0xC1, [&](QV5813RN& c) { return c.SetPsidMsid(buffer.data(), 512); },
       {0, 0, -1, -1, -3, 128}},
      {"Format NVM", 0x80, [](QV5813RN& c) { return c.FormatNvm(1); }, {0, 0, -1, -1, -3, 128}},
      {"namespace detach", 0x15, detach, {0, 0, -1, -1, -3, 128}},
      {"Get Log Page", 0x02, [&](QV5813RN& c) { return c.ReadLogPage(buffer.data(), 0x02, 512, 0xFFFFFFFF); },
       {0, -127, -127, -127, -3, -1}},
      {"Firmware Commit", 0x10, [](QV5813RN& c) { return c.CommitFirmware(2, 1); }, {0, -127, -127, -127, -3, -1}},
      {"Firmware Image Download", 0x11,
       [&](QV5813RN& c) { return c.FirmwareImageDownload(buffer.data(), 4096, 0); },
       {0, -127, -127, -127, -3, -1}},
  };
  for (const StatusRow& row : rows) {
    for (Condition condition : kConditions) {
      SCOPED_TRACE(testing::Message() << row.command << ", " << kConditionNames[static_cast<int>(condition)]);
      // The bench is set up again for each of the 48 combinations, because format, detach and
      // commit change the drive and a later row would otherwise start from the state an earlier
      // one left.
      UseBench(device_test::kCommandBench);
      QV5813RN& controller = Bound(kMiniportDisk);
      // Success and NoMemory add no fault rule and fall to the default. The faults are added after
      // Bound, so that detecting the drive does not meet them.
      switch (condition) {
        case Condition::Sct7ScC0: FailNvme(row.opcode, FaultKind::NvmeStatus, 7, 0xC0); break;
        case Condition::Sct0ScC0: FailNvme(row.opcode, FaultKind::NvmeStatus, 0, 0xC0); break;
        case Condition::InvalidField: FailNvme(row.opcode, FaultKind::NvmeStatus, 0, 0x02); break;
        case Condition::Transport: FailNvme(row.opcode, FaultKind::Transport); break;
        default: break;
      }
      int result;
      if (condition == Condition::NoMemory) {
        // Allocations fail while this object lives, which is just for the call. The controller is
        // bound before it and the expectations run after it, since they need memory themselves.
        test_support::ScopedOutOfMemory outOfMemory;
        result = row.send(controller);
      } else {
        result = row.send(controller);
      }
      EXPECT_EQ(result, row.results[static_cast<int>(condition)]);
      // One log entry even for a failed command shows that nothing is repeated. Without memory the
      // call gives up before anything is sent.
      EXPECT_EQ(Log().Entries(Layer::Nvme).size(), condition == Condition::NoMemory ? 0u : 1u);
    }
  }
}

TEST_F(CommandStatusTest, BadArgumentsSendNothing) {
  QV5813RN& controller = Bound(kMiniportDisk);
  std::vector<uint8_t> buffer(4096);
  uint8_t* data = buffer.data();
  // Two kinds of refusal appear here. Missing buffers and unusable lengths give -2, while a commit
  // with an action or slot out of range gives -1. Both are 3-bit fields in the NVMe command, so 8
  // is the first value that does not fit.
  struct Case {
    const char* what;
    std::function<int()> send;
    int result;
  } cases[] = {
      {"vendor read with a buffer of length 0", [&] { return controller.ReadDriveInfo(data, 0); }, -2},
      {"vendor write with a length and no buffer", [&] { return controller.SetPsidMsid(nullptr, 512); }, -2},
      {"code download with no packet size", [&] { return controller.DownloadMpisp(data, 4000, 0, 0); }, -2},
      {"code download of no image", [&] { return controller.DownloadMpisp(nullptr, 4000, 32, 0); }, -2},
      {"Get Log Page without a buffer", [&] { return controller.ReadLogPage(nullptr, 0x02, 512, 0xFFFFFFFF); }, -2},
      {"Get Log Page of less than a dword", [&] { return controller.ReadLogPage(data, 0x02, 2, 0xFFFFFFFF); }, -2},
      {"Firmware Image Download without data", [&] { return controller.FirmwareImageDownload(nullptr, 512, 0); }, -2},
      {"Firmware Image Download of length 0", [&] { return controller.FirmwareImageDownload(data, 0, 0); }, -2},
      {"Firmware Commit of action 8", [&] { return controller.CommitFirmware(8, 1); }, -1},
      {"Firmware Commit of slot 8", [&] { return controller.FirmwareCommit(3, 8, false); }, -1},
      {"namespace create without data",
       [&] {
         // This command reports through an out parameter and a bool, so both are checked: false,
         // and the code changed from 0 to -2.
         int code = 0;
         EXPECT_FALSE(NVMeCreateNamespace(&controller, 1, nullptr, 4096, &code));
         return code;
       },
       -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.send(), c.result) << c.what;
  // Checked once for all the cases: Bound cleared the log, and no layer may have seen a command
  // since.
  EXPECT_EQ(Log().Size(), 0u);
}

TEST_F(CommandStatusTest, SectorWritesReportTheWriteAndTheOpen) {
  std::vector<uint8_t> sectors(1024, 0xA5);
  QV5813RN& controller = Bound(kMiniportDisk);
  StorageDevice* device = controller.BoundDevice();

  // A closed device is opened for the write and closed again; an open one stays open.
  ASSERT_EQ(controller.WriteSectors(0, 2, sectors.data()), 0);
  // The write opened the device by itself, so it also has to close it; a handle left open would
  // change what the next call finds.
  EXPECT_FALSE(device->IsOpen());
  std::vector<uint8_t> stored(1024);
  // Read from the simulated namespace directly, so the check does not depend on the controller's
  // own read path.
  Drive(kMiniportDisk).Namespace()->Read(0, stored);
  EXPECT_EQ(stored, sectors);
  auto writes = Log().Entries(Layer::Scsi, 0x2A);
  ASSERT_EQ(writes.size(), 1u);
  // Bytes 7 and 8 of a SCSI WRITE(10) hold the block count, high byte first, so a count of 2 sits
  // in byte 8.
  EXPECT_EQ(writes[0].command[8], 2);  // the block count
  // Now the caller owns the open device, and the write must leave it open. One sector at block 8
  // uses the first 512 bytes of the buffer.
  ASSERT_TRUE(device->Open(true));
  ASSERT_EQ(controller.WriteSectors(8, 1, sectors.data()), 0);
  EXPECT_TRUE(device->IsOpen());
  // Closed again, so that the failing writes below start from a closed device and have to open it
  // themselves.
  device->Close();

  // FailNvme builds rules for the NVMe layer only, so this one for the SCSI write is filled in by
  // hand. Sense key 3 is a medium error.
  sim::FaultRule checkCondition;
  checkCondition.layer = Layer::Scsi;
  checkCondition.code = 0x2A;
  checkCondition.kind = FaultKind::CheckCondition;
  checkCondition.senseKey = 3;
  Bench().Faults().Add(checkCondition);
  // The device opened and the write itself failed. That gives another code than a device that did
  // not open, so a caller can tell the two apart.
  EXPECT_EQ(controller.WriteSectors(0, 2, sectors.data()), kAdminCommandFailed);

  // A device that cannot be opened: nothing is sent.
  Bench().SetDiskPresent(kMiniportDisk, false);
  Log().Clear();
  EXPECT_EQ(controller.WriteSectors(0, 2, sectors.data()), kSectorWriteNotOpened);
  EXPECT_TRUE(Log().Entries(Layer::Scsi).empty());
  // A controller without a device gives the same code as one whose device cannot be opened.
  QV5813RN unbound;
  EXPECT_EQ(unbound.WriteSectors(0, 2, sectors.data()), kSectorWriteNotOpened);
}

}  // namespace
