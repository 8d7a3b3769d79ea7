// The Start button on the window over a bench: the run refused with nothing started, the boot
// sectors cleared on the selected drives with a volume only, and twelve workers that start
// together, each on its own port's drive, with the controls of a running run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Files.h"
#include "station/PortControls.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "tools/SampleImageLayout.h"

namespace {

// Drives 1 to count on the maker's miniport; the first `withVolume` carry a volume, E: on.
std::string MiniportDrives(int count, int withVolume = 0) {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n");
  for (int n = 1; n <= count; ++n) {
    const std::string volume = n <= withVolume ? std::string("Volumes=") + static_cast<char>('D' + n) + "\n" : "";
    bench += test_support::DiskSection(n, "Kind=NvmeMiniport\nSerial=RUN" + std::to_string(n) + "\n" + volume);
  }
  return bench;
}

class RunStartTest : public test_support::MainFormTest {
 protected:
  RunStartTest() {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting", "FlashDB"}) {
      fs::copy(fs::path(test_support::BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive);
    }
  }
  ~RunStartTest() override {
    WaitForRunEnd();
    for (auto& worker : PortThreads) worker.reset();
    IspImageSize = IspCore1Size = 0;
  }

  // The window shown on the bench (its first show scans and selects every port), with the
  // sample flash part chosen.
  TMainForm& Show(const std::string& bench) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    IspImageSize = static_cast<int32_t>(sample_images::kCore0Size);
    IspCore1Size = static_cast<int32_t>(sample_images::kCore1Size);
    MPParameter.SerialLength = 8;
    form.flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb"});
    form.flashSelection.CMB_FlashList.SetItemIndex(0);
    return form;
  }
  std::vector<std::string> Start(TMainForm& form, size_t messages = 0) {
    return OkEachMessage(messages, [&] { form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart); });
  }
  // The workers report through the main thread, so it keeps the messages flowing meanwhile.
  static void WaitForRunEnd() {
    while (RunningPorts() != 0) Delay(10);
  }
  std::vector<std::string> BootSectorWrites() {
    std::vector<std::string> devices;
    for (const sim::LogEntry& entry : bench_->Log().Entries(sim::Layer::Scsi, 0x2A)) devices.push_back(entry.device);
    return devices;
  }
  void ExpectRefused(TMainForm& form, const std::vector<std::string>& messages);
  sim::Machine* bench_ = nullptr;
};

TEST_F(RunStartTest, TwelveWorkersStartTogetherEachOnItsOwnPort) {
  TMainForm& form = Show(MiniportDrives(12));
  ASSERT_EQ(SelectedPortMask, 0xFFFu);
  EXPECT_TRUE(Start(form).empty());
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 12u);
  for (int port = 0; port < kUiPortCount; ++port) {
    ASSERT_NE(PortThreads[port], nullptr) << port;
    EXPECT_TRUE(PortThreads[port]->Result) << port;
    // The device lines name the drive of the port's own row.
    EXPECT_NE(PortContextControls[port].DeviceLabel->Caption().find("SN:RUN"), std::string::npos);
  }
  EXPECT_TRUE(form.TM_WaitInitializeCardFinish.Enabled());
  EXPECT_FALSE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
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
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u);
  EXPECT_TRUE(form.TM_WaitInitializeCardFinish.Enabled());
}

}  // namespace
