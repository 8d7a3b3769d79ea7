// The main window's start-up road on benches: construction and creation, the command line, the
// first show and later shows, the start-up timers and the close path.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "engine/PortMPContext.h"
#include "engine/PretestReport.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "station/PortControls.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Application.h"

namespace {

// Four drives of the served controller beside a system disk.
constexpr const char* kFourDrives =
    "[Disk0]\nKind=SystemDisk\n"
    "[Disk1]\nKind=NvmeMiniport\nPciLocation=3,0,0\nPort=2\n"
    "[Disk2]\nKind=NvmeMiniport\nPciLocation=4,0,0\nPort=3\n"
    "[Disk3]\nKind=NvmeMiniport\nPciLocation=5,0,0\nPort=4\n"
    "[Disk4]\nKind=NvmeMiniport\nPciLocation=6,0,0\nPort=5\n";

class MainFormStartupTest : public test_support::MainFormTest {
 protected:
  std::string IniName() const {
    return platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", "(none)");
  }
  static bool Terminated() { return toolkit::Application::Instance().Terminated(); }
};

TEST_F(MainFormStartupTest, CreationSetsUpTheWindowTheFoldersAndTheDayLog) {
  WriteFile("System.ini", "[OPTION]\r\nReadRDTThenPowerOff=0\r\n");
  MPRunFinished = 1;
  TesterPowerRestored = 1;
  QcRunMode = 1;
  PassCount = 3;
  StartupFailed = 1;
  MPParameter.DoPretest = 1;
  std::strcpy(MpIspVersionText, "OLD");
  TMainForm& form = CreateForms();
  EXPECT_TRUE(IspImageBuffersAllocated(MPFileStore));
  EXPECT_STREQ(MpIspVersionText, "");
  EXPECT_EQ(AppDir, Folder());
  EXPECT_EQ(form.CMB_RdtSortType.ItemIndex(), 0);
  EXPECT_EQ(form.ClientWidth(), 1192);
  EXPECT_EQ(form.ClientHeight(), 720);
  EXPECT_EQ(form.PC_Main.ActivePage(), &form.TS_MultiDevice);
  EXPECT_TRUE(platform::DirectoryExists(InFolder("Log File")));
  EXPECT_NE(LogDate.wYear, 0);
  EXPECT_EQ(DailyLogPath.rfind(InFolder("Log File/"), 0), 0u) << DailyLogPath;
  EXPECT_EQ(ReadFile(DailyLogPath.substr(Folder().size())), kPretestReportHeader);
  EXPECT_EQ(MPRunFinished + TesterPowerRestored + QcRunMode + PassCount + StartupFailed, 0u);
  EXPECT_EQ(MPParameter.DoPretest, 0u);
  EXPECT_EQ(RdtResultMemory, nullptr);
  EXPECT_FALSE(FirstShowDone);
  EXPECT_FALSE(form.TM_SystemInit.Enabled());
}

TEST_F(MainFormStartupTest, TheRdtResultMemoryComesWithReadRdtThenPowerOff) {
  WriteFile("System.ini", "[OPTION]\r\nReadRDTThenPowerOff=1\r\n");
  CreateForms();
  ASSERT_NE(RdtResultMemory, nullptr);
  EXPECT_EQ(RdtResultMemory[0] + RdtResultMemory[kRdtResultMemorySize - 1], 0);
}

// Without the maker's libraries the creation shows the load's message and the first show ends
// the program before it sets anything up.
TEST_F(MainFormStartupTest, WithoutTheLibrariesTheFirstShowClosesTheProgram) {
  UseBench(kFourDrives);
  RemoveStandIns();
  std::strcpy(ToolVersionText, "OLD");
  std::strcpy(PretestDllVersionText, "OLD");
  std::vector<std::string> shown = OkEachMessage(1, [&] { CreateForms(); });
  EXPECT_STREQ(ToolVersionText, "");
  EXPECT_STREQ(PretestDllVersionText, "");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Load DLL fail,Error Code=", 0), 0u) << shown[0];
  EXPECT_TRUE(StartupFailed);
  EXPECT_TRUE(DailyLogPath.empty());
  PortMPContexts[0].PortMapEntry = nullptr;
  ShowMainForm();
  EXPECT_TRUE(Terminated());
  EXPECT_FALSE(MainForm->Visible());
  EXPECT_FALSE(FirstShowDone);
  EXPECT_FALSE(ThreadMapMutex.IsValid());
  EXPECT_FALSE(MainForm->TM_SystemInit.Enabled());
  EXPECT_EQ(PortMPContexts[0].PortMapEntry, nullptr);
}

// "/s <configuration> [/noClose]", compared exactly; the configuration must be a file of the
// Config folder, or the program ends after its message.
TEST_F(MainFormStartupTest, TheCommandLineSetsTheAutomaticRun) {
  struct Case {
    std::vector<std::string> arguments;
    uint8_t autoRun;
    uint8_t noClose;
    const char* iniName;
    const char* message;  // "": none, and the program goes on
  } cases[] = {
      {{}, 0, 0, "Old", ""},
      {{"/S", "Prod.ini"}, 0, 0, "Old", ""},
      {{"Prod.ini", "/s"}, 0, 0, "Old", ""},
      {{"/s", "Prod.ini"}, 1, 0, "Prod", ""},
      {{"/s", "Prod.ini", "/noClose"}, 1, 1, "Prod", ""},
      {{"/s", "Prod.ini", "/noclose"}, 1, 0, "Prod", ""},
      {{"/s", "Missing.ini"}, 1, 0, "Old", "Error!There is no Missing.ini file in ./Config\r\n"},
      {{"/s"}, 1, 0, "Old", "Error!There is no  file in ./Config\r\n"},
      {{"/s", "../Config/Prod.ini"}, 1, 0, "Old", "Error!There is no ../Config/Prod.ini file in ./Config\r\n"},
  };
  WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\n");
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    SCOPED_TRACE(joined);
    WriteFile("System.ini", "[INITIAL]\r\nIniName=Old\r\n[OPTION]\r\nReadRDTThenPowerOff=0\r\n");
    NoCloseAfterRun = 0;
    const bool failing = *c.message != '\0';
    std::vector<std::string> shown = OkEachMessage(failing ? 1 : 0, [&] { CreateForms(c.arguments); });
    EXPECT_EQ(AutoRunMode, c.autoRun);
    EXPECT_EQ(NoCloseAfterRun, c.noClose);
    EXPECT_EQ(IniName(), c.iniName);
    EXPECT_EQ(Terminated(), failing);
    if (failing) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    }
    toolkit::Application::Instance().DestroyForms();
  }
}

// Without the run-file store's ISP buffers the first show ends the program without a message,
// before the command line's run.
TEST_F(MainFormStartupTest, WithoutTheIspBuffersTheFirstShowClosesTheProgram) {
  WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\n");
  CreateForms({"/s", "Prod.ini"});
  EXPECT_TRUE(IspImageBuffersAllocated(MPFileStore));
  FreeIspImageBuffers(MPFileStore);
  EXPECT_TRUE(OkEachMessage(0, [&] { ShowMainForm(); }).empty());
  EXPECT_TRUE(Terminated());
  EXPECT_FALSE(MainForm->Visible());
  EXPECT_EQ(IniName(), "Prod");
}

// With "/s" and no drive mapped at the first show: the message, IniName back to Default, and
// the program ends.
TEST_F(MainFormStartupTest, TheAutomaticRunWithoutADriveEndsTheProgram) {
  UseBench("[Disk0]\nKind=SystemDisk\n");
  WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\n");
  WriteFile("System.ini", "[OPTION]\r\nReadRDTThenPowerOff=0\r\n");
  CreateForms({"/s", "Prod.ini"});
  EXPECT_EQ(IniName(), "Prod");
  std::vector<std::string> shown = OkEachMessage(1, [&] { ShowMainForm(); });
  EXPECT_EQ(shown, std::vector<std::string>{"There is no device!It will close AP!"});
  EXPECT_EQ(IniName(), "Default");
  EXPECT_TRUE(Terminated());
  EXPECT_FALSE(MainForm->Visible());
}

// The first show sets up the twelve contexts, their controls and the mutexes; a later show
// places the status panels again and sets up nothing more.
TEST_F(MainFormStartupTest, TheFirstShowSetsUpThePortsOnceAcrossShows) {
  UseBench(kFourDrives);
  TMainForm& form = CreateForms();
  for (int port = 0; port < kUiPortCount; ++port) {
    PortMPContext& context = PortMPContexts[port];
    context.Running = context.Finished = 1;
    context.PortMapEntry = nullptr;
    context.UiPortIndex = 99;
    for (void* text : {static_cast<void*>(context.PsidText), static_cast<void*>(context.PpidText),
                       static_cast<void*>(context.GuidBytes), static_cast<void*>(context.SerialText),
                       static_cast<void*>(context.ModelText)}) {
      std::memset(text, 'A', kPortIdentityTextSize);
    }
    context.PortReportRecord.FinalResult = 2;
    context.PortReportRecord.RunningNo = 5;
  }
  // The one-shot start-up timer is armed at the end of the first show and runs out while the
  // messages are handled.
  form.Show();
  EXPECT_EQ(form.TM_SystemInit.Interval(), 100u);
  EXPECT_TRUE(form.TM_SystemInit.Enabled());
  toolkit::Application::Instance().ProcessMessages();
  Delay(300);
  EXPECT_FALSE(form.TM_SystemInit.Enabled());
  EXPECT_TRUE(FirstShowDone);
  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    const PortMPContext& context = PortMPContexts[port];
    EXPECT_EQ(context.Running + context.Finished, 0);
    EXPECT_EQ(context.PortMapEntry, &PortMap[port]);
    EXPECT_EQ(context.UiPortIndex, static_cast<uint32_t>(port));
    const std::string zeros(kPortIdentityTextSize, '\0');
    for (const void* text : {static_cast<const void*>(context.PsidText), static_cast<const void*>(context.PpidText),
                             static_cast<const void*>(context.GuidBytes), static_cast<const void*>(context.SerialText),
                             static_cast<const void*>(context.ModelText)}) {
      EXPECT_EQ(std::memcmp(text, zeros.data(), zeros.size()), 0);
    }
    EXPECT_EQ(context.PortReportRecord.FinalResult + context.PortReportRecord.RunningNo, 0u);
    const PortControls& controls = PortContextControls[port];
    EXPECT_EQ(controls.StatusLabel, &form.LB_Status2);
    EXPECT_EQ(controls.DeviceButton, &form.Find<toolkit::SpeedButton>("SBT_Device%d", port + 1));
    EXPECT_EQ(controls.PortPanel, nullptr);  // the operator page's, in KMBMPMode only
  }
  EXPECT_EQ(RunningPortMask, 0u);
  EXPECT_TRUE(ThreadMapMutex.IsValid() && ThreadLedMutex.IsValid() && ThreadFormatMutex.IsValid());
  EXPECT_EQ(ThreadMapMutex.Name(), "ThreadMap");
  EXPECT_EQ(ThreadLedMutex.Name(), "ThreadLed");
  EXPECT_EQ(ThreadFormatMutex.Name(), "ThreadFormat");
  EXPECT_EQ(form.PL_Status1.Top(), form.SB_Status.Top() + 8);


  // A second show: nothing of the above is set up again.
  ThreadMapMutex = platform::NamedMutex{};
  PortMPContexts[0].SerialText[0] = 'X';
  RunningPortMask = 0x4;
  form.PL_Status1.SetTop(0);
  form.PL_Status2.SetTop(0);
  form.DisableFormBase();
  form.Hide();
  ShowMainForm();
  EXPECT_FALSE(ThreadMapMutex.IsValid());
  EXPECT_EQ(PortMPContexts[0].SerialText[0], 'X');
  EXPECT_EQ(RunningPortMask, 0x4u);
  EXPECT_FALSE(form.TM_SystemInit.Enabled());
  EXPECT_EQ(form.PL_Status1.Top(), form.SB_Status.Top() + 8);
  EXPECT_EQ(form.PL_Status2.Top(), form.PL_Status1.Top());
  EXPECT_TRUE(form.PL_FormBase.Enabled());
  RunningPortMask = 0;
}

// Without a ready PCIe-switch fixture the power groups say which tester they switch, and the
// power-off buttons work only where something can be switched off.
TEST_F(MainFormStartupTest, ThePowerControlsWithoutAFixture) {
  struct Case {
    const char* systemIni;
    uint8_t usbBridgeMode;
    const char* caption;
    bool powerOffEnabled;
  } cases[] = {
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\n", 0, "PCIe Tester Power", false},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\n", 1, "USB Bridge Tester Power", true},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\nForceShowPowerOnOff=1\r\n", 0, "(as designed)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    WriteFile("System.ini", c.systemIni);
    TMainForm& form = CreateForms();
    form.GroupBox_PCIeTesterPower.SetCaption("(as designed)");
    form.GroupBox_PCIeTesterPowerRDTPage.SetCaption("(as designed)");
    form.BTN_PowerOff.SetEnabled(!c.powerOffEnabled);
    form.Button_PowerOffRDTPage.SetEnabled(!c.powerOffEnabled);
    UsbBridgeMode = c.usbBridgeMode;
    ShowMainForm();
    EXPECT_EQ(form.GroupBox_PCIeTesterPower.Caption(), c.caption);
    EXPECT_EQ(form.GroupBox_PCIeTesterPowerRDTPage.Caption(), c.caption);
    if (c.usbBridgeMode == 0) {
      EXPECT_EQ(form.BTN_PowerOff.Enabled(), c.powerOffEnabled);
      EXPECT_EQ(form.Button_PowerOffRDTPage.Enabled(), c.powerOffEnabled);
    }
    toolkit::Application::Instance().DestroyForms();
  }
  UsbBridgeMode = 0;
}

TEST_F(MainFormStartupTest, TheStatusClearTimerClearsTheStatusOnce) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  form.LB_Status1.SetCaption("Driver restore");
  EXPECT_EQ(form.TM_ClearStatus.Interval(), 2000u);
  form.TM_ClearStatus.SetEnabled(true);
  Delay(1900);
  EXPECT_EQ(form.LB_Status1.Caption(), "Driver restore");
  Delay(200);
  EXPECT_EQ(form.LB_Status1.Caption(), "");
  EXPECT_FALSE(form.TM_ClearStatus.Enabled());
}

// Closing frees what the station holds and ends the program; while a worker runs, the close
// waits for the run's end and frees nothing yet.
TEST_F(MainFormStartupTest, ClosingFreesWhatNoWorkerUses) {
  for (uint32_t running : {0u, 0x10u}) {
    SCOPED_TRACE(running);
    WriteFile("System.ini", "[OPTION]\r\nReadRDTThenPowerOff=1\r\n");
    TMainForm& form = CreateForms();
    ShowMainForm();
    ASSERT_NE(RdtResultMemory, nullptr);
    ASSERT_TRUE(PretestDllHandle && CommandDllHandle);
    ASSERT_TRUE(IspImageBuffersAllocated(MPFileStore));
    RunningPortMask = running;
    form.Close();
    EXPECT_EQ(Terminated(), running == 0);
    EXPECT_EQ(form.CloseRequested(), running != 0);
    EXPECT_EQ(RdtResultMemory != nullptr, running != 0);
    EXPECT_EQ(PretestDllHandle != nullptr, running != 0);
    EXPECT_EQ(CommandDllHandle != nullptr, running != 0);
    EXPECT_EQ(IspImageBuffersAllocated(MPFileStore), running != 0);
    EXPECT_EQ(MPFileStore.IspImageBufferA2 != nullptr, running != 0);
    RunningPortMask = 0;
    toolkit::Application::Instance().DestroyForms();
  }
}

}  // namespace
