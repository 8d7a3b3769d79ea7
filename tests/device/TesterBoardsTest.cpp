// The PCIe fixture on benches of every tester type: the boards found and attached, the bridge
// driver written, installed and reloaded, the tester type and the slot masks, all-slot power
// that makes the drives vanish and come back, and the pass and fail indicators of each port.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "device/DriveScan.h"
#include "device/PlxDriver.h"
#include "device/SystemQueries.h"
#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/ServiceControl.h"
#include "platform/Thread.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using namespace test_support;
using sim::SlotIndicator;

// Runs the tester functions against a simulated machine and checks the globals they leave, the
// bench's state and the log of SCSI, service and I/O control calls. A test loads a bench with
// UseFixture, then InitTesterBoards installs the bridge driver, fills BridgeSwitchInfos and puts
// the boards it finds in AttachedTesterBoards; the type, mask, power and indicator calls work from
// that state. Because the state is global, a test that goes on to another bench after attaching
// boards calls ReleaseTesterBoards first. Tests that count board commands clear the log after the
// initialisation, which talks to the boards itself.
class TesterBoardsTest : public FixtureTest {
 protected:
  // The service table's entries of one operation, in order.
  std::vector<sim::LogEntry> ServiceCalls(uint32_t operation) { return Log().Entries(sim::Layer::Service, operation); }
  // Counts the non-null pointers of the global AttachedTesterBoards array. It needs no fixture
  // object, so it is static.
  static int AttachedCount() {
    return static_cast<int>(std::count_if(std::begin(AttachedTesterBoards), std::end(AttachedTesterBoards),
                                          [](Tester447A* board) { return board != nullptr; }));
  }
  // Both ends of the range are included. This is not the opposite of NonePresent: when only some
  // of the drives are there, both return false, so a half-finished power change fails either
  // check.
  bool AllPresent(int first, int last) {
    for (int disk = first; disk <= last; ++disk) {
      if (!Bench().DiskPresent(disk)) return false;
    }
    return true;
  }
  bool NonePresent(int first, int last) {
    for (int disk = first; disk <= last; ++disk) {
      if (Bench().DiskPresent(disk)) return false;
    }
    return true;
  }
};

// Operation codes as the service layer logs them. Code 5, a configuration call, has no name here
// and stands as a plain number in the reload test.
constexpr uint32_t kCreate = 0, kStart = 1, kControl = 2, kDelete = 3;

// Each row gives the expected result of one bench. Three groups of four slots each report type 4
// and a mask of 4 bits, while the eight-slot and twelve-port fixtures report everything in group
// 0, with 8 and 12 bits, and zeros in the other two groups.
TEST_F(TesterBoardsTest, EachTesterTypeIsToldByItsSwitchAndBoards) {
  struct Case {
    const std::string* bench;
    bool board0;
    int attached;
    bool ready;
    int types[3];
    uint32_t masks[3];
    int firstShownPort;  // the number the operator sees for UI port 0
  } cases[] = {
      // Group 2 of a PEX 8748 switch reads board 0.
      {&kFourSlotFixture, true, 3, true, {4, 4, 4}, {0x0F, 0x0F, 0x0F}, 0},
      {&kEightSlotFixture, true, 1, true, {8, 0, 0}, {0xFF, 0, 0}, 0},
      {&kTwelvePortFixture, true, 3, true, {12, 0, 0}, {0xFFF, 0, 0}, 1},
      {&kNoFixture, false, 0, false, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& test : cases) {
    UseFixture(*test.bench);
    EXPECT_EQ(InitTesterBoards(), test.board0);
    EXPECT_EQ(AttachedCount(), test.attached);
    EXPECT_EQ(IsPlxTesterReady(), test.ready);
    for (int group = 0; group < 3; ++group) {
      EXPECT_EQ(GetTesterType(group), test.types[group]) << group;
      EXPECT_EQ(GetTesterSlotMask(group), test.masks[group]) << group;
    }
    // Index 3 is one past the last group and must give 0 rather than some neighbouring value.
    EXPECT_EQ(GetTesterType(3), 0);
    EXPECT_EQ(ShownPortNumber(0), test.firstShownPort);
    // Only the twelve-port fixture counts from 1 for the operator: port 11 is shown as 12 there
    // and as 11 on the other benches.
    EXPECT_EQ(ShownPortNumber(11), test.firstShownPort + 11);
    ReleaseTesterBoards();
  }
}

TEST_F(TesterBoardsTest, APartlyFilledBoardShowsItsOccupiedSlots) {
  UseFixture(kFourSlotFixture);
  ASSERT_TRUE(InitTesterBoards());
  // Slots 0 and 2 are occupied, so bits 0 and 2 give 0x05. The board object is asked directly
  // because GetTesterSlotMask(2) answers from board 0 and would show 0x0F.
  EXPECT_EQ(AttachedTesterBoards[2]->ReadSlotMask(), 0x05u);
  // The switch record counts by switch port, not by slot: slot 0 sits on port 2 and slot 2 on port
  // 7, so the same two drives give 0x04 + 0x80 = 0x84.
  EXPECT_EQ(BridgeSwitchInfos[2].populatedSlotMask, 0x84u);  // switch ports 2 and 7
}

TEST_F(TesterBoardsTest, TheDriverIsWrittenBesideTheProgramAndRunsAsADemandStartService) {
  UseFixture(kFourSlotFixture);
  ASSERT_TRUE(InitTesterBoards());
  std::string driver = InFolder("Plx8748Drv.sys");
  EXPECT_EQ(GetPlxDriverPath(), driver);
  // The byte count tells which driver was written; the 32-bit test below expects 32952 bytes under
  // the same file name.
  EXPECT_EQ(platform::FileSize(driver), 37048);
  auto service = Bench().ServiceTable().Find("Plx8748Drv");
  ASSERT_TRUE(service);
  EXPECT_TRUE(service->running);
  EXPECT_EQ(service->config.serviceType, platform::SERVICE_KERNEL_DRIVER);
  EXPECT_EQ(service->config.startType, platform::SERVICE_DEMAND_START);
  EXPECT_EQ(service->config.errorControl, platform::SERVICE_ERROR_NORMAL);
  EXPECT_EQ(service->config.binaryPath, driver);
  EXPECT_EQ(service->config.displayName, "Plx8748Drv");
  EXPECT_TRUE(Bench().BridgeDriverLoaded());
  EXPECT_FALSE(PlxDeviceHandle.IsValid());  // closed again after the installation

  // The switch records name, for each port, the controller id of the drive behind it.
  EXPECT_EQ(BridgeSwitchInfos[0].pciId, platform::kPex8748PciId);
  // With the slots powered, each populated slot also has a link. The power test shows the two
  // masks parting when the slots are switched off.
  EXPECT_EQ(BridgeSwitchInfos[0].populatedSlotMask, BridgeSwitchInfos[0].linkedSlotMask);
  // Four drives on each of the first two boards and two on the third make 10. The scan also fills
  // ControllerObjects, which the loop below searches.
  ASSERT_EQ(ScanNvmeDevices(false), 10);
  // Switch ports in slot order. They do not ascend: slot 2 is on port 7 and slot 3 on port 6.
  const int switchPorts[4] = {2, 3, 7, 6};
  const int drives[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 0};  // board 2 has slots 1 and 3 empty
  for (int port = 0; port < 12; ++port) {
    // Port 10, for example, takes record 10 / 4 = 2 and slot 10 % 4 = 2, which is switch port 7,
    // and must lead to drive 10.
    uint32_t id = BridgeSwitchInfos[port / 4].ports[switchPorts[port % 4]].portId;
    auto bound = std::find_if(std::begin(ControllerObjects), std::end(ControllerObjects),
                              [id](QV5813RN& controller) { return controller.IsDetected() && controller.GetControllerId() == id; });
    // An empty slot has the id 0, so there is no controller to look for.
    if (drives[port] == 0) {
      EXPECT_EQ(id, 0u) << port;
      continue;
    }
    // Must stop the test when no controller matches, since the end iterator is dereferenced below.
    ASSERT_NE(bound, std::end(ControllerObjects)) << port;
    char name[50];
    bound->GetDeviceName(name);
    EXPECT_EQ(std::string(name), "PHYSICALDRIVE" + std::to_string(drives[port]));
  }
}

TEST_F(TesterBoardsTest, OnAThirtyTwoBitSystemTheThirtyTwoBitDriverIsWritten) {
  UseFixture("[Machine]\nWow64=0\n" + kEightSlotFixture);
  ASSERT_TRUE(InitTesterBoards());
  EXPECT_EQ(platform::FileSize(InFolder("Plx8748Drv.sys")), 32952);
  EXPECT_TRUE(Bench().BridgeDriverLoaded());
}

TEST_F(TesterBoardsTest, TheDriverIsInstalledOnceAndReloadedOnRequest) {
  UseFixture(kEightSlotFixture);
  ASSERT_TRUE(InitTesterBoards());
  // One create and one start show that a single initialisation installs the service once.
  EXPECT_EQ(ServiceCalls(kCreate).size(), 1u);
  EXPECT_EQ(ServiceCalls(kStart).size(), 1u);
  Log().Clear();

  // With the id cleared, the check after the reload can pass only if the record was really read
  // again.
  BridgeSwitchInfos[0].pciId = 0;  // the reload reads the records again
  EXPECT_TRUE(ReloadPlxDriver());
  std::vector<sim::LogEntry> calls = Log().Entries(sim::Layer::Service);
  std::vector<uint32_t> operations;
  for (const sim::LogEntry& call : calls) operations.push_back(call.code);
  // Uninstall: stop, stop again (not active), configuration twice, delete; install: create, start.
  EXPECT_EQ(operations, (std::vector<uint32_t>{kControl, kControl, 5, 5, kDelete, kCreate, kStart}));
  // The first stop succeeds. The second finds the service already stopped, and that error does not
  // keep the uninstall from going on to the delete.
  EXPECT_EQ(calls[0].Detail("result"), 0u);
  EXPECT_EQ(calls[1].Detail("result"), platform::ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_TRUE(Bench().BridgeDriverLoaded());
  EXPECT_EQ(BridgeSwitchInfos[0].pciId, platform::kPex8748PciId);
  EXPECT_EQ(GetTesterType(0), 8);
  EXPECT_TRUE(Log().Entries(sim::Layer::Scsi, 0xF0).empty());  // the boards are not searched again
}

TEST_F(TesterBoardsTest, ADriverLeftRunningByAnEarlierRunIsReplaced) {
  UseFixture(kTwelvePortFixture);
  ASSERT_TRUE(InitTesterBoards());
  // The program ends; the next start releases what is left and installs again.
  ClosePlxDevice();
  ReleaseTesterBoards();
  // Service, file and loaded driver must all be gone here, so that the second initialisation has
  // to install everything afresh.
  EXPECT_FALSE(Bench().ServiceTable().Find("Plx8748Drv"));
  EXPECT_FALSE(platform::FileExists(InFolder("Plx8748Drv.sys")));
  EXPECT_FALSE(Bench().BridgeDriverLoaded());
  ASSERT_TRUE(InitTesterBoards());
  EXPECT_TRUE(Bench().ServiceTable().Find("Plx8748Drv")->running);
}

TEST_F(TesterBoardsTest, AStationWithoutFixtureKeepsNeitherServiceNorFile) {
  UseFixture(kNoFixture);
  // The return value speaks of the boards, not of the driver: it is false although the driver has
  // been installed and is loaded.
  EXPECT_FALSE(InitTesterBoards());
  EXPECT_TRUE(Bench().BridgeDriverLoaded());  // installed, but no switch reported
  EXPECT_FALSE(IsPlxTesterReady());
  // With no board attached, the power and indicator calls report failure instead of passing as
  // done.
  EXPECT_FALSE(PowerOnAllTesterSlots());
  EXPECT_FALSE(PowerOffAllTesterSlots());
  EXPECT_FALSE(SetAllTesterSlotIndicators());
  EXPECT_FALSE(SetTesterPortPassIndicator(1));
  // The release is needed even after a failed initialisation, because the driver stays installed
  // until then.
  ReleaseTesterBoards();
  EXPECT_FALSE(Bench().ServiceTable().Find("Plx8748Drv"));
  EXPECT_FALSE(platform::FileExists(InFolder("Plx8748Drv.sys")));
  EXPECT_FALSE(Bench().BridgeDriverLoaded());
}

TEST_F(TesterBoardsTest, ASwitchWithoutItsBoardIsNotReadyButTheTwelvePortSwitchIsAlone) {
  UseFixture(kOtherDisks + FixtureDrives(1, 2) + PcieSwitch(0, "8748", "1,2"));
  EXPECT_FALSE(InitTesterBoards());
  // The switch record was read, yet this type of switch without a board is neither ready nor given
  // a tester type.
  EXPECT_EQ(BridgeSwitchInfos[0].pciId, platform::kPex8748PciId);
  EXPECT_FALSE(IsPlxTesterReady());
  EXPECT_EQ(GetTesterType(0), 0);
  EXPECT_EQ(GetTesterSlotMask(0), 0u);
  ReleaseTesterBoards();

  UseFixture(kOtherDisks + FixtureDrives(1, 2) + PcieSwitch(0, "8618", "1,-,2"));
  EXPECT_FALSE(InitTesterBoards());
  // The 8618 switch is ready without any board, and its type and mask come from the switch alone.
  // Drives at positions 0 and 2 give 0x5.
  EXPECT_TRUE(IsPlxTesterReady());
  EXPECT_EQ(GetTesterType(0), 12);
  EXPECT_EQ(GetTesterSlotMask(0), 0x5u);
  // Power still goes through the boards, so a ready fixture without one cannot switch its slots.
  EXPECT_FALSE(PowerOnAllTesterSlots());
}

TEST_F(TesterBoardsTest, AQv446BoardIsTakenOnlyWhenItComesFirst) {
  const std::string drives = kOtherDisks + FixtureDrives(1, 4) + PcieSwitch(0, "8748", "1,2,3,4");
  UseFixture(drives + FixtureBoard(20, "QV447", "1") + FixtureBoard(21, "QV447", "2") + FixtureBoard(22, "QV446", "3") +
             FixtureBoard(23, "QV447", "4"));
  ASSERT_TRUE(InitTesterBoards());
  EXPECT_EQ(AttachedCount(), 3);  // the QV446 board is skipped, the next QV447 board taken
  EXPECT_EQ(AttachedTesterBoards[2]->GetBoardKind(), 4u);
  // The skipped board uses up no place: the board on disk 23 gets the third object and the third
  // pointer.
  EXPECT_EQ(AttachedTesterBoards[2], &TesterBoards[2]);
  ReleaseTesterBoards();

  UseFixture(drives + FixtureBoard(20, "QV446", "1") + FixtureBoard(21, "QV447", "2"));
  ASSERT_TRUE(InitTesterBoards());
  // A QV446 board found first ends the search and makes the tester type 8 with this one board,
  // though a QV447 board follows on disk 21.
  EXPECT_EQ(AttachedCount(), 1);
  EXPECT_EQ(GetTesterType(0), 8);
  EXPECT_TRUE(BoardCommands(21).empty());  // the search stopped
  ReleaseTesterBoards();

  UseFixture(drives + FixtureBoard(20, "QV447", "1") + FixtureBoard(21, "QV999", "2") + FixtureBoard(22, "QV447", "3") +
             FixtureBoard(23, "QV447", "4") + FixtureBoard(24, "QV447", "-"));
  ASSERT_TRUE(InitTesterBoards());
  // The unknown model on disk 21 is passed over, and disks 20, 22 and 23 fill the three places
  // before disk 24 is reached.
  EXPECT_EQ(AttachedCount(), 3);
  EXPECT_TRUE(BoardCommands(24).empty());  // a fourth board is never tried
}

TEST_F(TesterBoardsTest, PowerOffAndOnOfAllSlotsSwitchesTheDrivesOfEveryTesterType) {
  struct Case {
    const std::string* bench;
    int lastDrive;
    int boards;
  } cases[] = {{&kFourSlotFixture, 10, 3}, {&kEightSlotFixture, 8, 1}, {&kTwelvePortFixture, 12, 3}};
  for (const Case& test : cases) {
    UseFixture(*test.bench);
    ASSERT_TRUE(InitTesterBoards());
    ASSERT_EQ(ScanNvmeDevices(false), test.lastDrive);
    ASSERT_EQ(AttachedCount(), test.boards);
    // Leaves out the commands of the initialisation, so the count below covers the power-off
    // alone.
    Log().Clear();

    EXPECT_TRUE(PlxPrePowerOff());
    EXPECT_TRUE(PowerOffAllTesterSlots());
    EXPECT_TRUE(NonePresent(1, test.lastDrive));
    // Disk 0 is not behind the fixture and must stay when the slots lose power.
    EXPECT_TRUE(Bench().DiskPresent(0));
    EXPECT_EQ(ScanNvmeDevices(false), 0);
    // One command switches all slots of a board, so three boards get 3 commands, not one for each
    // drive.
    EXPECT_EQ(Log().Entries(sim::Layer::Scsi, 0xF0).size(), static_cast<size_t>(test.boards));
    ASSERT_TRUE(PlxReadTesterInfo(BridgeSwitchInfos, sizeof BridgeSwitchInfos));
    // Without power the links drop, but the populated mask stays, so an occupied slot can still be
    // told from an empty one.
    EXPECT_EQ(BridgeSwitchInfos[0].linkedSlotMask, 0u);
    EXPECT_NE(BridgeSwitchInfos[0].populatedSlotMask, 0u);

    EXPECT_TRUE(PowerOnAllTesterSlots());
    EXPECT_TRUE(PlxPostPowerOn());
    EXPECT_TRUE(NonePresent(1, test.lastDrive));  // powered, not yet found by the system
    EXPECT_TRUE(RescanDevices());
    EXPECT_TRUE(AllPresent(1, test.lastDrive));
    EXPECT_EQ(ScanNvmeDevices(false), test.lastDrive);
    platform::BridgeSwitchInfo records[4] = {};  // the 2048 bytes of the power-on path
    ASSERT_TRUE(PlxReadTesterInfo(records, 2048));
    EXPECT_EQ(records[0].linkedSlotMask, records[0].populatedSlotMask);
    ReleaseTesterBoards();
  }
}

// The table sets the port number passed in against the disk of the board that must receive the
// command and the slot it must name. On the twelve-port fixture ports 9 and 12 reach slots 1 and 4
// of the first board. Port 9 of the eight-slot fixture returns true though nothing is sent, so a
// true result does not prove that a command went out.
TEST_F(TesterBoardsTest, EachPortLightsItsBoardsSlot) {
  struct Case {
    const std::string* bench;
    uint32_t port;
    int boardDisk;
    int slot;  // -1: nothing is sent
    bool result;
  } cases[] = {
      {&kFourSlotFixture, 1, 20, 1, true},   {&kFourSlotFixture, 4, 21, 4, true},
      {&kFourSlotFixture, 8, 22, 0, true},   {&kFourSlotFixture, 12, 20, 4, true},
      {&kEightSlotFixture, 8, 20, 8, true},  {&kEightSlotFixture, 9, 20, -1, true},
      {&kTwelvePortFixture, 9, 20, 1, true}, {&kTwelvePortFixture, 12, 20, 4, true},
  };
  for (const Case& test : cases) {
    for (bool pass : {true, false}) {
      // The bench is built anew for pass and for fail, so neither run can see the indicator set by
      // the other.
      UseFixture(*test.bench);
      ASSERT_TRUE(InitTesterBoards());
      Log().Clear();
      bool result = pass ? SetTesterPortPassIndicator(test.port) : SetTesterPortFailIndicator(test.port);
      EXPECT_EQ(result, test.result) << test.port;
      std::vector<std::vector<uint8_t>> sent = BoardCommands(test.boardDisk);
      if (test.slot < 0) {
        EXPECT_TRUE(Log().Entries(sim::Layer::Scsi, 0xF0).empty()) << test.port;
      } else {
        ASSERT_EQ(sent.size(), 1u) << test.port;
        // Slots up to 4 travel as their own number and higher ones with 12 added: slot 8 is sent
        // as 20, or 14h.
        EXPECT_EQ(sent[0][2], test.slot <= 4 ? test.slot : test.slot + 12) << test.port;
        EXPECT_EQ(Bench().Indicator(test.boardDisk, test.slot), pass ? SlotIndicator::Pass : SlotIndicator::Fail);
      }
      ReleaseTesterBoards();
    }
  }
}

// Twelve workers at once, as at the end of a run on the twelve-port fixture: each checks that
// the fixture is ready and sets its port's indicator under "ThreadLed", while the main thread
// reads the switch's port status through the same bridge-driver device.
TEST_F(TesterBoardsTest, TwelveWorkersCheckTheFixtureAndSetTheirIndicatorsAtOnce) {
  UseFixture(kTwelvePortFixture);
  ASSERT_TRUE(InitTesterBoards());
  Log().Clear();
  const platform::NamedMutex indicatorLock = platform::NamedMutex::Create("ThreadLed");
  constexpr int kRounds = 20;
  std::atomic<int> notReady{0};
  std::vector<std::unique_ptr<platform::Thread>> workers;
  for (uint32_t port = 1; port <= 12; ++port) {
    // The port is captured by value because the loop variable changes while the workers live. The
    // rest is captured by reference, so these locals must outlast the threads.
    workers.push_back(std::make_unique<platform::Thread>([&, port] {
      for (int round = 0; round < kRounds; ++round) {
        if (!IsPlxTesterReady()) ++notReady;
        // The lock covers only the indicator command. The readiness check above runs outside it
        // and so overlaps with the other workers and the main thread.
        platform::NamedMutexLock lock(indicatorLock);
        SetTesterPortPassIndicator(port);
      }
    }));
  }
  // The workers are resumed only after all twelve have been created, so that their rounds overlap.
  for (auto& worker : workers) worker->Resume();
  for (int round = 0; round < kRounds; ++round) EXPECT_EQ(GetTesterSlotMask(0), 0xFFFu);
  for (auto& worker : workers) ASSERT_TRUE(worker->WaitFor(platform::INFINITE));

  EXPECT_EQ(notReady, 0);
  // No command may be lost or doubled: 12 workers of 20 rounds make 240, all on the one board at
  // disk 20.
  EXPECT_EQ(BoardCommands(20).size(), size_t{12 * kRounds});
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(Bench().Indicator(20, slot), SlotIndicator::Pass) << slot;
  // Once all users are done, the shared device handle must be closed again, whatever order they
  // finished in.
  EXPECT_FALSE(PlxDeviceHandle.IsValid());
}

TEST_F(TesterBoardsTest, APortOfABoardThatIsNotAttachedSendsNothing) {
  UseFixture(kOtherDisks + FixtureDrives(1, 4) + FixtureBoard(20, "QV447", "1,2") + FixtureBoard(21, "QV447", "3,4") +
             PcieSwitch(0, "8748", "-,-,1,2") + PcieSwitch(1, "8748", "-,-,3,4"));
  ASSERT_TRUE(InitTesterBoards());
  Log().Clear();
  // Ports 9 and 10 belong to the third board, and this bench has only two. Here the call fails,
  // unlike port 9 of the eight-slot fixture, which returns true.
  EXPECT_FALSE(SetTesterPortPassIndicator(9));
  EXPECT_FALSE(SetTesterPortFailIndicator(10));
  EXPECT_TRUE(Log().Entries(sim::Layer::Scsi, 0xF0).empty());
}

TEST_F(TesterBoardsTest, AllIndicatorsGoToPassOnEveryBoard) {
  UseFixture(kFourSlotFixture);
  ASSERT_TRUE(InitTesterBoards());
  // Sets one slot to fail first, so the call below has something to change.
  SetTesterPortFailIndicator(1);
  EXPECT_TRUE(SetAllTesterSlotIndicators());
  for (int disk = 20; disk <= 22; ++disk) {
    // Code 06h addresses all indicators with one command; the loop then finds slots 0 to 8, nine
    // of them, at pass.
    EXPECT_EQ(BoardCommands(disk).back()[2], 0x06);
    for (int slot = 0; slot <= 8; ++slot) EXPECT_EQ(Bench().Indicator(disk, slot), SlotIndicator::Pass);
  }
}

TEST_F(TesterBoardsTest, AFailedInstallationDropsTheBoards) {
  struct Case {
    const char* fault;
  } cases[] = {
      {"[Fault0]\nOn=service:0\nFail=error:5\n"},                              // the service cannot be created
      {"[Fault0]\nDevice=Plx8748Dev\nOn=ioctl:0x221810\nFail=error:31\n"},     // the records cannot be read
      {"[Fault0]\nDevice=Plx8748Dev\nOn=open\nFail=error:2\nTimes=0\n"},        // the device does not open
  };
  // The boards are good in each case; only the driver's installation breaks. Times=0 keeps the
  // open fault in force, so that trying again does not help.
  for (const Case& test : cases) {
    UseFixture(kFourSlotFixture + test.fault);
    EXPECT_FALSE(InitTesterBoards()) << test.fault;
    EXPECT_EQ(AttachedCount(), 0);
    // The device behind the first board is reset too, not just the pointer to the board.
    EXPECT_EQ(BoardDeviceList.Device(0)->GetFlags(), 0u);
    EXPECT_FALSE(IsPlxTesterReady());
    EXPECT_FALSE(PowerOffAllTesterSlots());
  }
  // A driver file that cannot be written installs nothing.
  UseFixture(kFourSlotFixture);
  // A folder of the same name stands where the driver file should go, so the write fails.
  ASSERT_TRUE(platform::CreateDirectory(InFolder("Plx8748Drv.sys")));
  EXPECT_FALSE(InitTesterBoards());
  // The file is written before the service is created, so a failed write leaves no service call
  // behind.
  EXPECT_TRUE(ServiceCalls(kCreate).empty());
  EXPECT_EQ(AttachedCount(), 0);
}

TEST_F(TesterBoardsTest, ARequestTheDriverAnswersLaterIsJudgedByItsFinalStatus) {
  UseFixture(kEightSlotFixture + "[BridgeDriver]\nPendingMs=40\n");
  ASSERT_TRUE(InitTesterBoards());  // the records were read through pending requests
  EXPECT_EQ(GetTesterType(0), 8);
  std::vector<sim::LogEntry> reads = Log().Entries(sim::Layer::IoControl, platform::IOCTL_PLX_READ_TESTER_INFO);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back().Detail("pendingMs"), 40u);

  const uint32_t start = platform::GetTickCount();
  EXPECT_TRUE(PlxPostPowerOn());
  // At least 40 ms must pass, which shows that the call waited for the final status and did not
  // take the pending answer as success.
  EXPECT_GE(platform::GetTickCount() - start, 40u);

  // The request fails when its time comes.
  Bench().Faults().Add({.device = "Plx8748Dev", .layer = sim::Layer::IoControl,
                        .code = platform::IOCTL_PLX_POST_POWER_ON, .lastError = 31});
  // The fault strikes once: this request fails with its late status and the next one succeeds.
  EXPECT_FALSE(PlxPostPowerOn());
  EXPECT_TRUE(PlxPostPowerOn());
}

TEST_F(TesterBoardsTest, ARequestThatNeverCompletesIsGivenUpAndCancelled) {
  UseFixture(kEightSlotFixture + "[BridgeDriver]\nPendingMs=600000\n");
  const uint32_t start = platform::GetTickCount();
  EXPECT_FALSE(InitTesterBoards());
  // The two bounds show that the wait ran its full timeout but ended well before the driver's
  // answer, due after 600000 ms.
  EXPECT_GE(platform::GetTickCount() - start, kPlxRequestTimeoutMs);
  EXPECT_LT(platform::GetTickCount() - start, 600000u);
  EXPECT_EQ(AttachedCount(), 0);
  // Nothing completes later into the records.
  Bench().SetBridgeDriverPendingMs(0);
  // The record must still be empty: a request that was given up may not write into the global
  // array afterwards.
  EXPECT_EQ(BridgeSwitchInfos[0].pciId, 0u);
  uint8_t status[8] = {0xAA};
  // The device still serves new requests after the cancelled one.
  EXPECT_TRUE(PlxReadPortStatus(status, sizeof status));
}

TEST_F(TesterBoardsTest, ThePortStatusNeedsEightBytesAndIsWrittenOnlyOnSuccess) {
  UseFixture(kTwelvePortFixture);
  ASSERT_TRUE(InitTesterBoards());
  uint8_t status[8];
  std::memset(status, 0xAA, sizeof status);
  // Seven bytes are one too few; the call must refuse them and leave the caller's buffer as it
  // was.
  EXPECT_FALSE(PlxReadPortStatus(status, 7));
  EXPECT_EQ(status[0], 0xAA);
  Bench().Faults().Add({.device = "Plx8748Dev", .layer = sim::Layer::IoControl, .code = platform::IOCTL_PLX_PORT_STATUS});
  EXPECT_FALSE(PlxReadPortStatus(status, sizeof status));
  EXPECT_EQ(status[0], 0xAA);
  // The fault was used up by the failed read above, so the mask is read normally again.
  EXPECT_EQ(GetTesterSlotMask(0), 0xFFFu);
}

}  // namespace

namespace {

TEST_F(TesterBoardsTest, TheSampleFixtureBenchIsATwelvePortStation) {
  // The file name is joined on directly, so the folder constant must end with a separator.
  auto bench = platform::ReadTextFile(std::string(STATION_BUILT_PROGRAM_FOLDER) + "Bench-Fixture12.ini");
  ASSERT_TRUE(bench);
  UseFixture(*bench);
  ASSERT_TRUE(InitTesterBoards());
  EXPECT_TRUE(IsPlxTesterReady());
  EXPECT_EQ(GetTesterType(0), 12);
  EXPECT_EQ(GetTesterSlotMask(0), 0xFFFu);
  EXPECT_EQ(ScanNvmeDevices(false), 12);
  EXPECT_TRUE(PowerOffAllTesterSlots());
  EXPECT_EQ(ScanNvmeDevices(false), 0);
  EXPECT_TRUE(PowerOnAllTesterSlots());
  // Powered slots do not bring the drives back by themselves; the system has to look for devices
  // again before the scan can find all 12.
  EXPECT_TRUE(RescanDevices());
  EXPECT_EQ(ScanNvmeDevices(false), 12);
}

}  // namespace
