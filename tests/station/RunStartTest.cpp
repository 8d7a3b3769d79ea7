// The Start button on the window over a bench: the run refused with nothing started, the boot
// sectors cleared on the selected drives with a volume only, and twelve workers that start
// together, each on its own port's drive, with the controls of a running run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "engine/BarcodeInput.h"
#include "engine/PortRunSummary.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "station/PortControls.h"
#include "station/TFM_Barcode.h"
#include "tests/station/RunBench.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using station_test::MiniportDrives;

class RunStartTest : public station_test::RunBenchTest {
 protected:
  std::vector<std::string> BootSectorWrites() {
    std::vector<std::string> devices;
    for (const sim::LogEntry& entry : bench_->Log().Entries(sim::Layer::Scsi, 0x2A)) devices.push_back(entry.device);
    return devices;
  }
  // Presses Start, or does `press`, and expects a refused run.
  void ExpectRefused(TMainForm& form, const std::vector<std::string>& messages,
                     const std::function<void()>& press = {});
};

TEST_F(RunStartTest, TwelveWorkersStartTogetherEachOnItsOwnPort) {
  TMainForm& form = Show(MiniportDrives(12));
  DoNotPowerOff = 1;  // the rows keep their lines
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
    // The pass line names the sample core 0's revision, and nothing after it.
    EXPECT_EQ(PortContextControls[port].DeviceStatusLabel->Caption(),
              "Pass! Firmware : Q0100B16 \r\nPretest Total FBlock Bad:0, Spare FBlock:0");
  }
  DoNotPowerOff = 0;
}

// A refused run: the messages, no worker, and the Start button as it was.
void RunStartTest::ExpectRefused(TMainForm& form, const std::vector<std::string>& messages,
                                 const std::function<void()>& press) {
  EXPECT_EQ(press ? OkEachMessage(messages.size(), press) : Start(form, messages.size()), messages);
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

// The operator's choice on the port strip holds through the run start's rescan after it cleared
// the boot sectors of a drive with a volume.
TEST_F(RunStartTest, TheOperatorsChoiceOfPortsHoldsThroughTheRunStartsRescan) {
  TMainForm& form = Show(MiniportDrives(4, 1));
  for (int port : {1, 3}) ASSERT_TRUE(toolkit::Operator::Click(form.portPanels.Rows[port].SBT_Device));
  ASSERT_EQ(SelectedPortMask, 0x5u);
  MPParameter.ProgramISP = 1;
  bench_->Log().Clear();
  Start(form);
  EXPECT_EQ(BootSectorWrites().size(), 1u);
  EXPECT_EQ(SelectedPortMask, 0x5u);
  EXPECT_EQ(TotalTestCount, 2u);
  for (int port = 0; port < 4; ++port) EXPECT_EQ(PortThreads[port] != nullptr, port % 2 == 0) << port;
}

// With barcode entry at every start, a run asks for one batch of serial numbers and programs
// them; the restart after it asks for a new batch, and without one no run starts.
TEST_F(RunStartTest, EveryRunAsksForItsOwnBarcodes) {
  TMainForm& form = Show(MiniportDrives(2));
  SystemIniSetting.AutoBarCode = 1;
  toolkit::ModalAnswers answers;
  answers.Next()
      .Inspect([](toolkit::ModalTarget&) {
        for (const char* code : {"BC000001", "BC000002"}) {
          ASSERT_TRUE(toolkit::Operator::Type(FM_Barcode->Edit_BarcodeInput, std::string(code) + "\r"));
        }
      })
      .Press("Button_InputFinish");
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "Barcode");
  EXPECT_EQ(TotalTestCount, 2u);
  while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  for (int port : {0, 1}) {
    EXPECT_EQ(platform::FieldText(PortMPContexts[port].SerialText).substr(0, 8), "BC00000" + std::to_string(port + 1));
    EXPECT_EQ(PortRunSummaries[port].Result, kSummaryPass) << port;
  }
  EXPECT_FALSE(BarcodeInputDone);

  answers.Next().Press("Button_Cancel");
  form.BTN_RestartClick(form.BTN_Restart);
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[1].caption, "Barcode");
  EXPECT_EQ(TotalTestCount, 2u);
  EXPECT_EQ(RunningPortMask, 0u);
  EXPECT_FALSE(form.TM_WaitInitializeCardFinish.Enabled());
}

// A part of another family whose images imply another layout than the one measured at start
// (the B17 images, a large core 1 and the variant-2 core 0, on a station that measured the B16
// ones): the run and the firmware update are refused, naming both folders and both layouts.
TEST_F(RunStartTest, APartWhoseImagesHaveAnotherLayoutIsRefused) {
  TMainForm& form = Show(MiniportDrives(1, 0, "FlashId=2C,D4,0C,32,AA,00\n"));
  FirmwareFolder = InFolder("Firmware/B16/");
  form.flashSelection.CMB_FlashList.SetItems({"B17A_TLC_1Tb"});
  form.flashSelection.CMB_FlashList.SetItemIndex(0);
  const std::string refusal = "The ISP images of " + InFolder("Firmware/B17/") +
                              " (LargeCore1Isp=1, Fw2Firmware=1, Fw2LargeCore1=1) do not have the layout measured at "
                              "start in " + InFolder("Firmware/B16/") +
                              " (LargeCore1Isp=0, Fw2Firmware=0, Fw2LargeCore1=0)";
  // Told by the Linux tool's file set (with its own failure) and by the run files' load.
  const std::vector<std::string> messages = {refusal, "Load Bin File Fail", refusal};
  SCOPED_TRACE("Start");
  ExpectRefused(form, messages);
  SCOPED_TRACE("firmware update");
  ExpectRefused(form, messages, [&form] { form.Button_FFUClick(form.Button_FFU); });
}

// A part of another family whose images have the measured layout but other sizes (the B17
// folder with a core 0 of 90000h and a core 1 of 18000h, on a station that measured the B16
// images of A0000h and 20000h): the run and the firmware update take the positions and lengths
// of the images they loaded. The option block stands 64 KB before the end of the loaded core 0,
// and the update sends the whole loaded image.
TEST_F(RunStartTest, APartOfAnotherFamilyWithTheSameLayoutRunsWithItsImagesPositions) {
  constexpr size_t kCore0 = 0x90000, kCore1 = 0x18000, kTotal = kCore1 + kCore0;
  const auto cut = [this](const std::string& name, size_t head, size_t tail) {
    const std::vector<uint8_t> image = *platform::ReadFileBytes(InFolder("Firmware/B17/" + name));
    std::vector<uint8_t> smaller(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(head));
    smaller.insert(smaller.end(), image.end() - static_cast<std::ptrdiff_t>(tail), image.end());
    ASSERT_TRUE(platform::WriteFileBytes(InFolder("Firmware/B17/" + name), smaller));
  };
  // A core 0 keeps its head (name, revision, vendor record) and its last 64 KB (the light-switch block).
  for (const char* core0 : {"ISP5813RN_core0.bin", "ISP5813RN_core0_A1.bin", "ISP5813RN_core0_A2.bin"}) {
    cut(core0, kCore0 - 0x10000, 0x10000);
  }
  cut("ISP5813RN_core1.bin", kCore1, 0);
  TMainForm& form = Show(MiniportDrives(1, 0, "FlashId=2C,D4,0C,32,AA,00\n"));
  FirmwareFolder = InFolder("Firmware/B16/");
  form.flashSelection.CMB_FlashList.SetItems({"B17A_TLC_1Tb"});
  form.flashSelection.CMB_FlashList.SetItemIndex(0);
  MPParameter.DoPretest = MPParameter.ProgramISP = 1;  // the main flow down to the ISP download
  DoNotPowerOff = 1;  // the update that follows finds the drive on
  EXPECT_TRUE(Start(form).empty());
  while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  ASSERT_EQ(PortRunSummaries[0].Result, kSummaryPass) << PortContextControls[0].DeviceStatusLabel->Caption();

  const std::vector<uint8_t>& downloaded = bench_->NvmeDriveOfDisk(1)->IspImage();
  ASSERT_EQ(downloaded.size(), kTotal);
  const uint8_t* optionBlock = PortMPContexts[0].MPInfoBlock;
  EXPECT_TRUE(std::equal(downloaded.end() - 0x10000, downloaded.end() - 0x10000 + 0x1000, optionBlock));

  form.Button_FFUClick(form.Button_FFU);
  while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  EXPECT_EQ(PassCount, 2u) << PortContextControls[0].DeviceStatusLabel->Caption();
  const std::vector<uint8_t>& updated = bench_->NvmeDriveOfDisk(1)->Slot(1).image;
  ASSERT_EQ(updated.size(), kTotal);
  EXPECT_TRUE(std::equal(updated.begin(), updated.end(), PortMPContexts[0].IspImage));
  DoNotPowerOff = 0;
}

// With firmware authentication offered and no offsets ever saved (all 0): whether the record asks
// for authentication or the page's box that the run's end saves, the first Start is refused with
// one message, as every later one is.
TEST_F(RunStartTest, AuthenticationWithoutOffsetsIsRefusedAtTheFirstStartWithOneMessage) {
  WriteFile("System.ini", "[OPTION]\nFWAuthentication=1\n");
  const std::string refusal =
      "The 32 authentication offsets of [FWAuth] of the configuration are not all different (0 appears twice); set "
      "them in the firmware authentication dialog and save the configuration";
  const struct {
    uint32_t record;
    bool ticked;
  } cases[] = {{0, true}, {1, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record << ", box " << c.ticked);
    TMainForm& form = Show(MiniportDrives(2));
    MPParameter.EnableFWAuth = c.record;
    ASSERT_TRUE(form.parameterPage.CB_EnFWAuthentication.Visible());
    form.parameterPage.CB_EnFWAuthentication.SetChecked(c.ticked);
    for (int press = 1; press <= 2; ++press) ExpectRefused(form, {refusal});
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
