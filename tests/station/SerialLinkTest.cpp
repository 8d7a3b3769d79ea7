// The serial line-computer link on the operator page: a scripted line computer at the far end
// of a pseudo-terminal asks for a scan, starts a run on chosen ports, is told the station is
// busy meanwhile and until its first show has finished, sends commands in pieces, and closes
// the program; the reply of a run's end, per drive named, of a start that runs nothing and of a
// run whose fixture board stops answering; the link's settings.

#include "station/SerialLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "device/BoardRequest.h"
#include "engine/PortRunSummary.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "station/PortControls.h"
#include "tests/station/SerialLinkBench.h"
#include "tests/station/StationBench.h"
#include "tests/support/CommandLineRunTest.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using station_test::SerialOfPort;

class SerialLinkTest : public test_support::SerialLinkBench {
 protected:
  std::string Stored(const char* key) const {
    return platform::IniFile(InFolder("System.ini")).ReadString("RS232", key, "?");
  }
  // On the sample bench, `command` runs the drives shown on the ports of `named`.
  void ExpectNamedPortsRunTheDrivesTheyShowed(const std::string& command, uint32_t named);
};

TEST_F(SerialLinkTest, ALineComputerScansStartsARunOnItsPortsAndClosesTheProgram) {
  TMainForm& form = Show(2);
  SerialLink& link = form.serialLink;
  // The operator page's set-up opened COM3 with even parity, as System.ini says.
  ASSERT_TRUE(link.PortOpen());
  EXPECT_TRUE(link.CheckBox_EnableRS232.Checked());
  EXPECT_EQ(link.ComboBox_COMPort.Text(), "COM 3");
  EXPECT_EQ(link.ComboBox_RS232Parity.Text(), "Even Parity");
  EXPECT_EQ(link.OpenedParity(), 2);
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connected");
  EXPECT_TRUE(link.GroupBox_RS232Option.Visible());
  ASSERT_EQ(SelectedPortMask, 0x3u);

  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
  EXPECT_EQ(link.Edit_RS232RcvString.Text(), "SCAN");
  EXPECT_EQ(SelectedPortMask, 0x3u);

  // Port 0 named, port 1 not: the run takes port 0 alone.
  LineComputer().Send("START_TEST 10", false);
  ASSERT_TRUE(RunUntil([&] { return TotalTestCount == 1; }));
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(link.LinePortCount, 2u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);
  EXPECT_EQ(link.LinePortNamed[1], 0u);
  EXPECT_EQ(PortThreads[1], nullptr);
  WaitForRunEnd();
  // The run's end replies with port 0's code (its error code, 0, as it passed) and FF for the
  // port the command did not name.
  EXPECT_EQ(Reply(), "00 00 FF ");

  // While a run goes on (a worker's bit still set), another start or a scan is refused and
  // changes nothing.
  RunningPortMask = 0x1;
  EXPECT_EQ(Ask("START_TEST 11"), "BUSY");
  EXPECT_EQ(Ask("SCAN"), "BUSY");
  RunningPortMask = 0;
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);
  EXPECT_EQ(TotalTestCount, 1u);

  // A stray text is shown and keeps the last run's results.
  LineComputer().Send("HELLO", false);
  ASSERT_TRUE(RunUntil([&] { return link.Edit_RS232RcvString.Text() == "HELLO"; }));
  EXPECT_EQ(link.LinePortCount, 2u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);

  LineComputer().Send("CLOSE_AP", false);
  ASSERT_TRUE(RunUntil([] { return toolkit::Application::Instance().Terminated(); }));
  EXPECT_FALSE(link.PortOpen());
}

TEST_F(SerialLinkTest, TheReplyHasOneCodeForEachPortOfTheCommand) {
  TMainForm& form = Show(0);
  struct Case {
    uint32_t count;
    uint32_t named;
    const char* reply;
  } cases[] = {
      {1, 0x1, "00 00 "},
      // The example of the protocol: ports 0 and 2 named, port 2 failed with 1Ah.
      {3, 0x5, "00 00 FF 1A "},
      {0, 0x0, "00 "},
      {12, 0xFFF, "00 00 00 1A 00 00 00 00 00 00 00 00 00 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    SerialLink& link = form.serialLink;
    link.LinePortCount = c.count;
    uint8_t codes[kUiPortCount] = {};
    codes[2] = 0x1A;
    for (int port = 0; port < kUiPortCount; ++port) link.LinePortNamed[port] = (c.named >> port) & 1;
    link.SendResultCodesToRS232(codes);
    EXPECT_EQ(LineComputer().Receive(), c.reply);
  }
}

TEST_F(SerialLinkTest, StartTestNamesOnlySelectedPortsAndAtMostTwelve) {
  TMainForm& form = Show(0);
  int starts = 0;
  form.BTN_MultiDeviceStart.OnClick = [&](toolkit::Component&) { ++starts; };
  struct Case {
    const char* command;
    uint32_t selectedBefore;
    uint32_t selectedAfter;
    uint32_t count;
    uint32_t named;
  } cases[] = {
      // Ports past the command's characters do not run; a line end or a quiet line ends them.
      {"START_TEST 1", 0x3, 0x1, 1, 0x1},
      {"START_TEST 11", 0xFFF, 0x3, 2, 0x3},
      {"START_TEST 1\r\n", 0x3, 0x1, 1, 0x1},
      {"START_TEST 101\n", 0xF, 0x5, 3, 0x5},
      {"START_TEST 0110", 0xF, 0x6, 4, 0x6},
      // A port the operator left out stays out even when the command names it.
      {"START_TEST 11", 0x2, 0x2, 2, 0x2},
      {"START_TEST 1111111111110", 0xFFF, 0xFFF, 12, 0xFFF},
      // Without a blank every character of the text counts, and none is a "1".
      {"START_TEST", 0xFFF, 0x0, 10, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SelectedPortMask = c.selectedBefore;
    const std::string text = c.command;
    toolkit::Message message{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(text.c_str()),
                             static_cast<intptr_t>(text.size()), 0};
    form.Dispatch(message);
    toolkit::Message quiet{kRs232LineQuietMessage, 0, 0, 0};
    form.Dispatch(quiet);
    EXPECT_EQ(SelectedPortMask, c.selectedAfter);
    EXPECT_EQ(form.serialLink.LinePortCount, c.count);
    uint32_t named = 0;
    for (int port = 0; port < kUiPortCount; ++port) named |= form.serialLink.LinePortNamed[port] << port;
    EXPECT_EQ(named, c.named);
  }
  EXPECT_EQ(starts, static_cast<int>(std::size(cases)));
}

// "START_TEST 1" on a station with two drives runs port 0 alone, and the reply has one code.
TEST_F(SerialLinkTest, StartTestOfOnePortRunsThatPortAlone) {
  Show(2);
  ASSERT_EQ(SelectedPortMask, 0x3u);
  LineComputer().Send("START_TEST 1", false);
  ASSERT_TRUE(RunUntil([&] { return TotalTestCount == 1; }));
  EXPECT_NE(PortThreads[0], nullptr);
  EXPECT_EQ(PortThreads[1], nullptr);
  WaitForRunEnd();
  EXPECT_EQ(Reply(), "00 00 ");
  EXPECT_EQ(TotalTestCount, 1u);
}

// A line computer gets a port back that its START_TEST left out: its "SCAN", like the station's
// own rescan of a stop after a run, selects every mapped port again.
TEST_F(SerialLinkTest, AScanAfterAPartialStartTestSelectsEveryMappedPortAgain) {
  TMainForm& form = Show(3);
  // The start runs nothing, so each command is answered at once.
  form.BTN_MultiDeviceStart.OnClick = [](toolkit::Component&) {};
  EXPECT_EQ(Ask("START_TEST 1"), "00 FF ");
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
  EXPECT_EQ(SelectedPortMask, 0x7u);

  EXPECT_EQ(Ask("START_TEST 01"), "00 FF FF ");
  EXPECT_EQ(SelectedPortMask, 0x2u);
  form.BTN_StopClick(form.BTN_Stop);
  EXPECT_EQ(SelectedPortMask, 0x7u);
}

// A command that arrives in two reads is found once the second has come, and acted on once.
TEST_F(SerialLinkTest, ACommandSplitAcrossTwoReadsIsFoundOnce) {
  TMainForm& form = Show(2);
  SerialLink& link = form.serialLink;
  int starts = 0;
  form.BTN_MultiDeviceStart.OnClick = [&](toolkit::Component&) { ++starts; };
  const auto sendAndWaitUntilShown = [&](const char* piece, const char* shown) {
    LineComputer().Send(piece, false);
    ASSERT_TRUE(RunUntil([&] { return link.Edit_RS232RcvString.Text() == shown; })) << shown;
  };

  sendAndWaitUntilShown("xSC", "xSC");
  EXPECT_EQ(Ask("AN"), "SCAN_READY");
  EXPECT_EQ(link.Edit_RS232RcvString.Text(), "SCAN");
  // What was handled is not read again.
  sendAndWaitUntilShown("N", "N");
  EXPECT_EQ(LineComputer().Receive(100), "");

  sendAndWaitUntilShown("START_TE", "START_TE");
  EXPECT_EQ(starts, 0);
  sendAndWaitUntilShown("ST 01", "START_TEST 01");
  ASSERT_TRUE(RunUntil([&] { return starts == 1; }));
  EXPECT_EQ(SelectedPortMask, 0x2u);
  EXPECT_EQ(link.LinePortCount, 2u);
  sendAndWaitUntilShown("TEST", "TEST");
  EXPECT_EQ(starts, 1);
}

// The run's end stops the drivers of every port; the first scan after it finds the drives at
// the cost of any scan (station time, with every drive command taking its time).
TEST_F(SerialLinkTest, TheFirstScanAfterARunCostsWhatAScanBeforeItCost) {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n");
  for (int n = 1; n <= 3; ++n) {
    bench += test_support::DiskSection(n, "Kind=NvmeMiniport\nSerial=LINE" + std::to_string(n) + "\nLatencyMs=5\n");
  }
  UseBench(bench);
  TMainForm& form = CreateForms();
  ShowMainForm();
  const auto scanCost = [&] {
    const std::string scan = "SCAN";
    toolkit::Message message{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(scan.c_str()),
                             static_cast<intptr_t>(scan.size()), 0};
    const uint64_t start = platform::GetTickCount64();
    form.Dispatch(message);
    return platform::GetTickCount64() - start;
  };
  const uint64_t before = scanCost();
  EXPECT_EQ(Reply(), "SCAN_READY");
  EXPECT_EQ(Ask("START_TEST 111\r\n"), "00 00 00 00 ");
  const uint64_t after = scanCost();
  EXPECT_EQ(Reply(), "SCAN_READY");
  EXPECT_GT(before, 0u);
  EXPECT_LE(after, before * 3 / 2) << "before a run " << before << " ms, after it " << after << " ms";
  EXPECT_EQ(ScannedPortMask, 0x7u);
}

// The sample bench: twelve drives, the one with a volume letter listed first, on port 0, until
// the run start clears its boot sectors; the run start's rescan keeps every drive on its port.
// Each port the command names runs the drive that the port showed when the command came, and
// its day-log line, its row, its summary and its code are that drive's.
void SerialLinkTest::ExpectNamedPortsRunTheDrivesTheyShowed(const std::string& command, uint32_t named) {
  sim::Machine& bench = UseBench(*platform::ReadTextFile(test_support::BuiltProgramFolder() + "Bench.ini"));
  CreateForms();
  ShowMainForm();
  char name[64] = {};
  PortMap[0].Controller->GetDeviceName(name);
  ASSERT_EQ(name[1], ':') << name;
  uint32_t shown[kUiPortCount] = {};
  for (int port = 0; port < kUiPortCount; ++port) shown[port] = PortMap[port].DiskNumber;

  std::string reply = "00 ";
  for (size_t port = 0; port < command.size() - std::string("START_TEST ").size(); ++port) {
    reply += (named & PortBit(static_cast<int>(port))) ? "00 " : "FF ";
  }
  EXPECT_EQ(Ask(command + "\r\n"), reply);
  EXPECT_EQ(PassCount, static_cast<uint32_t>(std::popcount(named)));
  EXPECT_EQ(FailCount, 0u);
  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(PortMap[port].DiskNumber, shown[port]);
    const std::optional<std::string> line = test_support::CommandLineRunTest::DayLogLineOf(port);
    if ((named & PortBit(port)) == 0) {
      EXPECT_FALSE(line.has_value());
      EXPECT_NE(PortRunSummaries[port].Result, kSummaryPass);
      continue;
    }
    const std::string serial = station_test::ProgrammedSerialOfDisk(bench, shown[port]);
    ASSERT_FALSE(serial.empty());
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(serial), std::string::npos) << *line;
    EXPECT_NE(PortContextControls[port].DeviceLabel->Caption().find(serial), std::string::npos);
    EXPECT_EQ(PortRunSummaries[port].Result, kSummaryPass);
  }
}

TEST_F(SerialLinkTest, StartTestOfPortZeroRunsTheDrivePortZeroShowed) {
  ExpectNamedPortsRunTheDrivesTheyShowed("START_TEST 1", PortBit(0));
}

TEST_F(SerialLinkTest, WithEveryPortNamedEachPortRunsTheDriveItShowed) {
  ExpectNamedPortsRunTheDrivesTheyShowed("START_TEST 111111111111", 0xFFF);
}

// Three drives, disk 3's with a volume, so listed on port 0, and its pretest failing every time:
// the retest of port 0 reruns that drive and fails it again, and the drives that passed are not
// programmed anew.
TEST_F(SerialLinkTest, TheRetestOfAFailedPortRerunsTheFailedDrive) {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n");
  for (int n = 1; n <= 3; ++n) {
    bench += test_support::DiskSection(n, "Kind=NvmeMiniport\nSerial=LINE" + std::to_string(n) + "\n" +
                                              (n == 3 ? "Volumes=E\n" : ""));
  }
  sim::Machine& machine =
      UseBench(bench + "[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=2\nFail=status:3,0x81\nTimes=0\n");
  CreateForms();
  ShowMainForm();
  ASSERT_EQ(PortMap[0].DiskNumber, 3u);
  EXPECT_EQ(Ask("START_TEST 111\r\n"), "00 30 00 00 ");
  EXPECT_EQ(PortMap[0].DiskNumber, 3u);
  const std::string passed[] = {station_test::ProgrammedSerialOfDisk(machine, 1),
                                station_test::ProgrammedSerialOfDisk(machine, 2)};
  EXPECT_EQ(Ask("START_TEST 100\r\n"), "00 30 FF FF ");
  EXPECT_EQ(PassCount, 2u);
  EXPECT_EQ(FailCount, 2u);
  EXPECT_EQ(station_test::ProgrammedSerialOfDisk(machine, 1), passed[0]);
  EXPECT_EQ(station_test::ProgrammedSerialOfDisk(machine, 2), passed[1]);
  const std::optional<std::string> line = test_support::CommandLineRunTest::DayLogLineOf(0);
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->ends_with("3007(0681)\t")) << *line;
}

// Disk 1 with a volume, so its boot sectors are cleared and the run start rescans; disk 2 goes
// before the command. Its port stays empty, says why and is answered FF; disk 1 runs on port 0.
TEST_F(SerialLinkTest, ANamedPortWhoseDriveWentIsAnsweredFFWithItsReason) {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n") +
                      test_support::DiskSection(1, "Kind=NvmeMiniport\nSerial=LINE1\nVolumes=E\n") +
                      test_support::DiskSection(2, "Kind=NvmeMiniport\nSerial=LINE2\n");
  sim::Machine& machine = UseBench(bench);
  CreateForms();
  ShowMainForm();
  ASSERT_EQ(SelectedPortMask, 0x3u);
  machine.SetDiskPresent(2, false);
  EXPECT_EQ(Ask("START_TEST 11\r\n"), "00 00 FF ");
  EXPECT_EQ(PassCount, 1u);
  EXPECT_EQ(PortMap[0].DiskNumber, 1u);
  EXPECT_FALSE(PortHasDrive(PortMap[1]));
  EXPECT_EQ(PortContextControls[1].DeviceStatusLabel->Caption(), "Not Run: Device Not Found At Run Start");
}

// A command that names no port holding a selected drive runs nothing; it is answered at once,
// as a run in which none of its ports ran.
TEST_F(SerialLinkTest, AStartTestThatNamesNoSelectedDriveIsAnsweredAtOnce) {
  Show(2);
  EXPECT_EQ(Ask("START_TEST 0011\r\n"), "00 FF FF FF FF ");
  EXPECT_EQ(TotalTestCount, 0u);
  // Nothing else follows: the next command's answer is its own.
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

// Until the first show has set the station up (the port contexts, the workers' mutexes) and
// while it goes on with the command line's run start, a scan or a start is refused.
TEST_F(SerialLinkTest, ScanAndStartTestAreRefusedUntilTheFirstShowHasFinished) {
  UseBench(PlainDrives(2));
  TMainForm& form = CreateForms();
  ASSERT_TRUE(form.serialLink.PortOpen());  // opened by the window's creation
  EXPECT_EQ(Ask("START_TEST 11"), "BUSY");
  EXPECT_EQ(Ask("SCAN"), "BUSY");
  EXPECT_EQ(TotalTestCount, 0u);
  EXPECT_EQ(ScannedPortMask, 0u);
}

TEST_F(SerialLinkTest, ScanAndStartTestAreRefusedDuringTheFirstShowsRunStart) {
  // The command line's run start, inside the first show, stops at a run file that is missing;
  // while its message is open, the line computer asks.
  std::filesystem::remove_all(InFolder("Tables"));
  UseBench(PlainDrives(2));
  std::vector<std::string> replies;
  toolkit::ModalAnswers answers;
  answers.Next()
      .Inspect([&](toolkit::ModalTarget&) {
        replies.push_back(Ask("START_TEST 11"));
        replies.push_back(Ask("SCAN"));
      })
      .Press("BTN_OK");
  // "Load Bin File Fail", and the missing file once more.
  answers.Next().Press("BTN_OK");
  answers.Next().Press("BTN_OK");
  CreateForms({"/s", "Default.ini"});
  ShowMainForm();
  EXPECT_EQ(answers.Unused(), 0u);
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_TRUE(answers.Shown()[0].text.starts_with("Cannot Open ")) << answers.Shown()[0].text;
  EXPECT_EQ(replies, (std::vector<std::string>{"BUSY", "BUSY"}));
  EXPECT_EQ(TotalTestCount, 0u);
  EXPECT_EQ(RunningPorts(), 0u);
}

TEST_F(SerialLinkTest, TheSettingsAreStoredAndTheLinkClosesWithItsBox) {
  TMainForm& form = Show(0);
  SerialLink& link = form.serialLink;
  ASSERT_TRUE(link.PortOpen());
  // The lists' choices go to System.ini only; the open port stays.
  ASSERT_TRUE(toolkit::Operator::Choose(link.ComboBox_COMPort, 4));
  ASSERT_TRUE(toolkit::Operator::Choose(link.ComboBox_RS232Parity, 1));
  EXPECT_EQ(Stored("ComportIndex"), "4");
  EXPECT_EQ(Stored("RS232Parity"), "1");
  EXPECT_EQ(SystemIniSetting.ComportIndex, 2);
  EXPECT_TRUE(link.PortOpen());

  link.Edit_RS232RcvString.SetText("SCAN");
  link.CheckBox_EnableRS232.SetChecked(false);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Standby");
  EXPECT_EQ(link.Edit_RS232RcvString.Text(), "");
  EXPECT_EQ(Stored("EnableUART"), "0");

  // COM 5 has no host device here: the link keeps trying it until the box is cleared.
  link.CheckBox_EnableRS232.SetChecked(true);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connect Fail, Retrying");
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Red);
  EXPECT_TRUE(link.TM_RS232Reopen.Enabled());
  EXPECT_EQ(Stored("EnableUART"), "1");
  link.CheckBox_EnableRS232.SetChecked(false);
  EXPECT_FALSE(link.TM_RS232Reopen.Enabled());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Standby");
}

// A reply that cannot be written while the box is ticked waits for the device, even when the
// write comes before the link has seen its device go; a command that comes first, or clearing
// the box, drops it. The answer of that command waits in its place.
TEST_F(SerialLinkTest, AReplyWaitsForTheDeviceWhileTheBoxIsTicked) {
  TMainForm& form = Show(0);
  SerialLink& link = form.serialLink;
  const uint8_t codes[kUiPortCount] = {};
  link.LinePortCount = 1;
  link.LinePortNamed[0] = 1;

  // The receive thread has not yet told the window that the device is gone.
  LineComputer().HangUp();
  link.SendResultCodesToRS232(codes);
  ReplaceLineComputer();
  EXPECT_EQ(Reply(), "00 00 ");
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");

  LineComputer().HangUp();
  link.SendResultCodesToRS232(codes);
  // The line computer has moved on: the reopened device is sent the scan's answer, not the run's.
  const std::string scan = "SCAN";
  toolkit::Message command{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(scan.c_str()),
                           static_cast<intptr_t>(scan.size()), 0};
  form.Dispatch(command);
  ASSERT_TRUE(RunUntil([&] { return link.Label_RS232CurrentStatus.Caption() == "Connection Lost"; }));
  ReplaceLineComputer();
  EXPECT_EQ(Reply(), "SCAN_READY");
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");

  LineComputer().HangUp();
  ASSERT_TRUE(RunUntil([&] { return !link.PortOpen(); }));
  link.SendResultCodesToRS232(codes);
  // Cleared while the reply waits: a link ticked anew begins without it.
  link.CheckBox_EnableRS232.SetChecked(false);
  ReplaceLineComputer();
  link.CheckBox_EnableRS232.SetChecked(true);
  ASSERT_TRUE(link.PortOpen());
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

// The twelve-port fixture's board 0 stops answering every command once the flows have returned,
// the indicators of every port among them. The cut-off ends the run; each of the board's
// commands that the main thread sends then (the cut-off's power-off, the slot lights the workers
// could not set) counts as failed, after its bound or at once while the board holds its limit of
// unanswered requests, the board is named in the trace, and the rows say that the lights were
// not set. The line computer is told what each flow recorded while the board still answers
// nothing, and CLOSE_AP ends the program.
TEST_F(SerialLinkTest, AFixtureBoardThatStopsAnsweringHoldsNeitherTheRunEndNorTheReplyNorTheClose) {
  constexpr int kFailingPort = 1;
  constexpr int kCutOffSeconds = 36000;
  WriteSystemIniInteger(kSystemIniOption, "ForceCutOffTimeOut", kCutOffSeconds);
  test_support::StandInLibrary pretest(kPretestLibraryName);
  sim::Machine& bench = UseBench(
      test_support::kTwelvePortFixture +
      platform::Format("[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=%d\nFail=status:3,0x81\n", kFailingPort));
  CreateForms();
  ShowMainForm();
  platform::DebugOutputCapture();
  // The workers wait for the indicator lock until every flow has returned.
  ThreadLedMutex.Wait();
  LineComputer().Send("START_TEST 111111111111", false);
  const bool flowsReturned = RunUntil([] {
    return std::ranges::all_of(PortThreads, [](const auto& worker) { return worker && worker->FlowEnded(); });
  });
  bench.Faults().Add({.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .times = 0,
                      .kind = sim::FaultKind::Hang});
  ThreadLedMutex.Release();
  ASSERT_TRUE(flowsReturned);
  ASSERT_TRUE(RunUntil([&] { return bench.Faults().HangingRequests() != 0; }));
  ElapsedSeconds = kCutOffSeconds + 1;

  std::string reply = "00 ";
  for (int port = 0; port < kUiPortCount; ++port) reply += port == kFailingPort ? "30 " : "00 ";
  EXPECT_EQ(Reply(), reply);
  EXPECT_EQ(bench.Faults().HangingRequests(), kBoardUnansweredRequestLimit) << "the board still answers nothing";
  const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
  platform::DebugOutputOff();
  for (const char* command : {"F0 40 05 00", "F0 43"}) {
    const std::string unanswered = std::string("[Tester]Board \\\\.\\PHYSICALDRIVE20 did not answer ") + command;
    EXPECT_TRUE(std::ranges::any_of(trace, [&](const std::string& line) { return line.starts_with(unanswered); }))
        << command;
  }
  for (int port = 0; port < kUiPortCount; ++port) {
    const std::string& row = PortContextControls[port].DeviceStatusLabel->Caption();
    EXPECT_TRUE(row.ends_with("\r\n(Slot Light Not Set: Tester Board No Response)")) << port << ": " << row;
  }
  LineComputer().Send("CLOSE_AP", false);
  ASSERT_TRUE(RunUntil([] { return toolkit::Application::Instance().Terminated(); }));
}

}  // namespace
