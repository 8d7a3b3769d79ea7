// The engine's display on the main window: what a worker thread's calls leave on its port's
// controls, on the production page and on another page, and device lines that stop part way.

#include <gtest/gtest.h>

#include <functional>
#include "platform/Thread.h"

#include "device/CommonServices.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Application.h"

namespace {

class WindowPortDisplayTest : public test_support::MainFormTest {
 protected:
  WindowPortDisplayTest() {
    UseBench("[Disk0]\nKind=SystemDisk\n");
    CreateForms();
    ShowMainForm();
  }
  // Runs the call on a thread of its own, as a worker calls, while the main thread keeps the
  // messages flowing.
  static void FromWorker(const std::function<void()>& call) {
    platform::Thread worker(call);
    worker.Resume();
    while (!worker.Finished()) Delay(5);
  }
};

TEST_F(WindowPortDisplayTest, StatusGoesToThePortsRowOrToTheSharedStatusLine) {
  TMainForm& window = *MainForm;
  const PortControls& controls = PortContextControls[2];
  ASSERT_NE(controls.DeviceStatusLabel, nullptr);
  ASSERT_NE(controls.Gauge, nullptr);
  FromWorker([&] { window.portDisplay.ShowPortStatus(2, {40, "Download ISP", PortColor::Green}); });
  EXPECT_EQ(controls.DeviceStatusLabel->Caption(), "Download ISP");
  EXPECT_EQ(controls.DeviceStatusLabel->FontColor(), toolkit::colors::Green);
  EXPECT_EQ(controls.Gauge->Progress(), 40);
  EXPECT_EQ(controls.Gauge->ForeColor(), toolkit::colors::Black);

  window.PC_Main.SetActivePage(window.TS_IDTable);
  FromWorker([&] { window.portDisplay.ShowPortStatus(2, {60, "Do QC", PortColor::Red}); });
  EXPECT_EQ(window.LB_Status2.Caption(), "Do QC");
  EXPECT_EQ(window.LB_Status2.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(controls.DeviceStatusLabel->Caption(), "Download ISP");  // the row keeps its status
}

TEST_F(WindowPortDisplayTest, DeviceLinesShowWhatWasRead) {
  TMainForm& window = *MainForm;
  const PortControls& controls = PortContextControls[0];
  ASSERT_NE(controls.DeviceLabel, nullptr);
  ASSERT_NE(controls.DeviceModeLabel, nullptr);
  FromWorker([&] {
    window.portDisplay.ShowDeviceInformation(
        0, {"[Port0]FW Rev:A\rMN:B\rSN:C", "B\n\rDisk0:1000GB\n\r ", DeviceInformation::RunMode{"RDT", PortColor::Blue}});
  });
  EXPECT_EQ(controls.DeviceLabel->Caption(), "[Port0]FW Rev:A\rMN:B\rSN:C");
  EXPECT_EQ(controls.DeviceButton->Caption(), "B\n\rDisk0:1000GB\n\r ");
  EXPECT_EQ(controls.DeviceModeLabel->Caption(), "RDT");
  EXPECT_EQ(controls.DeviceModeLabel->BackColor(), toolkit::colors::Blue);

  // An identify that failed: the label is emptied, the rest stays as it was.
  FromWorker([&] { window.portDisplay.ShowDeviceInformation(0, {"", std::nullopt, std::nullopt}); });
  EXPECT_EQ(controls.DeviceLabel->Caption(), "");
  EXPECT_EQ(controls.DeviceButton->Caption(), "B\n\rDisk0:1000GB\n\r ");
  EXPECT_EQ(controls.DeviceModeLabel->Caption(), "RDT");
}

}  // namespace
