// The first show of the main window scans the bench and draws the port rows: every mapped port
// is selected; a later show scans nothing again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/PlxDriver.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Operator.h"

namespace {

// Shows the main window on two benches, twelve plain drives and a twelve-port switch fixture, and
// checks the port masks, tester type and port rows that the first scan leaves. It then deselects
// one port, hides the window and shows it again to see that the choice survives. The scan state is
// global, so each case ends by resetting it for the next.
std::string TwelvePlainDrives() {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n");
  for (int disk = 1; disk <= 12; ++disk) bench += test_support::DiskSection(disk, "Kind=NvmeMiniport\n");
  return bench;
}

class MainFormFirstScanTest : public test_support::MainFormTest {
 protected:
  // The boards, the switch device and the bridge table are globals that outlive the test, so they
  // are cleared even when an assertion ends it early.
  ~MainFormFirstScanTest() override {
    ReleaseTesterBoards();
    ClosePlxDevice();
    std::fill(std::begin(BridgeSwitchInfos), std::end(BridgeSwitchInfos), platform::BridgeSwitchInfo{});
  }
};

TEST_F(MainFormFirstScanTest, TheFirstShowOnTwelveDrivesSelectsEveryMappedPort) {
  struct Case {
    const char* what;
    std::string bench;
    const char* testerType;
    // Number in row 0's label: [Port0] on board, [Port1] on the fixture.
    int firstPortNumber;
  } cases[] = {
      {"twelve drives without a fixture", TwelvePlainDrives(), "On Board", 0},
      {"the twelve-port switch fixture", test_support::kTwelvePortFixture, "QVX Tester", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(c.bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    EXPECT_EQ(ScannedPortMask, 0xFFFu);
    EXPECT_EQ(SelectedPortMask, 0xFFFu);
    // Twelve ports are selected, but only bit 0, the first port, is current.
    EXPECT_EQ(CurrentPortMask, 0x1u);
    EXPECT_EQ(form.stationScan.LB_Status_TesterType.Caption(), c.testerType);
    for (int port = 0; port < kUiPortCount; ++port) {
      const PortRow& row = form.portPanels.Rows[port];
      EXPECT_TRUE(row.SBT_Device.Down()) << port;
      EXPECT_TRUE(row.CB_Device.Checked()) << port;
      EXPECT_EQ(row.SBT_Device.GroupIndex(), port + 1) << port;
      EXPECT_TRUE(row.LB_Device.Caption().starts_with("[Port" + std::to_string(port + c.firstPortNumber) + "]FW"))
          << row.LB_Device.Caption();
    }

    // The operator's choice stays through a later show, which scans nothing.
    ASSERT_TRUE(toolkit::Operator::Click(form.portPanels.Rows[3].SBT_Device));
    form.Hide();
    ShowMainForm();
    // Clicking row 3 cleared bit 3: 0xFFF less 0x008 is 0xFF7. A second scan would have selected
    // it again.
    EXPECT_EQ(SelectedPortMask, 0xFF7u);
    EXPECT_FALSE(form.portPanels.Rows[3].SBT_Device.Down());
    toolkit::Application::Instance().DestroyForms();
    ReleaseTesterBoards();
    // Without this the next case's window would count as already shown and skip its scan.
    FirstShowDone = 0;
  }
}

}  // namespace
