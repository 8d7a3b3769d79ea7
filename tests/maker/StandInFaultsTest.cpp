// Entry faults of the stand-ins, from tests and from the bench description, and the call
// recorder that the order-heavy steps are checked with.

#include <atomic>
#include "platform/Thread.h"

#include "platform/Clock.h"
#include "tests/maker/StandInTest.h"

namespace maker_test {
namespace {

using test_support::EntryFault;

// Checks how fault rules change the results of library calls, and what the call recorder keeps.
// SetUp opens two miniport drives, so slots 0 and 1 answer before a test adds its rules. The tests
// then call entries through DllEntryPoints, where 1 is success and 0 failure, and compare the
// status bytes. A hanging call runs on a worker thread: the main thread first waits until the
// library reports the hang, then ends it and joins the worker before reading its final result.
class StandInFaultsTest : public StandInTest {
 protected:
  void SetUp() override {
    UseMiniportDrives(2);
    ASSERT_EQ(OpenDrives(), 2);
  }
  uint8_t SramTest(int slot) { return DllEntryPoints.dll_QvxPtestSramTest(Slot(slot), Status()); }
  // Waits (a bounded station time) until the library holds that many hanging calls.
  bool WaitForHangs(uint32_t count) {
    // Polls because the worker reaches the hang at its own pace. The count is read again after the
    // loop, so running out of the 5000 turns gives false instead of blocking the test.
    for (int i = 0; i < 5000 && pretest_.HangingCalls() != count; ++i) platform::Sleep(1);
    return pretest_.HangingCalls() == count;
  }
};

TEST_F(StandInFaultsTest, FailsOnTheChosenSlotWithItsStatusBytes) {
  struct Case {
    int32_t slot;
    // A rule lets the first "after" matching calls pass, then acts on the next "times" calls, with
    // 0 meaning no limit. With 2 and 2 the five results are 1, 1, 0, 0, 1. Slot -1 also matches
    // slot 1, while a rule for slot 0 leaves slot 1 alone.
    uint32_t after, times;
    std::vector<uint8_t> results;  // of five calls on slot 1
  } cases[] = {
      {1, 0, 1, {0, 1, 1, 1, 1}},
      {1, 2, 2, {1, 1, 0, 0, 1}},
      {1, 1, 0, {1, 0, 0, 0, 0}},
      {-1, 0, 1, {0, 1, 1, 1, 1}},
      {0, 0, 0, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " after " << c.after << " times " << c.times);
    // Without this the rule of the row before would carry over; the third row's has no limit and
    // would fail the calls of the rows after it.
    pretest_.ClearFaults();
    pretest_.AddFault(EntryFault("QvxPtestSramTest", c.slot, kMakerFaultFail, 0x9A, 0x5C, 0, c.after, c.times));
    std::vector<uint8_t> results;
    for (int call = 0; call < 5; ++call) {
      results.push_back(SramTest(1));
      if (results.back() == 0) {
        EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0x9A}, uint8_t{0x5C}));
      }
    }
    EXPECT_EQ(results, c.results);
  }
  pretest_.ClearFaults();
  pretest_.AddFault(EntryFault("", 1, kMakerFaultFail, 1, 2));
  uint8_t mode = 0;
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(1), &mode, Status()), 0)
      << "a rule without entry takes every entry";
}

TEST_F(StandInFaultsTest, HangEndsWhenTheTestReleasesIt) {
  pretest_.AddFault(EntryFault("QvxPtestSramTest", 0, kMakerFaultHang));
  // Starts at -1, which a uint8_t result cannot be, so the main thread can tell a call still
  // hanging from one that returned. It is atomic because both threads use it.
  std::atomic<int> result{-1};
  platform::Thread worker([&] { result = SramTest(0); });
  worker.Resume();
  // The checks below mean something only once the worker is inside the hang; before that they
  // would pass with nothing waiting.
  ASSERT_TRUE(WaitForHangs(1));
  EXPECT_EQ(SramTest(1), 1) << "other slots go on";
  uint8_t mode = 0;
  // The rule names another entry, so it does not catch this one. The hung call must not keep the
  // slot from the main thread either, or the test would stall here before it reaches ReleaseHangs.
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 1)
      << "and a main-thread call on the waiting slot";
  EXPECT_EQ(result, -1);
  pretest_.ReleaseHangs();
  worker.WaitFor(platform::INFINITE);
  // A released hang ends as a failure, so the worker stores 0, not 1.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(pretest_.HangingCalls(), 0u);
}

TEST_F(StandInFaultsTest, HangEndsWhenItsDriveIsSwitchedOff) {
  pretest_.AddFault(EntryFault("QvxPtestDownloadIsp", 1, kMakerFaultHang));
  std::atomic<int> result{-1};
  std::vector<uint8_t> status(16), image(512);
  platform::Thread worker([&] {
    result = DllEntryPoints.dll_QvxPtestDownloadIsp(Slot(1), image.data(), 1, nullptr, nullptr, status.data());
  });
  worker.Resume();
  ASSERT_TRUE(WaitForHangs(1));
  // Disk numbers start at 1 and slots at 0, so disk 2 is the drive of slot 1. Nothing releases the
  // hang here; the loss of power alone must end it, with kNotReached as the first status byte.
  Bench().SetDiskPowered(2, false);
  worker.WaitFor(platform::INFINITE);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(status[0], kNotReached);
}

TEST_F(StandInFaultsTest, SlowEntryTakesItsStationTime) {
  pretest_.AddFault(EntryFault("QvxPtestSramTest", 1, kMakerFaultSlow, 0, 0, 3000));
  uint32_t tick = platform::GetTickCount();
  EXPECT_EQ(SramTest(1), 1);
  // A slow rule only delays: the call above still returns 1. The unsigned difference stays right
  // even if the tick count wraps between the two reads.
  EXPECT_GE(platform::GetTickCount() - tick, 3000u);
}

TEST_F(StandInFaultsTest, BenchDescriptionNamesFaultsOfEitherLibrary) {
  DllEntryPoints.dll_QvxNVMeClosePCIeDrive(Status());
  // The first rule has no Times key and acts once, while Times=0 in the second keeps it acting.
  // Library=Command sends the second rule to the command library; the first, without a Library
  // key, reaches the pretest library.
  UseBench("[Disk1]\nKind=NvmeMiniport\n[MakerFault0]\nEntry=QvxPtestResetDrive\nSlot=0\nFail=status:0x31,0x32\n"
           "[MakerFault1]\nLibrary=Command\nEntry=GetPhysicalId\nFail=status:1,1\nTimes=0\n"
           "[MakerFault2]\nEntry=QvxPtestSramTest\nFail=nonsense\n");
  ASSERT_EQ(OpenDrives(), 1) << "the open reads the bench's rules";
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestResetDrive(Slot(0), 0, Status()), 0);
  EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0x31}, uint8_t{0x32}));
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestResetDrive(Slot(0), 0, Status()), 1) << "once by default";
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestSramTest(Slot(0), Status()), 1) << "a rule that cannot be read is left out";
  // This entry reports failure as 0xFF and has no status buffer. The second call shows that the
  // rule outlasts its first use.
  EXPECT_EQ(DllEntryPoints.dll_GetPhysicalId(0), 0xFF);
  EXPECT_EQ(DllEntryPoints.dll_GetPhysicalId(0), 0xFF);
  UseMiniportDrives(1);
  ASSERT_EQ(OpenDrives(), 1);
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestResetDrive(Slot(0), 0, Status()), 1) << "a new bench, its own rules";
}

TEST_F(StandInFaultsTest, RecorderKeepsEntrySlotAndArgumentsWhileATestRecords) {
  // Drops whatever was recorded up to here, so that calls[0] is the first call made below.
  pretest_.ClearCalls();
  std::vector<uint8_t> buffer(1024);
  DllEntryPoints.dll_QvxPtestReadDriveInfo(Slot(1), buffer.data(), 2, Status());
  DllEntryPoints.dll_QvxPtestCalBadBlockCnt(buffer.data(), 1, buffer.data() + 512, 4, Status());
  std::vector<MakerCallRecord> calls = pretest_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_STREQ(calls[0].entry, "QvxPtestReadDriveInfo");
  EXPECT_EQ(calls[0].slot, 1);
  ASSERT_EQ(calls[0].argumentCount, 4u);
  // Arguments are kept as plain integers in call order, pointers as their addresses, so the
  // contents of a buffer are not part of the record.
  EXPECT_EQ(calls[0].arguments[0], reinterpret_cast<uintptr_t>(Slot(1)));
  EXPECT_EQ(calls[0].arguments[1], reinterpret_cast<uintptr_t>(buffer.data()));
  EXPECT_EQ(calls[0].arguments[2], 2u);
  EXPECT_EQ(calls[0].arguments[3], reinterpret_cast<uintptr_t>(Status()));
  EXPECT_STREQ(calls[1].entry, "QvxPtestCalBadBlockCnt");
  // This entry takes buffers but no drive handle, so its record carries -1 as the slot.
  EXPECT_EQ(calls[1].slot, -1);

  // As in the station, which never turns recording on: the calls go unrecorded.
  auto* recordCalls = reinterpret_cast<MakerTestRecordCalls_t*>(pretest_.Symbol("MakerTestRecordCalls"));
  ASSERT_NE(recordCalls, nullptr);
  recordCalls(0);
  SramTest(0);
  recordCalls(1);
  // Still the two calls from above: the SramTest call left no record, and switching recording off
  // and on did not empty the list.
  EXPECT_EQ(pretest_.Calls().size(), 2u);
}

}  // namespace
}  // namespace maker_test
