// The limit of requests that a fixture board holds unanswered: two go out and are given up after
// their bound, a third fails at once with the same trace line and never reaches the board, and
// once the board answers one of them it takes requests again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/BoardRequest.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

class BoardRequestTest : public test_support::FixtureTest {
 protected:
  BoardRequestTest() {
    UseFixture(test_support::FixtureBoard(20, "QV447", "1"));
    board_.OpenPhysicalDrive(20, kBoardScanFlags);
  }
  ~BoardRequestTest() override {
    Bench().Faults().ReleaseHangs();
    while (BoardRequestsUnanswered()) platform::Sleep(1);
    board_.Reset();
  }

  // The fail indicator of `slot`.
  bool SendIndicator(uint8_t slot) {
    SRB_ExecSCSICmd block;
    std::memset(&block, 0, sizeof block);
    block.SRB_Cmd = SC_EXEC_SCSI_CMD;
    block.SRB_SenseLen = SENSE_LEN;
    block.SRB_CDBLen = 16;
    block.CDBByte[0] = 0xF0;
    block.CDBByte[1] = 0x43;
    block.CDBByte[2] = slot;
    const bool answered = ExecBoardRequest(board_, block);
    EXPECT_EQ(answered, block.SRB_Status != SS_PENDING);
    return answered;
  }
  size_t CommandsReceived() { return Log().Entries(sim::Layer::Scsi, 0xF0).size(); }

  StorageDevice board_;
};

// How the board comes to answer again: its hangs released, or the first request answering late
// (its time-out) while the second still hangs.
struct FreedCase {
  const char* name;
  sim::FaultKind first;
  bool releaseHangs;
  uint32_t stillHanging;
};

TEST_F(BoardRequestTest, TwoUnansweredRequestsHoldTheBoardUntilItAnswersOne) {
  const FreedCase cases[] = {
      {"both hang until released", sim::FaultKind::Hang, true, 0},
      {"the first answers after its time-out", sim::FaultKind::Timeout, false, 1},
  };
  for (const FreedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Log().Clear();
    Bench().Faults().Clear();
    Bench().Faults().Add({.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .kind = c.first});
    Bench().Faults().Add(
        {.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .after = 1, .kind = sim::FaultKind::Hang});
    for (uint8_t slot : {1, 2}) {
      const uint32_t start = platform::GetTickCount();
      EXPECT_FALSE(SendIndicator(slot));
      EXPECT_GE(platform::GetTickCount() - start, kBoardRequestBoundMs) << int{slot};
    }
    ASSERT_EQ(CommandsReceived(), 2u);

    platform::DebugOutputCapture();
    const uint32_t start = platform::GetTickCount();
    EXPECT_FALSE(SendIndicator(3));
    EXPECT_LT(platform::GetTickCount() - start, kBoardRequestBoundMs) << "refused at once";
    const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
    platform::DebugOutputOff();
    EXPECT_EQ(trace, std::vector<std::string>{platform::Format(
                         "[Tester]Board \\\\.\\PHYSICALDRIVE20 did not answer F0 43 03 00 within %u ms", kBoardRequestBoundMs)});
    EXPECT_EQ(CommandsReceived(), 2u) << "the third never reached the board";

    if (c.releaseHangs) Bench().Faults().ReleaseHangs();
    constexpr uint32_t kLongestWaitMs = 60000;
    const uint32_t waitStart = platform::GetTickCount();
    bool answered = false;
    while (!(answered = SendIndicator(4)) && platform::GetTickCount() - waitStart < kLongestWaitMs) {
      platform::Sleep(100);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(CommandsReceived(), 3u);
    // Released hangs end each on its own thread: the one that freed the board's place may have
    // ended before the other.
    while (Bench().Faults().HangingRequests() > c.stillHanging &&
           platform::GetTickCount() - waitStart < kLongestWaitMs) {
      platform::Sleep(1);
    }
    EXPECT_EQ(Bench().Faults().HangingRequests(), c.stillHanging);
    Bench().Faults().ReleaseHangs();
    while (BoardRequestsUnanswered()) platform::Sleep(1);
  }
}

}  // namespace
