// The operator page's buttons: Start hides itself and the power group and starts the run
// (shown again when the run start starts nothing), the power buttons take turns, and Restart and
// Stop hide themselves before the main window's restart or stop, Stop bringing Start back.

#include "station/OperatorPage.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/station/LineComputerBench.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class OperatorPageTest : public test_support::LineComputerBench {
 protected:
  OperatorPageTest() { WriteSystemIniFlag(kSystemIniOption, "KMBMPMode", true); }

  // Each main-window action the page runs, by name.
  void Record(OperatorPage& page) {
    page.PowerOn = [this] { actions.push_back("power on"); };
    page.PowerOff = [this] { actions.push_back("power off"); };
    page.Restart = [this] { actions.push_back("restart"); };
    page.Stop = [this] { actions.push_back("stop"); };
  }

  std::vector<std::string> actions;
};

TEST_F(OperatorPageTest, StartRunsTheRunStartAndComesBackWhenItRefuses) {
  TMainForm& form = Show(0);
  OperatorPage& page = form.operatorPage;
  ASSERT_TRUE(page.Button_KMBStart.Visible());
  // No port is selected: the run start returns at once and the page offers Start again.
  SelectedPortMask = 0;
  ASSERT_TRUE(Operator::Click(page.Button_KMBStart));
  EXPECT_TRUE(page.Button_KMBStart.Visible());
  EXPECT_TRUE(page.GroupBox_KMBTesterPower.Visible());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());

  // A start that starts workers leaves them hidden until the run's end.
  bool started = false;
  page.StartRun = [&] {
    started = true;
    EXPECT_FALSE(page.Button_KMBStart.Visible());
    EXPECT_FALSE(page.GroupBox_KMBTesterPower.Visible());
    // The run's wait timer on, as a run start with workers leaves it, but never firing.
    form.TM_WaitInitializeCardFinish.SetInterval(0);
    form.TM_WaitInitializeCardFinish.SetEnabled(true);
  };
  ASSERT_TRUE(Operator::Click(page.Button_KMBStart));
  EXPECT_TRUE(started);
  EXPECT_FALSE(page.Button_KMBStart.Visible());
  EXPECT_FALSE(page.GroupBox_KMBTesterPower.Visible());
  form.TM_WaitInitializeCardFinish.SetEnabled(false);
  form.TM_WaitInitializeCardFinish.SetInterval(100);
}

TEST_F(OperatorPageTest, PowerButtonsTakeTurnsAndRestartAndStopHideThemselves) {
  TMainForm& form = Show(0);
  OperatorPage& page = form.operatorPage;
  Record(page);
  ASSERT_TRUE(Operator::Click(page.Button_KMBPowerOff));
  EXPECT_FALSE(page.Button_KMBPowerOff.Enabled());
  EXPECT_TRUE(page.Button_KMBPowerOn.Enabled());
  ASSERT_TRUE(Operator::Click(page.Button_KMBPowerOn));
  EXPECT_FALSE(page.Button_KMBPowerOn.Enabled());
  EXPECT_TRUE(page.Button_KMBPowerOff.Enabled());

  // Run completion shows Restart and Stop with Start hidden.
  page.Button_KMBStart.Hide();
  page.GroupBox_KMBTesterPower.Hide();
  for (const char* button : {"Button_KMBRestart", "Button_KMBStop"}) {
    SCOPED_TRACE(button);
    page.Button_KMBRestart.Show();
    page.Button_KMBStop.Show();
    ASSERT_TRUE(Operator::Click(form.Find<toolkit::Button>(button)));
    EXPECT_FALSE(page.Button_KMBRestart.Visible());
    EXPECT_FALSE(page.Button_KMBStop.Visible());
  }
  EXPECT_TRUE(page.Button_KMBStart.Visible());
  EXPECT_TRUE(page.GroupBox_KMBTesterPower.Visible());
  EXPECT_EQ(actions, (std::vector<std::string>{"power off", "power on", "restart", "stop"}));
}

// The page's port panels show which ports hold a drive, and their serial numbers.
TEST_F(OperatorPageTest, ThePortPanelsShowTheConnectedDrives) {
  TMainForm& form = Show(2);
  const std::array<OperatorPortPanel, kOperatorPortCount>& panels = form.portPanels.OperatorPanels;
  for (int port : {0, 1}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(panels[port].Label_PanelDeviceStatus.Caption(), "Connected");
    EXPECT_EQ(panels[port].Label_PanelDeviceStatus.FontColor(), toolkit::colors::Green);
    EXPECT_EQ(panels[port].Label_PanelDeviceSN.Caption().substr(0, 4), "LINE");
  }
  EXPECT_EQ(panels[2].Label_PanelDeviceStatus.Caption(), "");
  EXPECT_EQ(panels[7].Label_PanelDeviceSN.Caption(), "");
  form.portPanels.ResetPortPanels();
  for (const OperatorPortPanel& panel : panels) {
    EXPECT_EQ(panel.Label_PanelDeviceStatus.Caption(), "Status");
    EXPECT_EQ(panel.Label_PanelDeviceStatus.FontColor(), toolkit::colors::Black);
    EXPECT_EQ(panel.Label_PanelDeviceSN.Caption(), "SN");
  }
}

}  // namespace
