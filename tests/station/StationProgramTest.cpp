// The station program itself, run as the README's first command runs it: "/s Default.ini" in a
// copy of the build's program folder, with its default configuration on its default bench of
// twelve drives and no display, on the stepped clock of the tests, so that a busy machine does
// not eat into the run's time limit. Every port passes: the day log's lines, the marker files and
// the main flow's trace of a port are as expected, and the program ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "tests/support/Golden.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A run of twelve drives takes a few seconds, and up to a minute under a sanitizer on a busy
// machine: only a program that hangs comes near this.
constexpr uint32_t kLongestRunRealMs = 600000;

class StationProgramTest : public test_support::StationFolderTest {
 protected:
  StationProgramTest() {
    // What the build makes, from its program folder; the sample files as the sources hold them,
    // since a run in the build's folder saves its configuration with the serial advanced.
    const fs::path built = test_support::BuiltProgramFolder();
    for (const char* name : {"station", "ui", "DriveSetting", "Firmware", "HXPretestDll", "QV5810RNDLL.so", "Tables"}) {
      fs::copy(built / name, InFolder(name), fs::copy_options::recursive);
    }
    const fs::path samples = test_support::TestSourceFolder() + "../programfolder/files";
    for (const auto& sample : fs::directory_iterator(samples)) {
      fs::copy(sample.path(), InFolder(sample.path().filename().string()), fs::copy_options::recursive);
    }
  }

  // The program's exit code, or -1 when it did not end in time (it is then ended). What it
  // writes to standard error goes to the file "stderr.txt" of the folder.
  int Run(const std::vector<std::string>& arguments) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("STATION_CLOCK", "stepped", 1);
    const int testsError = ::dup(STDERR_FILENO);
    const int stationError = ::open(InFolder("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(stationError, STDERR_FILENO);
    std::optional<platform::Process> station = platform::Process::Start(InFolder("station"), arguments, Folder());
    ::dup2(testsError, STDERR_FILENO);
    ::close(stationError);
    ::close(testsError);
    if (!station) return -1;
    if (!station->Wait(static_cast<uint32_t>(kLongestRunRealMs * platform::ClockSpeed()))) {
      station->Kill();
      return -1;
    }
    return station->ExitCode();
  }

  // Today's file below "Log File", whose name holds the date.
  std::string TodaysFile(const char* pattern) const {
    const platform::SystemTime today = platform::GetLocalTime();
    return InFolder(platform::Format(pattern, today.wYear, today.wMonth, today.wDay));
  }
};

TEST_F(StationProgramTest, ACommandLineRunOfTwelveDrivesPassesEveryPortAndEnds) {
  platform::IniFile(InFolder("System.ini")).WriteInteger("OPTION", "SaveSNIni", 1);
  ASSERT_EQ(Run({"/s", "Default.ini"}), 0);

  const std::optional<std::string> dayLog = platform::ReadTextFile(TodaysFile("Log File/%04d%02d%02d.txt"));
  ASSERT_TRUE(dayLog.has_value());
  EXPECT_TRUE(test_support::MatchesGolden(
      test_support::ReplaceShaped(*dayLog, test_support::kDateAndTimeShape, "yyyy/mm/dd hh:mm:ss"),
                                          "station/runs/program-daylog.txt"));
  const std::optional<std::string> trace = platform::ReadTextFile(TodaysFile("Log File/Trace/%04d%02d%02d_Port0_Trace.txt"));
  ASSERT_TRUE(trace.has_value());
  EXPECT_TRUE(test_support::MatchesGolden(*trace, "station/runs/program-port0-trace.txt"));
  for (int n = 1; n <= 12; ++n) {
    EXPECT_TRUE(platform::FileExists(InFolder(platform::Format("AA%018d_PASS.ini", n)))) << n;
  }
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", ""), "Default");
}

// Without a display nobody can answer a message box: the station writes it to standard error
// and goes on, so a batch start on a bench without drives ends by itself, and its exit code
// tells that no run took place.
TEST_F(StationProgramTest, ACommandLineRunWithoutADriveEndsWithItsMessageOnStandardError) {
  WriteFile("Bench.ini", "[Machine]\nOsMajor=10\n\n[Disk0]\nKind=SystemDisk\n");
  ASSERT_EQ(Run({"/s", "Default.ini"}), 1);
  EXPECT_NE(ReadFile("stderr.txt").find("Error: There is no device!It will close AP!\n"), std::string::npos)
      << ReadFile("stderr.txt");
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", ""), "Default");
}

// A drive that hangs at its first library call: the cut-off ends the run, the program ends with
// the worker still in the call and says the run took place, and the day log tells the step the
// port hung in (the run-mode check of Init Memory) with the stop's error code.
TEST_F(StationProgramTest, ACommandLineRunEndsWhileAWorkerStillHangs) {
  constexpr int kLeastCutOffSeconds = 40;  // what the station takes for a shorter one
  WriteFile("Bench.ini",
            "[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=NvmeMiniport\nSerial=HANG01\n"
            "[MakerFault0]\nEntry=QvxPtestCheckRunMode\nSlot=0\nFail=hang\n");
  platform::IniFile(InFolder("System.ini")).WriteInteger("OPTION", "ForceCutOffTimeOut", kLeastCutOffSeconds);
  platform::IniFile(InFolder("Config/Default.ini")).WriteString("TESTPROCEDURE", "FailTimeOut", "0");
  ASSERT_EQ(Run({"/s", "Default.ini"}), 0);
  const std::optional<std::string> dayLog = platform::ReadTextFile(TodaysFile("Log File/%04d%02d%02d.txt"));
  ASSERT_TRUE(dayLog.has_value());
  EXPECT_NE(dayLog->find("0190(0000)"), std::string::npos) << *dayLog;
}

// With STATION_DEBUG_OUTPUT naming a file, a batch run writes the station's traces into it, one
// line each led by its local time and thread, after the lines of earlier runs; without it, no
// trace is written anywhere.
TEST_F(StationProgramTest, TheDebugOutputSettingWritesTheTracesToItsFile) {
  WriteFile("Bench.ini", "[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=NvmeMiniport\nSerial=TRACE01\n");
  const std::string scanTrace = " [main] [RUReze] : PhysicalDrive2, Get handle fail\n";
  const std::regex traceLine("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[(main|\\d+)\\] \\S.*");
  const auto runTracing = [&] {
    ::setenv("STATION_DEBUG_OUTPUT", InFolder("traces.txt").c_str(), 1);
    const int exitCode = Run({"/s", "Default.ini"});
    ::unsetenv("STATION_DEBUG_OUTPUT");
    return exitCode;
  };
  ASSERT_EQ(runTracing(), 0);
  const std::string traced = ReadFile("traces.txt");
  const std::vector<std::string_view> lines = platform::SplitLines(traced);
  EXPECT_FALSE(lines.empty());
  for (std::string_view line : lines) {
    EXPECT_TRUE(std::regex_match(line.begin(), line.end(), traceLine)) << line;
  }
  EXPECT_NE(traced.find(scanTrace), std::string::npos) << traced;

  ASSERT_EQ(Run({"/s", "Default.ini"}), 0);
  EXPECT_EQ(ReadFile("traces.txt"), traced);
  const std::string said = ReadFile("stderr.txt");
  EXPECT_EQ(said.find("[RUReze]"), std::string::npos) << said;
  for (std::string_view line : platform::SplitLines(said)) {
    EXPECT_FALSE(std::regex_match(line.begin(), line.end(), traceLine)) << line;
  }

  ASSERT_EQ(runTracing(), 0);
  const std::string twice = ReadFile("traces.txt");
  ASSERT_EQ(twice.rfind(traced, 0), 0u);
  EXPECT_NE(twice.find(scanTrace, traced.size()), std::string::npos) << twice;
}

}  // namespace
