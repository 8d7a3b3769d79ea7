// The fixture board object: which devices attach, the CDBs of slot power and indicators with
// their slot codes, the status and the occupied-slot mask, the board model, and a command that
// the board does not answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/BoardRequest.h"
#include "device/Tester447.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using test_support::DiskSection;
using test_support::FixtureBoard;
using Bytes = std::vector<uint8_t>;

// A CDB of 16 bytes that begins with the given ones.
Bytes Cdb(std::initializer_list<uint8_t> head) {
  Bytes cdb(head);
  cdb.resize(16, 0);
  return cdb;
}

class Tester447Test : public test_support::FixtureTest {
 protected:
  // The board of disk 20 of the bench, attached.
  Tester447A& Board(const std::string& bench) {
    UseFixture(bench);
    device_.OpenPhysicalDrive(20, kBoardScanFlags);
    EXPECT_TRUE(board_.Attach(&device_));
    board_.SetSlotGroups(2);
    Log().Clear();
    return board_;
  }
  ~Tester447Test() override { device_.Reset(); }

  StorageDevice device_;
  Tester447A board_;
};

TEST_F(Tester447Test, OnlyTheMakersTestAdapterAttachesComparingSevenAndSixCharacters) {
  UseFixture(DiskSection(20, "Kind=TestAdapter\nVendor=QVXPCIEX\nProduct=TESTER-TWO\n") +
             DiskSection(21, "Kind=TesterBoard\n") + DiskSection(22, "Kind=TestAdapter\nVendor=QVXPCI\n") +
             DiskSection(23, "Kind=TestAdapter\nProduct=Tester\n"));
  const std::pair<uint32_t, bool> cases[] = {{20, true}, {21, false}, {22, false}, {23, false}};
  for (auto [disk, attaches] : cases) {
    StorageDevice device;
    device.OpenPhysicalDrive(disk, SCAN_INQUIRY);
    Tester447A board;
    EXPECT_EQ(board.Attach(&device), attaches) << disk;
    EXPECT_EQ(board.IsAttached(), attaches) << disk;
    device.Reset();
  }
}

TEST_F(Tester447Test, SlotsTravelAsTheirCodesAndASlotAboveEightSendsNothing) {
  Tester447A& board = Board(FixtureBoard(20, "QV447", "1"));
  EXPECT_TRUE(board.SetSlotPower(4, true, false));
  EXPECT_TRUE(board.SetSlotPower(5, false, false));
  EXPECT_TRUE(board.SetSlotIndicator(8, true, false));
  EXPECT_FALSE(board.SetSlotPower(9, true, false));
  EXPECT_FALSE(board.SetSlotPower(9, true, true));
  EXPECT_FALSE(board.SetSlotIndicator(9, true, false));
  board.AllSlotsOn();
  board.AllSlotsOff();
  board.SetAllSlots();
  EXPECT_TRUE(board.SetSlotIndicator(3, false, true));  // all, not slot 0: code 05h
  board.SetSlotPass(2);
  board.SetSlotFail(17);
  EXPECT_EQ(BoardCommands(20), (std::vector<Bytes>{
                                   Cdb({0xF0, 0x40, 0x04, 0x01}), Cdb({0xF0, 0x40, 0x11, 0x00}),
                                   Cdb({0xF0, 0x43, 0x14, 0x01}), Cdb({0xF0, 0x40, 0x05, 0x01}),
                                   Cdb({0xF0, 0x40, 0x05, 0x00}), Cdb({0xF0, 0x43, 0x06, 0x01}),
                                   Cdb({0xF0, 0x43, 0x05, 0x00}), Cdb({0xF0, 0x43, 0x02, 0x01})}));
  EXPECT_EQ(Bench().Indicator(20, 2), sim::SlotIndicator::Pass);
  EXPECT_EQ(Bench().Indicator(20, 0), sim::SlotIndicator::Fail);
}

TEST_F(Tester447Test, AnUnboundBoardSendsNothingAndAnUnattachedOneNoIndicator) {
  UseFixture(DiskSection(3, "Kind=UsbStick\nCapacity=1000\n"));
  Tester447A board;
  EXPECT_FALSE(board.SetSlotPower(0, true, true));
  EXPECT_FALSE(board.SetSlotIndicator(0, true, true));
  uint8_t status[3] = {7, 7, 7};
  EXPECT_FALSE(board.ReadStatus(status));
  EXPECT_EQ(board.ReadSlotMask(), 0u);
  char model[6] = "xxxxx";
  EXPECT_FALSE(board.ReadBoardInfo(model));

  device_.OpenPhysicalDrive(3, SCAN_INQUIRY);
  EXPECT_FALSE(board.Attach(&device_));
  board.SetSlotPass(1);
  board.SetSlotFail(1);
  board.SetAllSlots();
  EXPECT_TRUE(Log().Entries(sim::Layer::Scsi, 0xF0).empty());
}

TEST_F(Tester447Test, TheOccupiedSlotMaskInvertsTheStatusBytes) {
  struct Case {
    const char* model;
    const char* slots;
    uint32_t groups;
    uint32_t mask;
  } cases[] = {
      {"QV447", "1", 2, 0x01},               // status FE FF
      {"QV446", "1", 1, 0x01},               // the same reply; the inverted second byte is 0
      {"QV447", "1,2,3,4", 2, 0x0F},         // the fourth slot is bit 4 of the first byte
      {"QV446", "-,-,-,4,5,-,-,8", 1, 0x98},
      {"QV447", "1,2,3,4,5,6,7,8", 2, 0x0F},  // a board of two groups reads only the first byte
  };
  for (const Case& test : cases) {
    Tester447A& board = Board(FixtureBoard(20, test.model, test.slots));
    board.SetSlotGroups(test.groups);
    EXPECT_EQ(board.ReadSlotMask(), test.mask) << test.model << " " << test.slots;
    device_.Reset();
  }
  EXPECT_EQ(BoardCommands(20).back(), Cdb({0xF0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}));
}

TEST_F(Tester447Test, AStatusReplyWithoutItsMarkReadsAsEverySlotOccupied) {
  const std::pair<const char*, uint32_t> boards[] = {{"QV447", 0x0F}, {"QV446", 0xFF}};
  for (auto [model, mask] : boards) {
    Tester447A& board = Board(FixtureBoard(20, model, "1"));
    board.SetSlotGroups(std::string(model) == "QV446" ? 1 : 2);
    Bench().Faults().Add({.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .times = 0,
                          .kind = sim::FaultKind::BadData});
    uint8_t status[3] = {0x55, 0x55, 0x55};
    EXPECT_TRUE(board.ReadStatus(status));
    EXPECT_EQ(status[0], 0x55);  // left as it was
    EXPECT_EQ(board.ReadSlotMask(), mask) << model;
    device_.Reset();
  }
}

TEST_F(Tester447Test, AFailedStatusReadGivesNoMaskAndAFailedInfoReadNoModel) {
  Tester447A& board = Board(FixtureBoard(20, "QV446", "1"));
  char model[6] = {};
  EXPECT_TRUE(board.ReadBoardInfo(model));
  EXPECT_STREQ(model, "QV446");
  EXPECT_EQ(BoardCommands(20).back(), Cdb({0xF0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}));

  Bench().Faults().Add({.layer = sim::Layer::Scsi, .code = 0xF0, .times = 0, .kind = sim::FaultKind::CheckCondition,
                        .senseKey = 5, .asc = 0x24});
  uint8_t status[3] = {1, 1, 1};
  EXPECT_FALSE(board.ReadStatus(status));
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(board.ReadSlotMask(), 0u);
  EXPECT_FALSE(board.ReadBoardInfo(model));
  EXPECT_EQ(model[0], '\0');
}

// The board stops answering its indicator commands: each is given up after its bound as failed,
// the trace naming the board and the command, while the board's other commands go out beside
// the one that hangs and are answered. Released, the requests left behind end.
TEST_F(Tester447Test, ACommandTheBoardDoesNotAnswerFailsAfterItsBoundAndHoldsNoOtherCommand) {
  Tester447A& board = Board(FixtureBoard(20, "QV447", "1"));
  Bench().Faults().Add({.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .subCode = 0x43,
                        .times = 0, .kind = sim::FaultKind::Hang});
  platform::DebugOutputCapture();
  const uint32_t start = platform::GetTickCount();
  EXPECT_FALSE(board.SetSlotFail(1));
  EXPECT_GE(platform::GetTickCount() - start, kBoardRequestBoundMs);
  EXPECT_EQ(Bench().Faults().HangingRequests(), 1u);
  EXPECT_TRUE(BoardRequestsUnanswered());
  const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
  platform::DebugOutputOff();
  const std::string unanswered = platform::Format(
      "[Tester]Board \\\\.\\PHYSICALDRIVE20 did not answer F0 43 01 00 within %u ms", kBoardRequestBoundMs);
  EXPECT_TRUE(std::ranges::find(trace, unanswered) != trace.end()) << (trace.empty() ? "" : trace[0]);

  EXPECT_TRUE(board.SetSlotPower(0, false, true));
  EXPECT_EQ(board.ReadSlotMask(), 0x01u);
  EXPECT_EQ(Bench().Indicator(20, 1), sim::SlotIndicator::Off);

  Bench().Faults().ReleaseHangs();
  while (BoardRequestsUnanswered()) platform::Sleep(1);
  EXPECT_EQ(Bench().Faults().HangingRequests(), 0u);
  EXPECT_EQ(Bench().Indicator(20, 1), sim::SlotIndicator::Off);
}

}  // namespace
