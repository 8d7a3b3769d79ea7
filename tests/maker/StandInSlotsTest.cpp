// Per-slot state of the pretest stand-in: each slot reaches its own drive, slots of an earlier
// open reach none, twelve workers call at once on twelve slots, two calls on one slot take
// turns, and the stand-in works on the test's bench with the test's clock.

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "tests/maker/StandInTest.h"
#include "tests/support/TestEnvironment.h"

namespace maker_test {
namespace {

// Checks that a slot handle leads to one drive and keeps its calls apart from those on other
// slots. A test installs a bench, opens its drives to fill the slots, and calls entries with those
// handles; on a bench of miniport drives only, slot n belongs to disk n + 1. Effects are checked
// from both ends, by the entry's result and by the state of the simulated drive. Threads bring
// their own status buffers, since Status() belongs to the fixture they share. Durations are read
// from the station clock.
class StandInSlotsTest : public StandInTest {};

TEST_F(StandInSlotsTest, EachSlotReachesItsOwnDrive) {
  sim::Machine& bench = UseBench("[Disk1]\nKind=NvmeMiniport\nRunMode=0\n[Disk2]\nKind=Sata\n"
                                 "[Disk3]\nKind=NvmeMiniport\nRunMode=2\n[Disk4]\nKind=NvmeInbox\n");
  // Slots are filled without gaps, so they do not follow disk numbers here: slot 0 is disk 1, slot
  // 1 is disk 3 and slot 2 is disk 4.
  ASSERT_EQ(OpenDrives(), 3) << "the miniport's drives, then the one on the system driver; not the SATA disk";
  for (int used = 0; used < 3; ++used) EXPECT_NE(*Slot(used), 0u);
  // Zero marks a slot without a drive, and the open must leave it in the whole rest of the table.
  for (int unused = 3; unused < kQvxDriveHandleSlots; ++unused) EXPECT_EQ(*Slot(unused), 0u);
  uint8_t modes[2] = {0xFF, 0xFF};
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &modes[0], Status()), 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(1), &modes[1], Status()), 1);
  EXPECT_EQ(modes[0], 0);
  EXPECT_EQ(modes[1], 2);
  std::vector<uint8_t> image(512, 0x11);
  // One sector of image, matching the 512 bytes. The download moves disk 1 from run mode 0 to 1,
  // while disk 3 must stay at 2; a handle leading to the wrong drive would show in the two checks
  // below.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDownloadMpisp(Slot(0), image.data(), 1, Status()), 1);
  EXPECT_EQ(bench.NvmeDriveOfDisk(1)->RunMode(), 1);
  EXPECT_EQ(bench.NvmeDriveOfDisk(3)->RunMode(), 2);
  // A drive in its ISP firmware goes back to its ROM for the download.
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestDownloadMpisp(Slot(1), image.data(), 1, Status()), 1);
  EXPECT_EQ(bench.NvmeDriveOfDisk(3)->RunMode(), 1);
}

TEST_F(StandInSlotsTest, EmptyStaleAndRemovedSlotsFail) {
  sim::Machine& bench = UseMiniportDrives(2);
  ASSERT_EQ(OpenDrives(), 2);
  // Copies the handle's value, because the next open fills the slots anew. That open must give out
  // other values, or this copy would still reach a drive.
  QvxDriveHandle stale = *Slot(1);
  uint8_t mode = 0;
  // Only slots 0 and 1 are filled, so slot 5 names no drive and fails with kNoDrive.
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(5), &mode, Status()), 0);
  EXPECT_EQ(StatusBytes(), std::make_pair(kNoDrive, uint8_t{0}));
  ASSERT_EQ(OpenDrives(), 2);
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(&stale, &mode, Status()), 0) << "a slot of the open before";
  EXPECT_EQ(StatusBytes(), std::make_pair(kNoDrive, uint8_t{0}));
  // The handle of slot 1 stays valid when its drive loses power, so the status becomes kNotReached
  // instead of kNoDrive. Slot 0 has to go on working.
  bench.SetDiskPowered(2, false);
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(1), &mode, Status()), 0);
  EXPECT_EQ(StatusBytes(), std::make_pair(kNotReached, uint8_t{0}));
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 1);
  DllEntryPoints.dll_QvxNVMeClosePCIeDrive(Status());
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 0) << "closed";
}

TEST_F(StandInSlotsTest, TwelveWorkersCallAtOnceOnTwelveSlots) {
  constexpr int kWorkers = 12;
  sim::Machine& bench = UseMiniportDrives(kWorkers, "RunMode=0\n");
  ASSERT_EQ(OpenDrives(), kWorkers);
  // One counter for each worker. A worker changes only its own element and the main thread reads
  // them after the joins, so no lock is needed.
  std::vector<int> failures(kWorkers);
  std::vector<std::unique_ptr<platform::Thread>> workers;
  for (int port = 0; port < kWorkers; ++port) {
    workers.push_back(std::make_unique<platform::Thread>([this, port, &failures] {
      // The image is filled with the port number, so data that ends up on another worker's drive
      // can be recognised afterwards. The buffer sizes match the sector counts passed below: 4 for
      // the image, 2 for the drive information and 16 for the MP information.
      std::vector<uint8_t> status(4096), image(4 * 512, static_cast<uint8_t>(port)), info(1024), mpInfo(8192);
      uint8_t mode = 0;
      auto check = [&](uint8_t result) { failures[port] += result == 1 ? 0 : 1; };
      // The steps build on one another: the drive starts in run mode 0, takes the MPISP and then
      // the ISP download, and after the reset must report mode 2. Changing their order or number
      // also affects the count of calls checked at the end.
      check(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(port), &mode, status.data()));
      check(DllEntryPoints.dll_QvxPtestDownloadMpisp(Slot(port), image.data(), 4, status.data()));
      check(DllEntryPoints.dll_QvxPtestReadDriveInfo(Slot(port), info.data(), 2, status.data()));
      check(DllEntryPoints.dll_QvxPtestDownloadIsp(Slot(port), image.data(), 4, nullptr, nullptr, status.data()));
      mpInfo[0] = static_cast<uint8_t>(port);
      check(DllEntryPoints.dll_QvxPtestWriteMpInfo(Slot(port), mpInfo.data(), 16, nullptr, status.data()));
      check(DllEntryPoints.dll_QvxPtestResetDrive(Slot(port), 0, status.data()));
      check(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(port), &mode, status.data()));
      failures[port] += mode == 2 ? 0 : 1;
    }));
  }
  // Started only after all twelve threads exist, so that their calls overlap as much as possible.
  for (auto& worker : workers) worker->Resume();
  for (auto& worker : workers) worker->WaitFor(platform::INFINITE);
  for (int port = 0; port < kWorkers; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(failures[port], 0);
    sim::NvmeDrive& drive = *bench.NvmeDriveOfDisk(port + 1);
    // Both images begin with the port number, so disk 1 must hold 0 and disk 12 must hold 11.
    EXPECT_EQ(drive.IspImage().at(0), port);
    EXPECT_EQ(drive.MpInfoBlock().at(0), port);
  }
  std::vector<int> callsPerSlot(kWorkers);
  for (const MakerCallRecord& call : pretest_.Calls()) {
    // Calls that belong to no drive are recorded with slot -1, which cannot be used as an index.
    if (call.slot >= 0) ++callsPerSlot.at(call.slot);
  }
  // Seven is the number of entries each worker calls above, so a lost record or one filed under
  // the wrong slot shows up here.
  EXPECT_EQ(callsPerSlot, std::vector<int>(kWorkers, 7));
}

// A stray second call on a busy slot waits for its turn on the station clock: the first call's
// commands take their station time meanwhile, and the calls follow one another.
TEST_F(StandInSlotsTest, TwoCallsOnOneSlotTakeTurns) {
  // The latency gives each call a length that can be measured on the clock.
  UseMiniportDrives(1, "LatencyMs=100\n");
  ASSERT_EQ(OpenDrives(), 1);
  auto checkRunMode = [this](uint8_t* status) {
    uint8_t mode = 0xFF;
    return DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, status);
  };
  uint32_t start = platform::GetTickCount();
  ASSERT_EQ(checkRunMode(Status()), 1);
  // The length of a single call is measured, not assumed, so the test does not depend on how many
  // commands the entry sends.
  const uint32_t oneCall = platform::GetTickCount() - start;
  // With a length of zero the final comparison would be 0 against 0 and would prove nothing.
  ASSERT_GT(oneCall, 0u);
  uint8_t results[2] = {};
  start = platform::GetTickCount();
  test_support::RunOnStationThreads(2, [&](int index) {
    std::vector<uint8_t> status(4096);
    results[index] = checkRunMode(status.data());
  });
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  // Overlapping calls would finish in about the time of one. Exactly twice that time shows that
  // the second began when the first ended, with no further wait between them.
  EXPECT_EQ(platform::GetTickCount() - start, 2 * oneCall);
}

TEST_F(StandInSlotsTest, SeesTheTestsBenchAndClock) {
  UseMiniportDrives(1);
  ASSERT_EQ(OpenDrives(), 1) << "the stand-in reaches the bench the test installed";
  // The delay is in milliseconds and the rule only slows the entry down, so the call below still
  // returns 1.
  pretest_.AddFault(test_support::EntryFault("QvxPtestSramTest", 0, kMakerFaultSlow, 0, 0, 20000));
  uint32_t tick = platform::GetTickCount();
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestSramTest(Slot(0), Status()), 1);
  EXPECT_EQ(platform::GetTickCount() - tick, 20000u) << "20 s of station time, and no more on the stepped clock";
}

}  // namespace
}  // namespace maker_test
