// The driver-installer runner: the tool written into the program folder for the system it runs
// on, started there by its full path and hidden with each command, the wait for "restart", the
// delete attempts, and a tool that holds its file longer than they last.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/HwSetup.h"
#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/ShellExecute.h"
#include "tests/support/bench/BenchTest.h"

namespace {

// A drive whose slot is powered while the system has not found it yet, so that a
// re-enumeration shows.
const std::string kBench = "[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=NvmeMiniport\n";

class HwSetupTest : public test_support::BenchTest {
 protected:
  sim::Machine& Station(uint32_t runMs, const std::string& machine = "") {
    sim::Machine& bench = UseBench(machine + kBench + "[HwSetup]\nRunMs=" + std::to_string(runMs) + "\n");
    bench.SetDiskPowered(1, false);
    bench.SetDiskPowered(1, true);
    return bench;
  }
  std::string Tool() const { return InFolder("HwSetup.exe"); }
  // Waits (station time) until every started tool has ended.
  void LetToolsEnd() {
    for (const sim::InstallerRun& run : Bench().InstallerRuns()) {
      uint64_t now = platform::GetTickCount64();
      if (run.endTick > now) platform::Sleep(static_cast<uint32_t>(run.endTick - now + 1));
    }
  }
  ~HwSetupTest() override { LetToolsEnd(); }
};

TEST_F(HwSetupTest, RestartWaitsForTheToolAndThenDeletesIt) {
  Station(3000);
  const uint64_t start = platform::GetTickCount64();
  HwSetupRestart();
  EXPECT_GE(platform::GetTickCount64() - start, 3000u);
  std::vector<sim::InstallerRun> runs = Bench().InstallerRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, Tool());
  EXPECT_EQ(runs[0].parameters, "restart");
  EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"restart"}));
  EXPECT_EQ(runs[0].show, platform::SW_HIDE);
  EXPECT_FALSE(platform::FileExists(Tool()));
  EXPECT_TRUE(Bench().DiskPresent(1));  // the tool had the devices re-enumerated
}

TEST_F(HwSetupTest, TheToolWrittenIsTheBuildOfTheSystem) {
  const std::pair<const char*, int64_t> systems[] = {{"[Machine]\nWow64=1\n", 16384}, {"[Machine]\nWow64=0\n", 13824}};
  for (auto [machine, size] : systems) {
    Station(100, machine);
    ASSERT_TRUE(WriteHwSetupTool());
    EXPECT_EQ(platform::FileSize(Tool()), size);
    HwSetupRescan(true);  // the machine starts only the right build
    EXPECT_EQ(Bench().InstallerRuns().size(), 1u) << machine;
  }
}

TEST_F(HwSetupTest, RescanWithoutWaitingLeavesTheFileAndWithWaitingDeletesIt) {
  Station(60000);
  HwSetupRescan(false);
  EXPECT_TRUE(platform::FileExists(Tool()));
  EXPECT_FALSE(Bench().DiskPresent(1));  // the tool still runs
  LetToolsEnd();
  EXPECT_TRUE(Bench().DiskPresent(1));

  Bench().SetInstallerRunMs(1200);
  const uint64_t start = platform::GetTickCount64();
  HwSetupRescan(true);
  EXPECT_FALSE(platform::FileExists(Tool()));
  EXPECT_GE(platform::GetTickCount64() - start, 1200u);  // deleted once the tool let go of it
  std::vector<sim::InstallerRun> runs = Bench().InstallerRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].arguments, (std::vector<std::string>{"rescan"}));
}

TEST_F(HwSetupTest, ChangePropertyNamesTheSwitchOfTheTesterType) {
  Station(100);
  const std::pair<int, const char*> types[] = {{12, "10B58618"}, {0, "10B58748"}, {4, "10B58748"}, {8, "10B58748"}};
  for (auto [type, id] : types) {
    HwSetupChangeProperty(type);
    EXPECT_FALSE(platform::FileExists(Tool()));
    sim::InstallerRun run = Bench().InstallerRuns().back();
    EXPECT_EQ(run.parameters, "chgproperty \"" + std::string(id) + "\"");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"chgproperty", id}));
    EXPECT_EQ(run.show, platform::SW_HIDE);
  }
}

TEST_F(HwSetupTest, AToolHoldingItsFileLongerThanTheAttemptsLeavesItForTheNextRun) {
  Station(100000);
  HwSetupRescan(true);
  EXPECT_TRUE(platform::FileExists(Tool()));
  // While it runs the file cannot be replaced, so no second tool starts.
  HwSetupRescan(true);
  EXPECT_EQ(Bench().InstallerRuns().size(), 1u);
  LetToolsEnd();
  Bench().SetInstallerRunMs(100);
  HwSetupChangeProperty(12);
  EXPECT_EQ(Bench().InstallerRuns().size(), 2u);
  EXPECT_FALSE(platform::FileExists(Tool()));
}

TEST_F(HwSetupTest, AToolThatCannotBeWrittenIsNotStarted) {
  Station(100);
  ASSERT_TRUE(platform::CreateDirectory(Tool()));
  EXPECT_FALSE(WriteHwSetupTool());
  HwSetupRestart();
  HwSetupRescan(true);
  HwSetupChangeProperty(4);
  EXPECT_TRUE(Bench().InstallerRuns().empty());
  EXPECT_TRUE(platform::DirectoryExists(Tool()));
  EXPECT_TRUE(Log().Entries(sim::Layer::Program).empty());
}

TEST_F(HwSetupTest, ADamagedToolDoesNotRunAndRestartDoesNotWait) {
  Station(3000);
  ASSERT_TRUE(WriteHwSetupTool());
  platform::ShellExecuteInfo info;
  info.lpFile = Tool();
  info.lpParameters = "rescan";
  ASSERT_TRUE(platform::WriteFileBytes(Tool(), std::vector<uint8_t>(16384, 0x90)));
  EXPECT_FALSE(platform::ShellExecuteEx(info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BAD_EXE_FORMAT);
  EXPECT_TRUE(Bench().InstallerRuns().empty());
  EXPECT_EQ(Log().Entries(sim::Layer::Program).size(), 1u);  // the attempt is seen
}

}  // namespace
