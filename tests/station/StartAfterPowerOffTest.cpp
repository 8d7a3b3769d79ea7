// A start after the operator's Power Off, on every kind of station the power buttons switch:
// behind USB bridges, on a PCIe-switch fixture, on one-slot power boards and on a fixture on the
// system's NVMe driver. The drives are switched back on first, as after a run's end, so the
// ports that were selected run on their own drives and pass, and only they take serial numbers.
// A Scan Device in between switches them on itself and leaves the window as the Power On does.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/PortRunSummary.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "station/PortMapping.h"
#include "station/StationScan.h"
#include "tests/station/PowerStationTest.h"
#include "tests/station/StationBench.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Operator.h"

namespace {

using test_support::DiskSection;
using toolkit::Operator;

// Drives 1 and 2, each behind a one-slot power board of its own (disks 3 and 4).
const std::string kTwoOneSlotBoards = DiskSection(0, "Kind=SystemDisk\n") + DiskSection(1, "Kind=NvmeMiniport\n") +
                                      DiskSection(2, "Kind=NvmeMiniport\n") +
                                      DiskSection(3, "Kind=PowerBoard\nSlots=1\n") +
                                      DiskSection(4, "Kind=PowerBoard\nSlots=2\n");

class StartAfterPowerOffTest : public station_test::PowerStationTest {
 protected:
  // The program folder's configuration, as a case of a table finds it: ISP programming, serial
  // numbers from AA000000000000000001 on, twenty characters each.
  TMainForm& ShowWithSampleConfiguration(const std::string& bench) {
    std::filesystem::copy(std::filesystem::path(test_support::BuiltProgramFolder()) / "Config", InFolder("Config"),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TMainForm& form = Show(bench);
    const int32_t serialLength = MPParameter.SerialLength;
    UseSampleRunFiles(form);
    MPParameter.SerialLength = serialLength;
    return form;
  }
  // The first serial number that the saved configuration leaves for the next run.
  std::string SavedSerialBegin() {
    return platform::IniFile(InFolder("Config/Default.ini")).ReadString("TESTPROCEDURE", "SERIALBEGIN", "");
  }
  static std::string SerialBeginAfter(int drives) { return platform::Format("AA%018d", 1 + drives); }
  // The drives 1 to count that have power (a drive behind a bridge stays a disk without it).
  int PoweredDrives(int count) {
    int powered = 0;
    for (int disk = 1; disk <= count; ++disk) powered += bench_->NvmeDriveOfDisk(disk)->Powered() ? 1 : 0;
    return powered;
  }

  // The operator's way to the Start button after a Power Off: another page and back to the main
  // page, whose change enables Start while ports are selected.
  static void SwitchPagesAndBack(TMainForm& form) {
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.parameterPage.TS_Parameter));
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_MultiDevice));
  }
  // Port 1 left out of the run by a click on its button in the port strip.
  static void LeaveOutPort1(TMainForm& form) {
    ASSERT_TRUE(Operator::Click(form.portPanels.Rows[1].SBT_Device));
    ASSERT_EQ(SelectedPortMask & PortBit(1), 0u);
  }
  static void WaitForRunCompletion(TMainForm& form) {
    while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  }
  // The window as the Power On leaves it: Start and the Power Off offered, the Power On not, the
  // port strip open to clicks.
  static void ExpectPoweredOnControls(TMainForm& form, const toolkit::Button& powerOn,
                                      const toolkit::Button& powerOff) {
    EXPECT_TRUE(form.BTN_MultiDeviceStart.CanTakeInput());
    EXPECT_TRUE(powerOff.CanTakeInput());
    EXPECT_FALSE(powerOn.Enabled());
    EXPECT_TRUE(form.portPanels.PL_Device.CanTakeInput());
  }
};

// Power Off, then the operator's way back to Start: a page switch, or a Scan Device, after which
// the window shows the drives on. Port 1 is left out by the operator (before the Power Off, whose
// port strip takes no clicks, or after the scan); the other drives run on the ports they had and
// pass, each programmed with a serial number of its own, and the configuration's first serial
// number advances by them alone. The run's end, and the Stop after it, are as after any run.
TEST_F(StartAfterPowerOffTest, TheSelectedDrivesRunAndPassAndOnlyTheyTakeSerialNumbers) {
  const struct Case {
    const char* what;
    std::string bench;
    int drives;
    bool oneSlotBoards;
  } cases[] = {
      {"USB bridges", test_support::SampleUsbBridgeBench(), 12, false},
      {"PCIe-switch fixture", test_support::kFourSlotFixture, 10, false},
      {"one-slot power boards", kTwoOneSlotBoards, 2, true},
  };
  for (const Case& c : cases) {
    for (const bool scanFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (scanFirst ? ", Scan Device" : ", page switch"));
      TMainForm& form = ShowWithSampleConfiguration(c.bench);
      ASSERT_EQ(StationScan::CountPortsWithDevice(), c.drives);
      const PortPlaces places = PlacesOfMappedPorts();
      toolkit::Button& powerOn = c.oneSlotBoards ? form.Button_OneSlot447PowerOn : form.BTN_PowerOn;
      toolkit::Button& powerOff = c.oneSlotBoards ? form.Button_OneSlot447PowerOff : form.BTN_PowerOff;

      if (!scanFirst) {
        ASSERT_NO_FATAL_FAILURE(LeaveOutPort1(form));
      }
      ASSERT_TRUE(Operator::Click(powerOff));
      ASSERT_EQ(PoweredDrives(c.drives), 0);
      EXPECT_FALSE(form.BTN_MultiDeviceStart.Enabled());
      if (scanFirst) {
        ASSERT_TRUE(Operator::Click(form.stationScan.SBT_ScanDevice));
        ASSERT_EQ(PoweredDrives(c.drives), c.drives);
        ExpectPoweredOnControls(form, powerOn, powerOff);
        ASSERT_NO_FATAL_FAILURE(LeaveOutPort1(form));
      } else {
        ASSERT_NO_FATAL_FAILURE(SwitchPagesAndBack(form));
      }
      const uint32_t leftOutDisk = PortMap[1].DiskNumber;
      ASSERT_TRUE(Operator::Click(form.BTN_MultiDeviceStart));
      WaitForRunCompletion(form);

      EXPECT_EQ(FailCount, 0u);
      EXPECT_EQ(PassCount, c.drives - 1u);
      EXPECT_EQ(TotalTestCount, c.drives - 1u);
      EXPECT_EQ(PlacesOfMappedPorts(), places);
      EXPECT_EQ(PortRunSummaries[1].Result, 0u) << "the port left out does not run";
      std::set<std::string> serials;
      for (uint32_t disk = 1; disk <= static_cast<uint32_t>(c.drives); ++disk) {
        const std::string serial = station_test::ProgrammedSerialOfDisk(*bench_, disk);
        EXPECT_EQ(serial.empty(), disk == leftOutDisk) << "disk " << disk;
        if (!serial.empty()) serials.insert(serial);
      }
      EXPECT_EQ(serials.size(), c.drives - 1u);
      EXPECT_EQ(SavedSerialBegin(), SerialBeginAfter(c.drives - 1));
      // The run's end offers the next run, as any run's end does, and a scan after it keeps
      // offering it: the Power Off lies behind the run, and the Stop leaves the window as after
      // any run.
      EXPECT_TRUE(form.BTN_Restart.CanTakeInput());
      ASSERT_TRUE(Operator::Click(form.stationScan.SBT_ScanDevice));
      EXPECT_TRUE(form.BTN_Restart.CanTakeInput());
      EXPECT_FALSE(form.BTN_MultiDeviceStart.CanTakeInput());
      ASSERT_TRUE(Operator::Click(form.BTN_Stop));
      ExpectPoweredOnControls(form, powerOn, powerOff);
      CloseStation();
    }
  }
}

// On the system's NVMe driver the Power Off rescans and finds no drive, so no port stays selected
// and the page switch leaves Start disabled; a Scan Device switches the fixture back on with the
// window as its Power On leaves it, and the Start after it runs and passes every drive.
TEST_F(StartAfterPowerOffTest, OnTheSystemNvmeDriverStartWaitsForAScanThatSwitchesTheFixtureOn) {
  constexpr int kDrives = 10;
  WriteFile("System.ini", "[OPTION]\r\nShowUseInboxDriver=1\r\n[FUNCTION]\r\nUseInboxDriver=1\r\n");
  TMainForm& form = ShowWithSampleConfiguration(test_support::OnInboxDriver(test_support::kFourSlotFixture));
  ASSERT_EQ(StationScan::CountPortsWithDevice(), kDrives);

  ASSERT_TRUE(Operator::Click(form.BTN_PowerOff));
  ASSERT_EQ(PresentDisks(1, kDrives), 0);
  EXPECT_EQ(SelectedPortMask, 0u);
  SwitchPagesAndBack(form);
  EXPECT_FALSE(Operator::Click(form.BTN_MultiDeviceStart));
  EXPECT_EQ(TotalTestCount, 0u);

  ASSERT_TRUE(Operator::Click(form.stationScan.SBT_ScanDevice));
  EXPECT_EQ(PresentDisks(1, kDrives), kDrives);
  EXPECT_EQ(StationScan::CountPortsWithDevice(), kDrives);
  ExpectPoweredOnControls(form, form.BTN_PowerOn, form.BTN_PowerOff);
  ASSERT_TRUE(Operator::Click(form.BTN_MultiDeviceStart));
  WaitForRunCompletion(form);
  EXPECT_EQ(FailCount, 0u);
  EXPECT_EQ(PassCount, uint32_t{kDrives});
  EXPECT_EQ(SavedSerialBegin(), SerialBeginAfter(kDrives));
}

}  // namespace
