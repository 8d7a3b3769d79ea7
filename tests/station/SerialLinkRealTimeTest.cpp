// The serial link against a line computer that writes in real time, on the real clock, as
// production runs: commands close together, a command across the end of the station's read,
// a command without a line end answered at the quiet gap after it, NUL bytes, a start of one port
// on the sample bench, runs in a row without a scan (on plain drives, on a PCIe-switch fixture,
// on one on the system's NVMe driver, behind USB bridges, after an RDT read) and with a scan
// between them, a start that the run start refuses, a port that cannot run, the device going
// away and coming back (before or after a command's quiet gap), a device that appears after the
// station has started, a run's reply and a scan's answer that wait for their device, and fifty
// starts each closed by CLOSE_AP.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/PortMPContext.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/StepCodes.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "station/PortControls.h"
#include "tests/station/SerialLinkBench.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SerialLinkRealTimeTest : public test_support::RealTimeClock, public test_support::SerialLinkBench {
 protected:
  ~SerialLinkRealTimeTest() override { platform::DebugOutputOff(); }

  // The text written a byte every `byteMs` from `start` on, from a thread of the line
  // computer's own; a UART at 9600 baud sends about a byte a millisecond.
  std::thread Write(std::string text, Clock::time_point start, int byteMs = 1) {
    return std::thread([this, text = std::move(text), start, byteMs] {
      for (size_t i = 0; i < text.size(); ++i) {
        std::this_thread::sleep_until(start + milliseconds(byteMs * static_cast<int>(i)));
        LineComputer().Send(text.substr(i, 1), false);
      }
    });
  }
  // Asks for a scan and returns once the answer is there: the station's next read begins as it
  // writes it.
  void ScanAndWaitForTheAnswer() { EXPECT_EQ(Ask("SCAN", 0), "SCAN_READY"); }
  // Lets the window's messages run until the real time given, or for the real time given.
  void RunUntilTime(Clock::time_point time) {
    RunUntil([&] { return Clock::now() >= time; });
  }
  void RunFor(milliseconds time) { RunUntilTime(Clock::now() + time); }
  // The next reply, and the real time by which its first bytes had come.
  std::string TimedReply(Clock::time_point& came) {
    std::string reply;
    EXPECT_TRUE(RunUntil([&] {
      came = Clock::now();
      reply += LineComputer().Receive(0);
      return !reply.empty();
    })) << "no reply";
    return reply;
  }
  // Waits for the next start; false when none came.
  bool NextStart() {
    const size_t startsBefore = starts_.size();
    return RunUntil([&] { return starts_.size() > startsBefore; });
  }

  // Starts that the run start's button was given, each with the selection and the number of
  // port characters the link left for it.
  struct Start {
    uint32_t selected;
    uint32_t portCount;
  };
  void RecordStarts(TMainForm& form) {
    form.BTN_MultiDeviceStart.OnClick = [this, &form](toolkit::Component&) {
      starts_.push_back({SelectedPortMask, form.serialLink.LinePortCount});
    };
  }
  std::vector<Start> starts_;

  // START_TESTs in a row without a SCAN, on a bench of two drives whose run's end switches them
  // off: each run start brings them back, and every run passes both, each drive with a serial
  // number of its own.
  void ExpectStartTestsInARowPass(sim::Machine& bench, int runs = 3);
  // The station's options set to run on the system's own NVMe driver.
  static void UseSystemNvmeDriver() {
    WriteSystemIniFlag(kSystemIniOption, "ShowUseInboxDriver", true);
    WriteSystemIniFlag(kSystemIniFunction, "UseInboxDriver", true);
  }
  // The RDT page's read of every selected drive, to its end.
  void ReadRdtResults(TMainForm& form) {
    form.PC_Main.ChosenByOperator(form.TS_RDT);
    form.rdtPage.Button_ShowRDTResult.Click();
    ASSERT_TRUE(RunUntil([] { return MPParameter.ReadRdtResultRun == 0 && RunningPorts() == 0; }));
  }
  using Refusal = std::function<void(TMainForm&, sim::Machine&)>;
  void ExpectRefusedStartAnsweredAtOnce(const Refusal& refuse, const std::string& why);
};

// The runs in a row and the refused starts, a suite of their own so that ctest runs them beside
// the link's other tests: each waits for whole runs on the real clock.
class SerialLinkRunsInARowTest : public SerialLinkRealTimeTest {};
// Answers timed against where the station's reads begin: a suite of its own for the same reason.
class SerialLinkQuietGapTest : public SerialLinkRealTimeTest {};

// A twelve-port switch fixture with two drives on one board, and a USB-bridge station with two
// drives on one tester hub: the program folder's benches of those stations in small.
const std::string& kSmallFixture = test_support::kTwoDriveFixture;
std::string BridgeDrive(int disk) {
  const std::string number = std::to_string(disk);
  return test_support::DiskSection(disk, "Kind=UsbNvmeBridge\nUsbAt=Hub1." + number + "\nSerial=USB" + number +
                                             "\nBridgeSerial=QVXB" + number + "\nBridgeInfo=" + number + "\n");
}
const std::string kSmallUsbBridgeStation = "[UsbController0]\nPorts=4\n[UsbHub1]\nAt=HCD0.1\nVid=0x05E3\nPid=0x0618\n" +
                                           test_support::DiskSection(0, "Kind=SystemDisk\n") + BridgeDrive(1) +
                                           BridgeDrive(2);

void SerialLinkRealTimeTest::ExpectStartTestsInARowPass(sim::Machine& bench, int runs) {
  ASSERT_EQ(SelectedPortMask, 0x3u);
  std::set<std::string> serials;
  for (int run = 1; run <= runs; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Ask("START_TEST 11\r\n"), "00 00 00 ");
    for (uint32_t disk = 1; disk <= 2; ++disk) {
      EXPECT_FALSE(bench.NvmeDriveOfDisk(disk)->Powered()) << "the run's end switched disk " << disk << " off";
    }
    for (int port = 0; port < 2; ++port) serials.emplace(platform::FieldText(PortMPContexts[port].SerialText));
  }
  EXPECT_EQ(PassCount, 2u * runs);
  EXPECT_EQ(FailCount, 0u);
  EXPECT_EQ(serials.size(), 2u * runs);
}

// The sample bench: twelve drives, the first port's drive with a volume letter, ISP programming
// on. The run start clears that drive's boot sectors and rescans, and the port runs alone.
TEST_F(SerialLinkRealTimeTest, StartTestOfOnePortOnTheSampleBenchRunsThatPortAlone) {
  sim::Machine& bench = UseBench(*platform::ReadTextFile(test_support::BuiltProgramFolder() + "Bench.ini"));
  CreateForms();
  ShowMainForm();
  ASSERT_EQ(SelectedPortMask, 0xFFFu);
  char name[64] = {};
  PortMap[0].Controller->GetDeviceName(name);
  ASSERT_EQ(name[1], ':') << name;

  EXPECT_EQ(Ask("START_TEST 1"), "00 00 ");
  EXPECT_EQ(TotalTestCount, 1u);
  EXPECT_EQ(PassCount, 1u);
  // The driver installer's restart before the rescan.
  const auto programs = bench.Log().Entries(sim::Layer::Program);
  EXPECT_TRUE(std::any_of(programs.begin(), programs.end(),
                          [](const sim::LogEntry& entry) { return entry.text.find("restart") != std::string::npos; }));
}

// START_TESTs one after another, each sent as soon as the last run's reply came and no SCAN
// between: every run start finds the drives that the last run's end stopped, so every run
// passes its drives, and each drive's serial number is taken once.
TEST_F(SerialLinkRunsInARowTest, StartTestsInARowWithoutAScanPassTheirDrivesEachTime) {
  constexpr int kDrives = 3;
  constexpr int kRuns = 4;
  Show(kDrives);
  std::set<std::string> serials;
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Ask("START_TEST 111\r\n"), "00 00 00 00 ");
    for (int port = 0; port < kDrives; ++port) serials.emplace(platform::FieldText(PortMPContexts[port].SerialText));
  }
  EXPECT_EQ(PassCount, static_cast<uint32_t>(kDrives * kRuns));
  EXPECT_EQ(FailCount, 0u);
  EXPECT_EQ(serials.size(), static_cast<size_t>(kDrives * kRuns));
}

TEST_F(SerialLinkRunsInARowTest, StartTestsInARowOnAFixturePassTheirDrivesEachTime) {
  sim::Machine& bench = UseBench(kSmallFixture);
  CreateForms();
  ShowMainForm();
  ExpectStartTestsInARowPass(bench);
}

TEST_F(SerialLinkRunsInARowTest, StartTestsInARowBehindUsbBridgesPassTheirDrivesEachTime) {
  sim::Machine& bench = UseBench(kSmallUsbBridgeStation);
  CreateForms();
  ShowMainForm();
  ASSERT_EQ(UsbBridgeMode, 1);
  ExpectStartTestsInARowPass(bench);
}

// The same fixture with its drives on the system's own NVMe driver, on a station that uses that
// driver: the run's end switches the fixture off by its method, and each run start brings it
// back by the inbox-driver power-on.
TEST_F(SerialLinkRunsInARowTest, StartTestsInARowOnAFixtureOnTheSystemNvmeDriverPassTheirDrivesEachTime) {
  UseSystemNvmeDriver();
  sim::Machine& bench = UseBench(test_support::OnInboxDriver(kSmallFixture));
  CreateForms();
  ShowMainForm();
  ExpectStartTestsInARowPass(bench, 2);
}

// The RDT page's read on the fixture stops the drivers and switches the fixture off at its end,
// as a run's end does; the starts after the first one are those of the test above.
TEST_F(SerialLinkRunsInARowTest, AStartTestAfterAnRdtReadOnAFixturePassesItsDrives) {
  sim::Machine& bench = UseBench(kSmallFixture);
  TMainForm& form = CreateForms();
  ShowMainForm();
  ReadRdtResults(form);
  ASSERT_FALSE(bench.NvmeDriveOfDisk(1)->Powered());
  ExpectStartTestsInARowPass(bench, 1);
  RdtPowerOffPending = 0;
}

// "START_TEST 11", "SCAN", "START_TEST 11" on a station of two drives: the scan after the run's
// end finds both drives, whatever that end switched off, before it answers, and the second run
// passes them as the first did.
struct BenchWithScanBetweenRuns {
  const char* name;
  const std::string& bench;
  bool rdtReadFirst;
  bool onInboxDriver = false;
  friend void PrintTo(const BenchWithScanBetweenRuns& bench, std::ostream* out) { *out << bench.name; }
};

class SerialLinkScanBetweenRunsTest : public SerialLinkRealTimeTest,
                                      public testing::WithParamInterface<BenchWithScanBetweenRuns> {
 protected:
  ~SerialLinkScanBetweenRunsTest() override { RdtPowerOffPending = 0; }
};

const std::string kTwoPlainDrives = test_support::LineComputerBench::PlainDrives(2);
const std::string kSmallInboxDriverFixture = test_support::OnInboxDriver(kSmallFixture);

TEST_P(SerialLinkScanBetweenRunsTest, AScanBetweenRunsFindsTheDrivesForTheNextRun) {
  if (GetParam().onInboxDriver) UseSystemNvmeDriver();
  sim::Machine& bench = UseBench(GetParam().bench);
  TMainForm& form = CreateForms();
  ShowMainForm();
  if (GetParam().rdtReadFirst) ReadRdtResults(form);
  ASSERT_EQ(SelectedPortMask, 0x3u);
  ASSERT_EQ(Ask("START_TEST 11\r\n"), "00 00 00 ");
  ASSERT_EQ(Ask("SCAN", 0), "SCAN_READY");
  // The answer is written once the scan has returned.
  for (uint32_t disk = 1; disk <= 2; ++disk) EXPECT_TRUE(bench.NvmeDriveOfDisk(disk)->Powered()) << disk;
  EXPECT_EQ(ScannedPortMask, 0x3u);
  EXPECT_EQ(SelectedPortMask, 0x3u);
  EXPECT_EQ(Ask("START_TEST 11\r\n"), "00 00 00 ");
  EXPECT_EQ(PassCount, 4u);
  EXPECT_EQ(FailCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Benches, SerialLinkScanBetweenRunsTest,
                         testing::Values(BenchWithScanBetweenRuns{"Fixture", kSmallFixture, false},
                                         BenchWithScanBetweenRuns{"FixtureOnTheSystemNvmeDriver", kSmallInboxDriverFixture,
                                                                  false, true},
                                         BenchWithScanBetweenRuns{"UsbBridges", kSmallUsbBridgeStation, false},
                                         BenchWithScanBetweenRuns{"PlainDrivesAfterAnRdtRead", kTwoPlainDrives, true}),
                         [](const testing::TestParamInfo<BenchWithScanBetweenRuns>& info) { return info.param.name; });

// A START_TEST whose start the run start refuses is answered at once, every port FF (after the
// message that tells the operator why), and nothing else follows; the trace says why.
void SerialLinkRealTimeTest::ExpectRefusedStartAnsweredAtOnce(const Refusal& refuse, const std::string& why) {
  sim::Machine& bench = UseBench(PlainDrives(2));
  TMainForm& form = CreateForms();
  ShowMainForm();
  refuse(form, bench);
  platform::DebugOutputCapture();
  toolkit::ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  EXPECT_EQ(Ask("START_TEST 11\r\n"), "00 FF FF ");
  EXPECT_EQ(answers.Shown().size(), 1u);
  const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "[RUReze]Run start refused: " + why), trace.end());
  EXPECT_EQ(TotalTestCount, 0u);
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

TEST_F(SerialLinkRunsInARowTest, AStartTestRefusedForItsSerialRangeIsAnsweredAtOnce) {
  ExpectRefusedStartAnsweredAtOnce(
      [](TMainForm& form, sim::Machine&) { form.serialNumberFields.EDT_SNEnd.SetText("AA000000000000000000"); },
      "the serial number range is used up");
}

// The drives were pulled after the scan: the maker library finds none.
TEST_F(SerialLinkRunsInARowTest, AStartTestThatFindsNoDriveIsAnsweredAtOnce) {
  ExpectRefusedStartAnsweredAtOnce(
      [](TMainForm&, sim::Machine& bench) {
        for (uint32_t disk = 1; disk <= 2; ++disk) bench.SetDiskPresent(disk, false);
      },
      "the maker library found no drive");
}

// "SCAN", and 0.2 s later, without waiting for its answer, "START_TEST 111": both are acted on
// and both answered.
TEST_F(SerialLinkRealTimeTest, TwoCommandsCloseTogetherAreBothActedOnAndAnswered) {
  Show(3);
  LineComputer().Send("SCAN", false);
  std::thread second = Write("START_TEST 111", Clock::now() + milliseconds(200));
  std::string replies;
  const bool answered = RunUntil([&] {
    replies += LineComputer().Receive(0);
    return replies.size() >= std::string("SCAN_READY00 00 00 00 ").size();
  });
  second.join();
  ASSERT_TRUE(answered) << replies;
  EXPECT_EQ(replies, "SCAN_READY00 00 00 00 ");
  EXPECT_EQ(TotalTestCount, 3u);
}

// "START_TEST 111" at 9600 baud right after SCAN_READY, behind as many line ends as make the
// station's read end (its 64 bytes full) at each place inside it, and trickled a byte every
// 30 ms across the read's 500 ms time-out: however the reads split it, the run start is given
// the three ports.
TEST_F(SerialLinkRealTimeTest, AStartTestAcrossTheEndOfARead) {
  TMainForm& form = Show(3);
  RecordStarts(form);
  const std::string command = "START_TEST 111";
  const auto expectThreePorts = [&] {
    EXPECT_EQ(starts_.back().selected, 0x7u);
    EXPECT_EQ(starts_.back().portCount, 3u);
    // The recorded start runs nothing, so the command is answered at once.
    EXPECT_EQ(Reply(), "00 FF FF FF ");
  };
  for (size_t split = 8; split <= command.size(); ++split) {
    SCOPED_TRACE(split);
    ScanAndWaitForTheAnswer();
    std::thread writer = Write(std::string(kRs232ReceiveChunk - split, '\n') + command, Clock::now());
    const bool started = NextStart();
    writer.join();
    ASSERT_TRUE(started);
    expectThreePorts();
  }
  ScanAndWaitForTheAnswer();
  std::thread trickle = Write(command, Clock::now() + milliseconds(190), 30);
  const bool started = NextStart();
  trickle.join();
  ASSERT_TRUE(started);
  expectThreePorts();
}

// "START_TEST 11" without a line end, sent whole at places late in the station's 500 ms read, so
// that the read ends at its time-out before the line's 100 ms quiet gap, and once as the last
// bytes of a chunk that fills the read: each time the command is taken at the gap after its last
// byte and answered within 0.25 s of it. Each answer begins the station's next read. A place whose
// answer came later is tried once more: where the reads' boundaries hold an answer back, they do
// so every time (by up to 0.62 s), while a stall of a busy machine seldom comes twice in a row.
TEST_F(SerialLinkQuietGapTest, ACommandWithoutALineEndIsAnsweredAtTheQuietGapAfterIt) {
  constexpr milliseconds kAnswerBound(250);
  TMainForm& form = Show(2);
  RecordStarts(form);
  const std::string command = "START_TEST 11";
  const std::string fillingTheRead = std::string(kRs232ReceiveChunk - command.size(), '\n') + command;
  struct Try {
    milliseconds intoTheRead;
    const std::string& text;
  };
  std::vector<Try> tries;
  for (int intoTheRead = 400; intoTheRead <= 490; intoTheRead += 10) {
    tries.push_back({milliseconds(intoTheRead), command});
  }
  tries.push_back({milliseconds(100), fillingTheRead});
  tries.push_back({milliseconds(450), fillingTheRead});

  ScanAndWaitForTheAnswer();
  Clock::time_point readBegan = Clock::now();
  size_t sent = 0;
  for (const Try& attempt : tries) {
    SCOPED_TRACE(std::to_string(attempt.intoTheRead.count()) + " ms into the read, " +
                 std::to_string(attempt.text.size()) + " bytes");
    Clock::duration answeredIn{};
    for (int time = 0; time < 2; ++time) {
      RunUntilTime(readBegan + attempt.intoTheRead);
      LineComputer().Send(attempt.text, false);
      const Clock::time_point lastByte = Clock::now();
      ++sent;
      EXPECT_EQ(TimedReply(readBegan), "00 FF FF ");
      answeredIn = readBegan - lastByte;
      if (answeredIn < kAnswerBound) break;
    }
    EXPECT_LT(answeredIn, kAnswerBound);
  }
  ASSERT_EQ(starts_.size(), sent);
  for (const Start& start : starts_) {
    EXPECT_EQ(start.selected, 0x3u);
    EXPECT_EQ(start.portCount, 2u);
  }
}

// "START_TEST 1" without a line end, late in the station's read, and the device lost after it:
// once the line has been quiet after the command, the command is taken and its run's reply goes
// out once, on the device that comes back if it is away at the run's end; lost before that gap,
// the text may be a command cut short and is dropped.
struct DeviceLostAfterACommand {
  const char* name;
  // When the device goes: 0.3 s after the command's last byte, or as soon as the station has
  // taken the command's bytes.
  bool afterTheGap;
  friend void PrintTo(const DeviceLostAfterACommand& loss, std::ostream* out) { *out << loss.name; }
};

class SerialLinkDeviceLostAfterACommandTest : public SerialLinkRealTimeTest,
                                              public testing::WithParamInterface<DeviceLostAfterACommand> {};

TEST_P(SerialLinkDeviceLostAfterACommandTest, TheCommandIsTakenOnlyOnceTheLineWentQuiet) {
  TMainForm& form = Show(1);
  SerialLink& link = form.serialLink;
  ScanAndWaitForTheAnswer();
  RunUntilTime(Clock::now() + milliseconds(450));
  LineComputer().Send("START_TEST 1", false);
  const Clock::time_point sent = Clock::now();
  std::string replies;
  if (GetParam().afterTheGap) {
    RunUntil([&] {
      replies += LineComputer().Receive(0);
      return Clock::now() >= sent + milliseconds(300);
    });
  } else {
    LineComputer().WaitUntilTaken();
  }
  LineComputer().HangUp();
  ASSERT_TRUE(RunUntil([&] { return !link.PortOpen(); }));
  ReplaceLineComputer();
  ASSERT_TRUE(RunUntil([&] { return link.PortOpen(); }));

  if (GetParam().afterTheGap) {
    if (replies.empty()) replies = Reply();
    EXPECT_EQ(replies, "00 00 ");
    EXPECT_EQ(PassCount, 1u);
  } else {
    EXPECT_EQ(LineComputer().Receive(500), "");
    EXPECT_EQ(TotalTestCount, 0u);
  }
  // Nothing else waits: the next answer is the next command's own.
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

INSTANTIATE_TEST_SUITE_P(Losses, SerialLinkDeviceLostAfterACommandTest,
                         testing::Values(DeviceLostAfterACommand{"AfterTheQuietGap", true},
                                         DeviceLostAfterACommand{"BeforeTheQuietGap", false}),
                         [](const testing::TestParamInfo<DeviceLostAfterACommand>& info) { return info.param.name; });

TEST_F(SerialLinkRealTimeTest, ANulByteLosesNoCommand) {
  Show(2);
  EXPECT_EQ(Ask(std::string("\0SCAN", 5)), "SCAN_READY");
  LineComputer().Send(std::string(1, '\0'), false);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

// The adapter goes away (its device hangs up) and comes back under the same name.
TEST_F(SerialLinkRealTimeTest, ADeviceThatGoesAwayIsOpenedAgainOnceItIsBack) {
  TMainForm& form = Show(2);
  SerialLink& link = form.serialLink;
  ASSERT_EQ(Ask("SCAN"), "SCAN_READY");
  LineComputer().HangUp();
  ASSERT_TRUE(RunUntil([&] { return link.Label_RS232CurrentStatus.Caption() == "Connection Lost"; }));
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Red);

  ReplaceLineComputer();
  ASSERT_TRUE(RunUntil([&] { return link.Label_RS232CurrentStatus.Caption() == "Connected"; }));
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Green);
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
  EXPECT_TRUE(link.CheckBox_EnableRS232.Checked());
}

// The adapter enumerates three seconds after the station has started: the link keeps trying
// the port, and a scan is answered soon after the device is there.
TEST_F(SerialLinkRealTimeTest, ADeviceAbsentAtStartUpIsOpenedOnceItAppears) {
  std::filesystem::remove(InFolder("COM3"));
  TMainForm& form = Show(1);
  SerialLink& link = form.serialLink;
  EXPECT_TRUE(link.CheckBox_EnableRS232.Checked());
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connect Fail, Retrying");
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Red);
  RunFor(milliseconds(3000));
  EXPECT_FALSE(link.PortOpen());

  ReplaceLineComputer();
  const Clock::time_point appeared = Clock::now();
  ASSERT_TRUE(RunUntil([&] { return link.PortOpen(); }));
  EXPECT_EQ(Ask("SCAN", 0), "SCAN_READY");
  EXPECT_LT(Clock::now() - appeared, milliseconds(2000));
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connected");
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Green);
}

// The adapter goes away while the run's drive does not answer, and is back two seconds after the
// run's end: it gets that run's reply once, and the trace says the reply waited.
TEST_F(SerialLinkRealTimeTest, ARunsReplyWaitsForADeviceThatIsAwayAtTheRunsEnd) {
  test_support::StandInLibrary pretest(kPretestLibraryName);
  UseBench(PlainDrives(1) + "[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=0\nFail=hang\n");
  TMainForm& form = CreateForms();
  ShowMainForm();
  SerialLink& link = form.serialLink;
  platform::DebugOutputCapture();
  std::vector<std::string> trace;
  const auto traced = [&](const std::string& line) {
    const std::vector<std::string> more = platform::TakeCapturedDebugOutput();
    trace.insert(trace.end(), more.begin(), more.end());
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  };
  LineComputer().Send("START_TEST 1", false);
  ASSERT_TRUE(RunUntil([&] { return pretest.HangingCalls() == 1; }));
  LineComputer().HangUp();
  ASSERT_TRUE(RunUntil([&] { return !link.PortOpen(); }));
  pretest.ReleaseHangs();
  const std::string reply = platform::Format("00 %02X ", kStepDoPretest);
  ASSERT_TRUE(RunUntil([&] { return traced("[MainForm RS232]Reply waits for the device: " + reply); }));
  EXPECT_EQ(TotalTestCount, 1u);
  RunFor(milliseconds(2000));

  ReplaceLineComputer();
  EXPECT_EQ(Reply(), reply);
  EXPECT_TRUE(traced("[MainForm RS232]Sending the reply that waited for the device"));
  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
}

// After a run on the fixture, "SCAN": the device goes away as the scan ends (after it had switched
// the fixture back on and rescanned) and comes back after it. "SCAN_READY" waits for the device
// and comes once on the one that came back, and the next START_TEST passes both drives.
TEST_F(SerialLinkRealTimeTest, ScanReadyWaitsForADeviceThatIsAwayAtTheScansEnd) {
  UseBench(kSmallFixture);
  TMainForm& form = CreateForms();
  ShowMainForm();
  SerialLink& link = form.serialLink;
  ASSERT_EQ(Ask("START_TEST 11\r\n"), "00 00 00 ");
  platform::DebugOutputCapture();
  const std::function<void()> diskArrayInit = form.stationScan.DiskArrayInit;
  form.stationScan.DiskArrayInit = [this, diskArrayInit] {
    diskArrayInit();
    LineComputer().HangUp();
  };
  LineComputer().Send("SCAN", false);
  ASSERT_TRUE(RunUntil([&] { return !link.PortOpen(); }));
  form.stationScan.DiskArrayInit = diskArrayInit;
  const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "[MainForm RS232]Reply waits for the device: SCAN_READY"),
            trace.end());
  EXPECT_EQ(ScannedPortMask, 0x3u);

  ReplaceLineComputer();
  EXPECT_EQ(Reply(), "SCAN_READY");
  EXPECT_EQ(Ask("START_TEST 11\r\n"), "00 00 00 ");
  EXPECT_EQ(PassCount, 4u);
  EXPECT_EQ(FailCount, 0u);
}

// A port whose drive hung in the last run, its worker abandoned at the cut-off and still in its
// call: the next run leaves it out, and the line computer is told FF for it, not the code of the
// run it hung in.
TEST_F(SerialLinkRealTimeTest, ANamedPortThatCouldNotRunIsAnsweredFF) {
  constexpr int kHangingPort = 1;
  constexpr int kCutOffSeconds = 36000;
  WriteSystemIniInteger(kSystemIniOption, "ForceCutOffTimeOut", kCutOffSeconds);
  test_support::StandInLibrary pretest(kPretestLibraryName);
  UseBench(PlainDrives(3) +
           platform::Format("[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=%d\nFail=hang\n", kHangingPort));
  CreateForms();
  ShowMainForm();

  LineComputer().Send("START_TEST 111\r\n", false);
  ASSERT_TRUE(RunUntil([&] { return RunningPorts() == PortBit(kHangingPort) && pretest.HangingCalls() == 1; }));
  ElapsedSeconds = kCutOffSeconds + 1;
  EXPECT_EQ(Reply(), platform::Format("00 00 %02X 00 ", kStepDoPretest));
  ASSERT_TRUE(AbandonedWorkerRunning(kHangingPort));

  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
  EXPECT_EQ(Ask("START_TEST 111\r\n"), "00 00 FF 00 ");
  EXPECT_EQ(PassCount, 4u);
  for (toolkit::Label* label : {PortContextControls[kHangingPort].DeviceStatusLabel,
                                PortContextControls[kHangingPort].PanelDeviceStatusLabel}) {
    EXPECT_EQ(label->Caption(), "Not Run: Last Run Still Waits For This Device");
  }
}

// The window closed by its frame while it handles a line computer's command (here the start
// that the command clicks): the close ends the receive thread that waits for that handling, the
// program ends, and the command after it in the same text is dropped.
TEST_F(SerialLinkRealTimeTest, AWindowClosedWhileItHandlesACommandEndsTheProgram) {
  TMainForm& form = Show(1);
  int starts = 0;
  form.BTN_MultiDeviceStart.OnClick = [&](toolkit::Component&) {
    ++starts;
    EXPECT_TRUE(toolkit::Operator::CloseWindow(form));
  };
  LineComputer().Send("START_TEST 1\r\nSTART_TEST 1\r\n", false);
  ASSERT_TRUE(RunUntil([] { return toolkit::Application::Instance().Terminated(); }));
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(form.serialLink.PortOpen());
}

// A line computer that only closes the station, start after start: each CLOSE_AP ends the
// program, while the receive thread hands the closing window the line's going quiet. The windows
// are created as the program entry creates them, which opens the link; their first show (a
// second's wait for the bridge driver, the drive scan) plays no part in the close and is left
// out, so that fifty starts stay cheap.
class SerialLinkCloseTest : public SerialLinkRealTimeTest, public testing::WithParamInterface<int> {};

TEST_P(SerialLinkCloseTest, CloseApEndsTheProgram) {
  UseBench(PlainDrives(1));
  SerialLink& link = CreateForms().serialLink;
  ASSERT_TRUE(link.PortOpen());
  LineComputer().Send("CLOSE_AP", false);
  ASSERT_TRUE(RunUntil([] { return toolkit::Application::Instance().Terminated(); }));
  EXPECT_FALSE(link.PortOpen());
}

INSTANTIATE_TEST_SUITE_P(FiftyStarts, SerialLinkCloseTest, testing::Range(1, 51));

}  // namespace
