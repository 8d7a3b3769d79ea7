// The Start button on the window over a bench: the run refused with nothing started, the boot
// sectors cleared on the selected drives with a volume only, and twelve workers that start
// together, each on its own port's drive, with the controls of a running run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/PortRunSummary.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Files.h"
#include "station/PortControls.h"
#include "tests/station/RunBench.h"

namespace {

using station_test::MiniportDrives;

class RunStartTest : public station_test::RunBenchTest {
 protected:
  std::vector<std::string> BootSectorWrites() {
    std::vector<std::string> devices;
    for (const sim::LogEntry& entry : bench_->Log().Entries(sim::Layer::Scsi, 0x2A)) devices.push_back(entry.device);
    return devices;
  }
  void ExpectRefused(TMainForm& form, const std::vector<std::string>& messages);
};

TEST_F(RunStartTest, TwelveWorkersStartTogetherEachOnItsOwnPort) {
  TMainForm& form = Show(MiniportDrives(12));
  ASSERT_EQ(SelectedPortMask, 0xFFFu);
  EXPECT_TRUE(Start(form).empty());
  // The start arms the completion poll and hides Start, with a worker on every port.
  EXPECT_TRUE(form.TM_WaitInitializeCardFinish.Enabled());
  EXPECT_FALSE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_EQ(TotalTestCount, 12u);
  for (int port = 0; port < kUiPortCount; ++port) ASSERT_NE(PortThreads[port], nullptr) << port;
  while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_EQ(PortRunSummaries[port].Result, kSummaryPass) << port;
    // The device lines name the drive of the port's own row.
    EXPECT_NE(PortContextControls[port].DeviceLabel->Caption().find("SN:RUN"), std::string::npos);
  }
}

// A refused run: the messages, no worker, and the Start button as it was.
void RunStartTest::ExpectRefused(TMainForm& form, const std::vector<std::string>& messages) {
  EXPECT_EQ(Start(form, messages.size()), messages);
  EXPECT_EQ(RunningPortMask, 0u);
  EXPECT_EQ(TotalTestCount, 0u);
  for (auto& worker : PortThreads) EXPECT_EQ(worker, nullptr);
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_FALSE(form.TM_WaitInitializeCardFinish.Enabled());
}

TEST_F(RunStartTest, WithoutASelectedPortNothingHappens) {
  TMainForm& form = Show(MiniportDrives(2));
  SelectedPortMask = 0;
  const size_t opensBefore = bench_->Log().Entries(sim::Layer::Open, 0).size();
  ExpectRefused(form, {});
  // The libraries were not even reloaded.
  EXPECT_EQ(bench_->Log().Entries(sim::Layer::Open, 0).size(), opensBefore);
}

TEST_F(RunStartTest, WithoutAFlashPartTheRunIsRefused) {
  TMainForm& form = Show(MiniportDrives(2));
  // The reload of the configuration finds no part either.
  form.flashSelection.CMB_FlashList.SetItems({});
  std::filesystem::remove_all(InFolder("Config"));
  MPParameter.FlashPartNum[0] = '\0';
  ExpectRefused(form, {"No flash selected\n\r Please checking flash information before initial card"});
}

TEST_F(RunStartTest, AMissingRunFileRefusesTheRun) {
  TMainForm& form = Show(MiniportDrives(2));
  std::filesystem::remove(InFolder("Firmware/MPISP5813.bin"));
  // Told by the Linux tool's file set (with its own failure) and by the run files' load.
  const std::string message = "Cannot Open " + InFolder("Firmware/MPISP5813.bin");
  ExpectRefused(form, {message, "Load Bin File Fail", message});
}

TEST_F(RunStartTest, BootSectorsAreClearedOnlyOnSelectedDrivesWithAVolume) {
  struct Case {
    const char* what;
    uint32_t programIsp, copyCompare, readRdt;
    size_t writes;
  } cases[] = {
      {"ISP programming", 1, 0, 0, 1},
      {"copy compare", 0, 1, 0, 1},
      {"neither", 0, 0, 0, 0},
      {"an RDT read", 1, 1, 1, 0},
  };
  for (const Case& test : cases) {
    // Drives 1 and 2 carry a volume, drive 3 none; port 1 (drive 2) is not selected.
    TMainForm& form = Show(MiniportDrives(3, 2));
    SelectedPortMask &= ~PortBit(1);
    MPParameter.ProgramISP = test.programIsp;
    MPParameter.DoCopyCompare = test.copyCompare;
    MPParameter.ReadRdtResultRun = test.readRdt;
    bench_->Log().Clear();
    Start(form);
    WaitForRunEnd();
    EXPECT_EQ(BootSectorWrites().size(), test.writes) << test.what;
    MPParameter.ReadRdtResultRun = 0;
    toolkit::Application::Instance().DestroyForms();
    FreeVendorLibraries();
    for (auto& worker : PortThreads) worker.reset();
  }
}

TEST_F(RunStartTest, TheCommandLinesRunStartsAtTheFirstShow) {
  bench_ = &UseBench(MiniportDrives(2));
  std::filesystem::copy(std::filesystem::path(test_support::BuiltProgramFolder()) / "Config", InFolder("Config"),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // System.ini gives the ISP image's layout, measured when the window reads it.
  std::filesystem::copy_file(test_support::BuiltProgramFolder() + "System.ini", InFolder("System.ini"));
  TMainForm& form = CreateForms({"/s", "Default.ini"});
  ShowMainForm();
  // The completion poll is armed by the start; once the workers end, it may already have run.
  EXPECT_TRUE(form.TM_WaitInitializeCardFinish.Enabled());
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u);
}

}  // namespace
