// The serial line-computer link on the operator page: a scripted line computer at the far end
// of a pseudo-terminal asks for a scan, starts a run on chosen ports, is told the station is
// busy meanwhile, and closes the program; the reply of a run's end; the link's settings.

#include "station/SerialLink.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/station/LineComputerBench.h"
#include "tests/support/PseudoTerminal.h"
#include "toolkit/Operator.h"

namespace {

class SerialLinkTest : public test_support::LineComputerBench {
 protected:
  SerialLinkTest() {
    platform::SetSerialPortMap("COM3=" + lineComputer.DeviceName());
    WriteSystemIniFlag(kSystemIniOption, "KMBMPMode", true);
    WriteSystemIniFlag(kSystemIniRs232, "EnableUART", true);
    WriteSystemIniInteger(kSystemIniRs232, "ComportIndex", 2);
    WriteSystemIniInteger(kSystemIniRs232, "RS232Parity", 2);
  }

  // What the station writes back, while its window takes the line computer's texts.
  std::string Reply() {
    std::string reply;
    RunUntil([&] {
      reply += lineComputer.Receive(1);
      return !reply.empty();
    });
    return reply + lineComputer.Receive(50);
  }
  std::string Ask(const std::string& command) {
    lineComputer.Send(command);
    return Reply();
  }
  std::string Stored(const char* key) const {
    return platform::IniFile(InFolder("System.ini")).ReadString("RS232", key, "?");
  }

  test_support::PseudoTerminal lineComputer;
};

TEST_F(SerialLinkTest, ALineComputerScansStartsARunOnItsPortsAndClosesTheProgram) {
  TMainForm& form = Show(2);
  SerialLink& link = form.serialLink;
  // The operator page's set-up opened COM3 with even parity, as System.ini says.
  ASSERT_TRUE(link.PortOpen());
  EXPECT_TRUE(link.CheckBox_EnableRS232.Checked());
  EXPECT_EQ(link.ComboBox_COMPort.Text(), "COM 3");
  EXPECT_EQ(link.ComboBox_RS232Parity.Text(), "Even Parity");
  EXPECT_EQ(link.OpenedParity(), 2);
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connected");
  EXPECT_TRUE(link.GroupBox_RS232Option.Visible());
  ASSERT_EQ(SelectedPortMask, 0x3u);

  EXPECT_EQ(Ask("SCAN"), "SCAN_READY");
  EXPECT_EQ(link.Edit_RS232RcvString.Text(), "SCAN");
  EXPECT_EQ(SelectedPortMask, 0x3u);

  // Port 0 named, port 1 not: the run takes port 0 alone.
  lineComputer.Send("START_TEST 10");
  ASSERT_TRUE(RunUntil([&] { return TotalTestCount == 1; }));
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(link.LinePortCount, 2u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);
  EXPECT_EQ(link.LinePortNamed[1], 0u);
  EXPECT_EQ(PortThreads[1], nullptr);
  WaitForRunEnd();
  // The run's end replies with port 0's code (its error code, 0, as it passed) and FF for the
  // port the command did not name.
  EXPECT_EQ(Reply(), "00 00 FF ");

  // While a run goes on (a worker's bit still set), another start or a scan is refused and
  // changes nothing.
  RunningPortMask = 0x1;
  EXPECT_EQ(Ask("START_TEST 11"), "BUSY");
  EXPECT_EQ(Ask("SCAN"), "BUSY");
  RunningPortMask = 0;
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);
  EXPECT_EQ(TotalTestCount, 1u);

  // A stray text is shown and keeps the last run's results.
  lineComputer.Send("HELLO");
  ASSERT_TRUE(RunUntil([&] { return link.Edit_RS232RcvString.Text() == "HELLO"; }));
  EXPECT_EQ(link.LinePortCount, 2u);
  EXPECT_EQ(link.LinePortNamed[0], 1u);

  lineComputer.Send("CLOSE_AP");
  ASSERT_TRUE(RunUntil([] { return toolkit::Application::Instance().Terminated(); }));
  EXPECT_FALSE(link.PortOpen());
}

TEST_F(SerialLinkTest, TheReplyHasOneCodeForEachPortOfTheCommand) {
  TMainForm& form = Show(0);
  struct Case {
    uint32_t count;
    uint32_t named;
    const char* reply;
  } cases[] = {
      {1, 0x1, "00 00 "},
      // The example of the protocol: ports 0 and 2 named, port 2 failed with 1Ah.
      {3, 0x5, "00 00 FF 1A "},
      {0, 0x0, "00 "},
      {12, 0xFFF, "00 00 00 1A 00 00 00 00 00 00 00 00 00 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    SerialLink& link = form.serialLink;
    link.LinePortCount = c.count;
    uint8_t codes[kUiPortCount] = {};
    codes[2] = 0x1A;
    for (int port = 0; port < kUiPortCount; ++port) link.LinePortNamed[port] = (c.named >> port) & 1;
    link.SendResultCodesToRS232(codes);
    EXPECT_EQ(lineComputer.Receive(), c.reply);
  }
}

TEST_F(SerialLinkTest, StartTestNamesOnlySelectedPortsAndAtMostTwelve) {
  TMainForm& form = Show(0);
  int starts = 0;
  form.BTN_MultiDeviceStart.OnClick = [&](toolkit::Component&) { ++starts; };
  struct Case {
    const char* command;
    uint32_t selectedBefore;
    uint32_t selectedAfter;
    uint32_t count;
    uint32_t named;
  } cases[] = {
      {"START_TEST 1", 0x3, 0x3, 1, 0x1},
      {"START_TEST 0110", 0xF, 0x6, 4, 0x6},
      // A port the operator left out stays out even when the command names it.
      {"START_TEST 11", 0x2, 0x2, 2, 0x2},
      {"START_TEST 1111111111110", 0xFFF, 0xFFF, 12, 0xFFF},
      // Without a blank every character of the text counts, and none is a "1".
      {"START_TEST", 0xFFF, 0xC00, 10, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SelectedPortMask = c.selectedBefore;
    const std::string text = c.command;
    toolkit::Message message{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(text.c_str()),
                             static_cast<intptr_t>(text.size()), 0};
    form.Dispatch(message);
    EXPECT_EQ(SelectedPortMask, c.selectedAfter);
    EXPECT_EQ(form.serialLink.LinePortCount, c.count);
    uint32_t named = 0;
    for (int port = 0; port < kUiPortCount; ++port) named |= form.serialLink.LinePortNamed[port] << port;
    EXPECT_EQ(named, c.named);
  }
  EXPECT_EQ(starts, 5);
}

TEST_F(SerialLinkTest, TheSettingsAreStoredAndTheLinkClosesWithItsBox) {
  TMainForm& form = Show(0);
  SerialLink& link = form.serialLink;
  ASSERT_TRUE(link.PortOpen());
  // The lists' choices go to System.ini only; the open port stays.
  ASSERT_TRUE(toolkit::Operator::Choose(link.ComboBox_COMPort, 4));
  ASSERT_TRUE(toolkit::Operator::Choose(link.ComboBox_RS232Parity, 1));
  EXPECT_EQ(Stored("ComportIndex"), "4");
  EXPECT_EQ(Stored("RS232Parity"), "1");
  EXPECT_EQ(SystemIniSetting.ComportIndex, 2);
  EXPECT_TRUE(link.PortOpen());

  link.Edit_RS232RcvString.SetText("SCAN");
  link.CheckBox_EnableRS232.SetChecked(false);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Standby");
  EXPECT_EQ(link.Edit_RS232RcvString.Text(), "");
  EXPECT_EQ(Stored("EnableUART"), "0");

  // COM 5 has no host device here.
  link.CheckBox_EnableRS232.SetChecked(true);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(link.Label_RS232CurrentStatus.Caption(), "Connect Fail");
  EXPECT_EQ(link.Label_RS232CurrentStatus.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(Stored("EnableUART"), "1");
}

}  // namespace
