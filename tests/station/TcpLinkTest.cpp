// The TCP link to a line server on the loopback interface: the start message, the time-out
// query and its per-port answer, messages split between reads or sharing one, texts too large
// to take, the server going away and the reconnect; the address settings.

#include "station/TcpLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/IniFile.h"
#include "tests/station/LineComputerBench.h"
#include "tests/support/LoopbackServer.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class TcpLinkTest : public test_support::LineComputerBench {
 protected:
  TcpLinkTest() {
    WriteSystemIniFlag(kSystemIniFunction, "ENABLENETCONNECT", true);
    WriteSystemIniInteger(kSystemIniTcpIp, "Port", server.Port());
  }

  TcpLink& Connect(TMainForm& form) {
    TcpLink& link = form.tcpLink;
    link.Button_ConnectTCPIP.Click();
    EXPECT_TRUE(server.Accept());
    EXPECT_TRUE(RunUntil([&] { return link.Label_CurrentTCPIPStatus.Caption() == "Connected"; }));
    return link;
  }
  // What the station answers to the server's message, while its window runs.
  std::string Ask(TcpLink& link, const std::string& message) {
    link.Edit_TCPRcvString.SetText("");
    server.Send(message);
    EXPECT_TRUE(RunUntil([&] { return !link.Edit_TCPRcvString.Text().empty(); }));
    return server.Receive(100);
  }

  test_support::LoopbackServer server;
};

TEST_F(TcpLinkTest, TheTimeOutQueryIsAnsweredForThePortsOfTheStartMessage) {
  TMainForm& form = Show(0);
  TcpLink& link = form.tcpLink;
  ASSERT_TRUE(link.GroupBox_TCPIP.Visible());
  EXPECT_EQ(link.Edit_IP1.Text(), "127");
  EXPECT_EQ(link.Edit_IP4.Text(), "1");
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.Caption(), "Standby");
  Connect(form);
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.FontColor(), toolkit::colors::Green);

  struct Exchange {
    const char* message;
    const char* answer;
    uint32_t count;
  } exchanges[] = {
      {"@START_TEST 1111+", "", 4},
      {"@TIME_OUT+", "@TEST_DONE FFFF FFFF FFFF FFFF+", 4},
      // Two messages in one read: both are acted on, in order.
      {"@START_TEST 11+@TIME_OUT+", "@TEST_DONE FFFF FFFF+", 2},
      {"@TIME_OUT+", "@TEST_DONE FFFF FFFF+", 2},
      // A message without its "+" ends where the next begins; the count is then below zero: no
      // codes.
      {"@START_TEST 1111", "", 2},
      {"@TIME_OUT+", "@TEST_DONE+", 0},
      // More than twelve port characters count as twelve.
      {"@START_TEST 11111111111111+", "", 12},
      {"@TIME_OUT+", "@TEST_DONE FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF+", 12},
      {"START_TEST 1+", "", 12},
  };
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.message);
    EXPECT_EQ(Ask(link, e.message), e.answer);
    EXPECT_EQ(link.Edit_TCPRcvString.Text(), e.message);
    EXPECT_EQ(link.TcpPortCount, e.count);
  }

  // Too much at once is dropped, and the link goes on.
  EXPECT_EQ(Ask(link, std::string(300, 'x')), "");
  EXPECT_EQ(link.Edit_TCPRcvString.Text(), "Over Buffer");
  EXPECT_EQ(Ask(link, "@START_TEST 1+"), "");
  EXPECT_EQ(Ask(link, "@TIME_OUT+"), "@TEST_DONE FFFF+");
}

// A line server that writes in real time, on the real clock: a message split between two sends
// is found once its end has come, and acted on once.
class TcpLinkRealTimeTest : public test_support::RealTimeClock, public TcpLinkTest {};

TEST_F(TcpLinkRealTimeTest, AMessageSplitBetweenTwoSendsIsFoundOnce) {
  TMainForm& form = Show(0);
  TcpLink& link = Connect(form);
  const auto sendAndWaitUntilRead = [&](const std::string& piece) {
    link.Edit_TCPRcvString.SetText("");
    server.Send(piece);
    EXPECT_TRUE(RunUntil([&] { return link.Edit_TCPRcvString.Text() == piece; })) << piece;
  };
  sendAndWaitUntilRead("@START_TE");
  sendAndWaitUntilRead("ST 11+@TIME_");
  EXPECT_EQ(link.TcpPortCount, 2u);
  EXPECT_EQ(server.Receive(100), "");
  sendAndWaitUntilRead("OUT+");
  EXPECT_EQ(server.Receive(), "@TEST_DONE FFFF FFFF+");
  EXPECT_EQ(server.Receive(200), "");
}

// A line server that asks and never reads the answers: what the station keeps of them stays
// within the socket's limit, and then the connection is dropped as a failed one, with the reason
// in the trace.
TEST_F(TcpLinkRealTimeTest, AServerThatReadsNoAnswersCannotGrowWhatWaitsToBeSent) {
  TMainForm& form = Show(0);
  TcpLink& link = Connect(form);
  EXPECT_EQ(Ask(link, "@START_TEST 111111111111+"), "");
  platform::DebugOutputCapture();

  // Each piece is as much as one read takes, and goes once the station has read the last one.
  std::string piece;
  while (piece.size() + std::strlen("@TIME_OUT+") <= kTcpReceiveLimit) piece += "@TIME_OUT+";
  size_t mostWaiting = 0;
  for (int pieces = 0; pieces < 20000 && link.ClientSocketTCPIP.Active(); ++pieces) {
    link.Edit_TCPRcvString.SetText("");
    server.Send(piece);
    ASSERT_TRUE(RunUntil([&] {
      return link.Edit_TCPRcvString.Text().ends_with("@TIME_OUT+") || !link.ClientSocketTCPIP.Active();
    }));
    mostWaiting = std::max(mostWaiting, link.ClientSocketTCPIP.SendLength());
  }
  EXPECT_LE(mostWaiting, toolkit::kClientSocketUnsentLimit);
  EXPECT_FALSE(link.ClientSocketTCPIP.Active());
  EXPECT_EQ(link.ClientSocketTCPIP.SendLength(), 0u);
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.Caption(), "Error");
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(link.Edit_TCPRcvString.Text(), "");
  const std::vector<std::string> traces = platform::TakeCapturedDebugOutput();
  EXPECT_TRUE(std::ranges::any_of(traces, [](const std::string& trace) {
    return trace.starts_with("[TCP/IP]Error:122, the server reads no answers");
  }));
  EXPECT_TRUE(server.ClientClosed());
}

TEST_F(TcpLinkTest, TheServerGoingAwayIsShownAndConnectReconnects) {
  TMainForm& form = Show(0);
  TcpLink& link = Connect(form);
  server.DropClient();
  ASSERT_TRUE(RunUntil([&] { return link.Label_CurrentTCPIPStatus.Caption() == "Disconnect"; }));
  EXPECT_FALSE(link.ClientSocketTCPIP.Active());

  Connect(form);
  EXPECT_EQ(Ask(link, "@START_TEST 11+"), "");
  EXPECT_EQ(Ask(link, "@TIME_OUT+"), "@TEST_DONE FFFF FFFF+");
  // Connect again toggles the connection off.
  link.Button_ConnectTCPIP.Click();
  EXPECT_FALSE(link.ClientSocketTCPIP.Active());
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.Caption(), "Disconnect");
  EXPECT_EQ(link.Edit_TCPRcvString.Text(), "");

  // No server at all: an error in red, and the socket stays closed.
  link.Edit_TCPRcvString.SetText("@TIME_OUT+");
  server.Stop();
  link.Button_ConnectTCPIP.Click();
  ASSERT_TRUE(RunUntil([&] { return link.Label_CurrentTCPIPStatus.Caption() == "Error"; }));
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.FontColor(), toolkit::colors::Red);
  EXPECT_FALSE(link.ClientSocketTCPIP.Active());
  EXPECT_EQ(link.Edit_TCPRcvString.Text(), "");
}

TEST_F(TcpLinkTest, TheAddressEditsTakeDigitsAndStoreTheirNumbers) {
  TMainForm& form = Show(0);
  TcpLink& link = form.tcpLink;
  link.Edit_IP1.SetText("");
  ASSERT_TRUE(Operator::Type(link.Edit_IP1, "a3x0-0"));
  EXPECT_EQ(link.Edit_IP1.Text(), "300");
  EXPECT_EQ(SystemIniSetting.IPHigh, 300);
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadInteger("TCP/IP", "IPHigh", -1), 300);
  // An empty edit, or a text that is no number a setting holds, leaves the setting as it was.
  for (const char* text : {"", "12a", "-1", "99999999999"}) {
    link.Edit_IP2.SetText(text);
    EXPECT_EQ(SystemIniSetting.IPMid1, 0) << text;
  }
  // The host then holds 300, which no socket takes.
  link.Button_ConnectTCPIP.Click();
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.Caption(), "Error");
  EXPECT_FALSE(server.Accept(50));

  // A port beyond what a socket can name is refused the same way.
  link.Edit_TCPIPPort.SetText("99999");
  link.Edit_IP1.SetText("127");
  link.Button_ConnectTCPIP.Click();
  EXPECT_EQ(link.Label_CurrentTCPIPStatus.Caption(), "Error");
}

// The close path closes an open connection: the server sees its end.
TEST_F(TcpLinkTest, ClosingTheWindowClosesTheConnection) {
  TMainForm& form = Show(0);
  TcpLink& link = Connect(form);
  form.Close();
  EXPECT_FALSE(link.ClientSocketTCPIP.Active());
  EXPECT_TRUE(server.ClientClosed());
}

}  // namespace
