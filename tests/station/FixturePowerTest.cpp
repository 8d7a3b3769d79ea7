// The main window's fixture power on the simulated fixtures: the drives vanish at power-off and
// come back at power-on for each tester type, with the retries, the waits and the check for
// slots that did not link; the inbox-driver method with its time budget; the RDT page's power
// buttons and the debug group.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/PlxDriver.h"
#include "device/SystemQueries.h"
#include "engine/RunState.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/PlxDriverIoControl.h"
#include "station/FixtureSwitching.h"
#include "station/StationScan.h"
#include "tests/station/PowerStationTest.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using namespace station_test;
using test_support::DiskSection;

// The twelve-port fixture with its drives on the system's NVMe driver.
const std::string kTwelvePortInbox = test_support::OnInboxDriver(test_support::kTwelvePortFixture);

class FixturePowerTest : public station_test::PowerStationTest {
 protected:
  // Done in the destructor so that a test left early by a failed ASSERT does not pass its capture
  // on to the next one.
  ~FixturePowerTest() override { platform::DebugOutputOff(); }

  // Compares only the start of each line, so a short prefix such as "Power ON timeout Count: "
  // counts every line of a wait, and a longer one picks out a single second.
  static int CountTraces(const std::vector<std::string>& traces, const std::string& start) {
    return static_cast<int>(std::count_if(traces.begin(), traces.end(),
                                          [&](const std::string& line) { return line.starts_with(start); }));
  }
};


TEST_F(FixturePowerTest, TheDrivesVanishAtPowerOffAndReturnAtPowerOnForEachTesterType) {
  struct Case {
    const char* what;
    std::string bench;
    int drives;
  } cases[] = {
      {"three four-slot boards", test_support::kFourSlotFixture, 10},
      {"one eight-slot board", test_support::kEightSlotFixture, 8},
      {"the twelve-port switch", test_support::kTwelvePortFixture, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = Show(c.bench);
    // Fixes the starting point: without it, no disks after the power-off could also mean that none
    // were ever found.
    ASSERT_EQ(StationScan::CountPortsWithDevice(), c.drives);

    // Drops what showing the station logged, so the order and the counts below concern this
    // power-off alone.
    bench_->Log().Clear();
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    EXPECT_EQ(PresentDisks(1, c.drives), 0);
    // The drivers are stopped before the slots go off.
    EXPECT_LT(FirstIndexOf(sim::Layer::MiniportControl, kStopDriver),
              FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand));
    EXPECT_EQ(Count(sim::Layer::IoControl, kPlxPrePowerOff), 1u);  // the driver warned once
    EXPECT_EQ(form.LB_Status1.Caption(), "power off complete!!");
    EXPECT_FALSE(form.BTN_PowerOff.Enabled());
    EXPECT_FALSE(form.BTN_MultiDeviceStart.Enabled());
    EXPECT_TRUE(form.BTN_PowerOn.Enabled());
    EXPECT_TRUE(form.Button_PowerOnRDTPage.Enabled());
    EXPECT_FALSE(form.portPanels.PL_Device.Enabled());
    EXPECT_TRUE(form.TM_ClearStatus.Enabled());

    // Set by hand so that the 0 expected below shows the power-on clearing it.
    MPRunFinished = 1;
    form.BTN_PowerOnClick(form.BTN_PowerOn);
    EXPECT_EQ(PresentDisks(1, c.drives), c.drives);
    EXPECT_EQ(StationScan::CountPortsWithDevice(), c.drives);
    // All slots linked, so the simple power-on was enough.
    EXPECT_EQ(FullPowerCycleTaken, 0);
    EXPECT_EQ(TesterPowerRestored, 1);
    EXPECT_EQ(MPRunFinished, 0);
    EXPECT_EQ(form.LB_Status1.Caption(), "");
    EXPECT_TRUE(form.BTN_PowerOff.Enabled());
    EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
    EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
    EXPECT_TRUE(form.portPanels.PL_Device.Enabled());
    EXPECT_FALSE(form.stationScan.BTN_FixPort.Visible());
    CloseStation();
  }
}

TEST_F(FixturePowerTest, BridgeDriverRequestsAreRetriedAsOftenAsAllowed) {
  // The expected number is the first request plus its retries. The warning has up to three retries
  // (1 + 3 = 4), the message up to five (1 + 5 = 6); a request that fails twice and then succeeds
  // is sent three times.
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t failures;  // 0: every request fails
    bool powerOn;
    size_t requests;
  } cases[] = {
      {"warning before power-off failing twice", kPlxPrePowerOff, 2, false, 3},
      {"warning before power-off always failing", kPlxPrePowerOff, 0, false, 4},
      {"message after power-on failing once", kPlxPostPowerOn, 1, true, 2},
      {"message after power-on always failing", kPlxPostPowerOn, 0, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = Show(test_support::kFourSlotFixture);
    // Keeps the power-on from going over to the full cycle, whose own driver requests would be
    // counted as well.
    SystemIniSetting.AlwaysSimplePowerOn = 1;
    // Both kinds of case start from a fixture that is off. The power-off cases then call the
    // handler a second time, which works although the button is disabled by then.
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    // Cleared after the first power-off, so that its warning is not counted.
    bench_->Log().Clear();
    AddFault(sim::Layer::IoControl, c.code, c.failures);
    if (c.powerOn) {
      form.BTN_PowerOnClick(form.BTN_PowerOn);
    } else {
      form.BTN_PowerOffClick(form.BTN_PowerOff);
    }
    EXPECT_EQ(Count(sim::Layer::IoControl, c.code), c.requests);
    bench_->Faults().Clear();
    CloseStation();
  }
}

TEST_F(FixturePowerTest, TheSwitchingWaitsBetweenItsSteps) {
  // The limits are sums of the single waits: 500 + 500 = 1000 ms for power-off, 500 + 100 = 600 ms
  // for power-on, and 600 + 5 * 250 = 1850 ms when each retry is used up. They are lower limits
  // only, as the steps themselves may take time.
  struct Case {
    const char* what;
    bool powerOn;
    uint32_t postPowerOnFailures;  // 0: none
    uint64_t leastMs;
  } cases[] = {
      {"power-off: 500 ms after the warning and after the slots", false, 0, 1000},
      {"power-on: 500 ms after the slots, 100 ms after the message", true, 0, 600},
      {"power-on whose message always fails: five retries 250 ms apart", true, 6, 600 + 5 * 250},
  };
  // One station serves all cases, in order: the first switches the fixture off, the second on, and
  // the third sends the power-on to slots that are on already.
  Show(test_support::kFourSlotFixture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Six failures cover the first request and its five retries, so none of them succeeds.
    if (c.postPowerOnFailures) AddFault(sim::Layer::IoControl, kPlxPostPowerOn, c.postPowerOnFailures);
    const uint64_t start = platform::GetTickCount64();
    if (c.powerOn) {
      // The switching functions are timed by themselves; through the buttons the rescan would add
      // to the time and could hide a missing wait.
      PCIeTesterPowerOn();
    } else {
      PCIeTesterPowerOff();
    }
    EXPECT_GE(platform::GetTickCount64() - start, c.leastMs);
    bench_->Faults().Clear();
  }
}

// Drive 5 sits on a switch port that no fixture board switches: switched off by the test, its
// slot is populated but never links.
const std::string kFixtureWithUnlinkedSlot =
    test_support::kOtherDisks + test_support::FixtureDrives(1, 5) +
    test_support::FixtureBoard(20, "QV447", "1,2,3,4") + test_support::PcieSwitch(0, "8748", "5,-,1,2,-,-,4,3");

TEST_F(FixturePowerTest, SlotsThatDoNotLinkTakeTheFullCycleOnlyOnWindows10) {
  // The full cycle takes three conditions together: Windows 10, a slot that did not link, and no
  // setting for the simple power-on. Each of the other rows lacks just one of them.
  struct Case {
    const char* what;
    int osMajor;
    bool alwaysSimple;
    bool unlinkedSlot;
    uint8_t fullCycle;
  } cases[] = {
      {"every slot linked", 10, false, false, 0},
      {"a slot not linked", 10, false, true, 1},
      {"a slot not linked, simple power-on always", 10, true, true, 0},
      {"a slot not linked on Windows 8", 6, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = Show("[Machine]\nOsMajor=" + std::to_string(c.osMajor) + "\n" + kFixtureWithUnlinkedSlot);
    SystemIniSetting.AlwaysSimplePowerOn = c.alwaysSimple ? 1 : 0;
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    // Switched off while the fixture is off. No board switches this drive, so the power-on that
    // follows cannot bring it back.
    if (c.unlinkedSlot) bench_->SetDiskPowered(5, false);
    bench_->Log().Clear();
    // Captured from here on only, so that traces of the power-off do not mix in.
    platform::DebugOutputCapture();
    form.BTN_PowerOnClick(form.BTN_PowerOn);
    const std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
    EXPECT_EQ(FullPowerCycleTaken, c.fullCycle);
    // The full cycle is the inbox-driver power-off and the counted power-on.
    EXPECT_EQ(CountTraces(traces, "Power ON s32TotalNVMeDiskSysQty") == 1, c.fullCycle == 1);
    // Only drives 1 to 4 are counted; drive 5 is on in some cases and off in others.
    EXPECT_EQ(PresentDisks(1, 4), 4);
    EXPECT_EQ(StationScan::CountPortsWithDevice(), 4);
    EXPECT_TRUE(form.portPanels.PL_Device.Enabled());
    CloseStation();
  }
}

TEST_F(FixturePowerTest, TheInboxDriverMethodWaitsForTheDrivesAndRescans) {
  TMainForm& form = Show(kTwelvePortInbox);
  // Set after the station is shown and before the first press; the power-off and the power-on both
  // go by it.
  SystemIniSetting.UseInboxDriver = 1;
  form.BTN_PowerOffClick(form.BTN_PowerOff);
  EXPECT_EQ(PresentDisks(1, 12), 0);
  // The system's controllers and the mapped ports are both at zero, so the power-on has to wait
  // for all twelve to come back.
  EXPECT_EQ(CountNvmExpressControllers(), 0);
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "power off complete!!");
  EXPECT_TRUE(form.BTN_PowerOn.Enabled());
  EXPECT_TRUE(form.Button_PowerOnRDTPage.Enabled());

  platform::DebugOutputCapture();
  form.BTN_PowerOnClick(form.BTN_PowerOn);
  const std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
  EXPECT_EQ(PresentDisks(1, 12), 12);
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 12);
  // Twelve drives linked on the bridge and none on the system's own count: twelve is the number
  // the wait aims at.
  EXPECT_EQ(CountTraces(traces, "Power ON s32TotalNVMeDiskSysQty: 0    s32TotalDiskOnBdgQty:12"), 1);
  EXPECT_EQ(form.LB_Status1.Caption(), "power on complete!!");
  EXPECT_EQ(form.LB_Status2.Caption(), "");
  EXPECT_TRUE(form.BTN_PowerOff.Enabled());
  EXPECT_TRUE(form.Button_PowerOffRDTPage.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  // The power-off without the device list keeps the rows and the RDT page's buttons as they are.
  form.Button_PowerOnRDTPage.SetEnabled(false);
  // The RDT page's power-on was disabled by hand and its power-off is still enabled. The normal
  // power-off enables that power-on button, so finding both unchanged tells the two methods apart.
  form.TesterPowerOffNoUpdateDeviceList();
  EXPECT_EQ(PresentDisks(1, 12), 0);
  EXPECT_FALSE(form.Button_PowerOnRDTPage.Enabled());
  EXPECT_TRUE(form.Button_PowerOffRDTPage.Enabled());
  EXPECT_TRUE(form.BTN_PowerOn.Enabled());
}

TEST_F(FixturePowerTest, TheInboxDriverPowerOnWaitsWithinItsBudget) {
  // A setting of 0 gives 60 seconds, a smaller one than 20 is raised to 20 (5 becomes 20), and 20
  // and 45 are taken as they are.
  struct Case {
    int32_t configured;
    int budget;
  } cases[] = {{0, 60}, {5, 20}, {20, 20}, {45, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    TMainForm& form = Show(kTwelvePortInbox);
    SystemIniSetting.UseInboxDriver = 1;
    SystemIniSetting.PowerOnTimeOut = c.configured;
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    // The system never lists its NVMe controllers: the first wait takes the whole budget and
    // leaves nothing to the other two.
    AddFault(sim::Layer::DeviceTree, std::nullopt, 0, "PCI");
    platform::DebugOutputCapture();
    form.BTN_PowerOnClick(form.BTN_PowerOn);
    const std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
    // One line is traced per second, so the number of lines is the budget in seconds. The next two
    // checks find both ends, the full budget and 1s, exactly once, with no controller of the
    // twelve listed.
    EXPECT_EQ(CountTraces(traces, "Power ON timeout Count: "), c.budget);
    EXPECT_EQ(CountTraces(traces, "Power ON timeout Count: " + std::to_string(c.budget) + "s    Ctrl:0 / 12"), 1);
    EXPECT_EQ(CountTraces(traces, "Power ON timeout Count: 1s    Ctrl:0 / 12"), 1);
    // The rescan runs anyway and finds the drives.
    EXPECT_EQ(StationScan::CountPortsWithDevice(), 12);
    // The fault has no limit and would otherwise last beyond this case.
    bench_->Faults().Clear();
    CloseStation();
  }
}

TEST_F(FixturePowerTest, SlotsThatNeverLinkEndThePowerOnWithoutWaiting) {
  TMainForm& form = Show(kTwelvePortInbox);
  SystemIniSetting.UseInboxDriver = 1;
  form.BTN_PowerOffClick(form.BTN_PowerOff);
  // Cleared after the power-off, so that the two warnings counted below belong to the power-on.
  bench_->Log().Clear();
  // The boards answer no slot command: the drives stay off.
  AddFault(sim::Layer::Scsi, kFixtureOpcode, 0);
  platform::DebugOutputCapture();
  form.BTN_PowerOnClick(form.BTN_PowerOn);
  const std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
  EXPECT_EQ(CountTraces(traces, "Power ON s32TotalNVMeDiskSysQty: 0    s32TotalDiskOnBdgQty:0"), 1);
  // With no drive linked on the bridge there is nothing to wait for, so not even one second is
  // traced.
  EXPECT_EQ(CountTraces(traces, "Power ON timeout Count: "), 0);
  EXPECT_EQ(Count(sim::Layer::IoControl, kPlxPrePowerOff), 2u);  // two power cycles
  // One message after the first power-on and one in each of the two cycles: 1 + 2 = 3.
  EXPECT_EQ(Count(sim::Layer::IoControl, kPlxPostPowerOn), 3u);
  EXPECT_FALSE(bench_->Log().Entries(sim::Layer::DeviceTree, 1).empty());  // still rescanned
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "power on complete!!");
}

TEST_F(FixturePowerTest, AFixtureThatIsNotReadyIsNotSwitched) {
  TMainForm& form = Show(test_support::kNoFixture);
  bench_->Log().Clear();
  // Tried both ways: the plain switching function first, then the button with the inbox-driver
  // method.
  PCIeTesterPowerOff();
  SystemIniSetting.UseInboxDriver = 1;
  form.BTN_PowerOffClick(form.BTN_PowerOff);
  EXPECT_TRUE(bench_->Log().Entries(sim::Layer::Scsi, kFixtureOpcode).empty());
  EXPECT_EQ(PresentDisks(1, 2), 2);
  // The status stays empty, so the operator is not told of a power-off that did not happen.
  EXPECT_EQ(form.LB_Status1.Caption(), "");
}

TEST_F(FixturePowerTest, AnUnreadableSwitchRecordIsToldAndTheSequenceGoesOn) {
  TMainForm& form = Show(test_support::kFourSlotFixture);
  SystemIniSetting.UseInboxDriver = 1;
  // Only the first read of the record fails; later ones succeed.
  AddFault(sim::Layer::IoControl, kPlxReadTesterInfo, 1);
  // Answers the one box expected and returns its text, so the comparison covers the number of
  // boxes as well as the wording.
  EXPECT_EQ(OkEachMessage(1, [&] { form.BTN_PowerOffClick(form.BTN_PowerOff); }),
            std::vector<std::string>{"TesterQueryInfo Fail"});
  EXPECT_EQ(PresentDisks(1, 10), 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "power off complete!!");
}

TEST_F(FixturePowerTest, EachDebugButtonRunsItsOneOperation) {
  struct Case {
    const char* button;
    sim::Layer layer;
    uint32_t code;
  } cases[] = {
      {"BTN_StopNvmeDrv", sim::Layer::MiniportControl, kStopDriver},
      {"BTN_ResumeNvmeDrv", sim::Layer::MiniportControl, kResumeDriver},
      {"BTN_UpdatePci", sim::Layer::IoControl, kPlxUpdatePci},   {"BTN_RestorePci", sim::Layer::IoControl, kPlxRestorePci},
      {"BTN_DbgPowerOff", sim::Layer::IoControl, kPlxPrePowerOff}, {"BTN_DbgPowerOn", sim::Layer::IoControl, kPlxPostPowerOn},
      {"BTN_cmdHwRescan", sim::Layer::Program, 0},          {"BTN_cmdHwUpdate", sim::Layer::Program, 0},
      {"BTN_cmdDiskUpdate", sim::Layer::Program, 0},        {"BTN_PciReload", sim::Layer::Service, 1},
      {"BTN_InitSystemHdd", sim::Layer::DeviceTree, 0},
  };
  TMainForm& form = Show(test_support::kTwelvePortFixture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Found by name, with the cast confirming that it is a button; the parent check then ties it
    // to the debug group.
    auto* button = dynamic_cast<toolkit::Button*>(form.FindComponent(c.button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent(), &form.GroupBox_TesterDebugSection);
    // Cleared for each button, so an entry found afterwards comes from this click.
    bench_->Log().Clear();
    button->Click();
    EXPECT_FALSE(bench_->Log().Entries(c.layer, c.code).empty());
  }
  // The list of installer runs is kept apart from the log and is not emptied by the clearing
  // above. Its last three entries are those of the hardware rescan, hardware update and disk
  // update buttons, in the order of the cases.
  const std::vector<sim::InstallerRun> runs = bench_->InstallerRuns();
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[runs.size() - 3].parameters, "rescan");
  EXPECT_EQ(runs[runs.size() - 2].parameters, "chgproperty \"10B58618\"");
  EXPECT_EQ(runs[runs.size() - 1].parameters, "restart");
}

TEST_F(FixturePowerTest, TheRdtPagePowerButtons) {
  TMainForm& form = Show(test_support::kFourSlotFixture);
  form.Button_PowerOffRDTPageClick(form.Button_PowerOffRDTPage);
  EXPECT_EQ(PresentDisks(1, 10), 0);
  EXPECT_FALSE(form.Button_PowerOffRDTPage.Enabled());
  EXPECT_TRUE(form.Button_PowerOnRDTPage.Enabled());

  // Without reading RDT results then powering off, the button is the main page's power-on.
  SystemIniSetting.ReadRDTThenPowerOff = 0;
  form.Button_PowerOnRDTPageClick(form.Button_PowerOnRDTPage);
  EXPECT_EQ(PresentDisks(1, 10), 10);
  EXPECT_FALSE(form.Button_PowerOnRDTPage.Enabled());
  // This way of powering on leaves both buttons of the RDT page disabled, so the next power-off
  // calls its handler directly.
  EXPECT_FALSE(form.Button_PowerOffRDTPage.Enabled());

  // With it and nothing pending: power on, then the read's controls enabled again.
  SystemIniSetting.ReadRDTThenPowerOff = 1;
  form.Button_PowerOffRDTPageClick(form.Button_PowerOffRDTPage);
  // Disabled by hand so that finding it enabled below shows the power-on's doing.
  form.Button_ShowRDTResult.SetEnabled(false);
  form.Button_PowerOnRDTPageClick(form.Button_PowerOnRDTPage);
  EXPECT_EQ(PresentDisks(1, 10), 10);
  EXPECT_TRUE(form.Button_PowerOffRDTPage.Enabled());
  EXPECT_TRUE(form.Button_ShowRDTResult.Enabled());
  EXPECT_TRUE(form.portPanels.PL_Device.Enabled());
}

TEST_F(FixturePowerTest, AfterAnRdtReadThePowerOnTakesTheStopPath) {
  struct Case {
    const char* what;
    bool slotsChanged;
    bool reenabled;
  } cases[] = {
      {"the same drives in the slots", false, true},
      {"other drives in the slots", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = Show(kFixtureWithUnlinkedSlot);
    SystemIniSetting.ReadRDTThenPowerOff = 1;
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    // Changes the set of linked slots between power-off and power-on, which is how the other
    // drives in the slots are simulated.
    if (c.slotsChanged) bench_->SetDiskPowered(5, false);
    // Stands for an RDT read that ended in a power-off; the test sets the flag without running the
    // read.
    RdtPowerOffPending = 1;
    form.Button_ShowRDTResult.SetEnabled(false);
    // A caption that differs from the expected one, so "Power On" at the end proves that the
    // button was named anew.
    form.Button_PowerOnRDTPage.SetCaption("Power On RDT");
    form.Button_PowerOnRDTPageClick(form.Button_PowerOnRDTPage);
    EXPECT_EQ(RdtPowerOffPending, 0);
    // Only changed slots lead to the device-change stop, and then the button for the RDT result
    // stays disabled, as the next check but one shows.
    EXPECT_EQ(DeviceChangeStopDone, c.slotsChanged ? 1 : 0);
    EXPECT_EQ(PresentDisks(1, 4), 4);
    EXPECT_EQ(form.Button_ShowRDTResult.Enabled(), c.reenabled);
    // The device-change stop powers off and on again and names the button anew itself.
    EXPECT_EQ(form.Button_PowerOnRDTPage.Caption(), "Power On");
    CloseStation();
  }
}

TEST_F(FixturePowerTest, TheEnduranceLoopRunsUntilStopIsTicked) {
  TMainForm& form = Show(test_support::kFourSlotFixture);
  // With the simple power-on each round sends the driver exactly one warning, so three warnings
  // below mean three rounds.
  SystemIniSetting.AlwaysSimplePowerOn = 1;
  int powerOffs = 0;
  // Each power-off arms the status clear; its third run ticks the stop box, as an operator
  // would while the loop waits.
  bench_->Log().Clear();
  const uint64_t start = platform::GetTickCount64();
  // Replaces the window's own handler. The timer is switched off first, so it fires once per
  // power-off and the count follows the rounds.
  form.TM_ClearStatus.OnTimer = [&](toolkit::Component&) {
    form.TM_ClearStatus.SetEnabled(false);
    if (++powerOffs == 3) form.CheckBox_StopTestTester.SetChecked(true);
  };
  // Returns only when the loop has ended; the stop box can be ticked meanwhile because the loop
  // lets timers run while it waits.
  form.Button_TestTesterClick(form.Button_TestTester);
  EXPECT_EQ(powerOffs, 3);
  EXPECT_EQ(TesterTestStop, 1);
  EXPECT_TRUE(form.Button_TestTester.Enabled());
  EXPECT_TRUE(form.Button_TestRDTPowerOnOff.Enabled());
  EXPECT_EQ(bench_->Log().Entries(sim::Layer::IoControl, kPlxPrePowerOff).size(), 3u);
  // At least 14 seconds for each of the three rounds, 42 seconds together.
  EXPECT_GE(platform::GetTickCount64() - start, 3u * 14000u);
  // The stop was ticked after a power-off, yet the drives are on at the end: the loop finishes its
  // round before it stops.
  EXPECT_EQ(PresentDisks(1, 10), 10);
}

}  // namespace
