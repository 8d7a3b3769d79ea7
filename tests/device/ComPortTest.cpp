/*
 * Runs the serial port helpers against a pseudo-terminal, so that both the line settings and the
 * bytes sent can be read at the far end. The fixture maps COM3 to that terminal and captures the
 * debug output, which tells a failed write from a port that was null or closed, since
 * UARTSendCommand() returns 0 for all of them.
 */
#include "device/ComPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <termios.h>

#include <string>

#include "platform/DebugOutput.h"
#include "platform/SerialPort.h"
#include "tests/support/PseudoTerminal.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ComPortTest : public ::testing::Test {
 protected:
  // As a member, farEnd is constructed before this body runs, although it is declared further
  // down, so its device name is ready for the map.
  ComPortTest() {
    platform::SetSerialPortMap("COM3=" + farEnd.DeviceName());
    platform::DebugOutputCapture();
  }
  // The map is emptied while farEnd still exists, because members are destroyed only after this
  // body.
  ~ComPortTest() override {
    platform::DebugOutputOff();
    platform::SetSerialPortMap("");
  }

  test_support::PseudoTerminal farEnd;
};

TEST_F(ComPortTest, OpensWithTheLineComputerSettings) {
  for (int parity : {0, 1, 2}) {
    SCOPED_TRACE(parity);
    // The port is released at the end of each pass, so the next parity opens the same device anew.
    auto port = OpenComPort("\\\\.\\COM3", parity);
    ASSERT_NE(port, nullptr);
    const platform::SerialTimeouts timeouts{
        .ReadIntervalTimeout = 100, .ReadTotalTimeoutConstant = 500, .WriteTotalTimeoutConstant = 500};
    EXPECT_EQ(port->Timeouts(), timeouts);
    EXPECT_EQ(port->InputQueueSize(), 1024u);
    EXPECT_EQ(port->OutputQueueSize(), 1024u);
    termios line = farEnd.Settings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    // Comparing the masked bits with CS8 alone checks eight data bits, one stop bit and no
    // hardware flow control at once.
    EXPECT_EQ(line.c_cflag & (CSIZE | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    // The pseudo-terminal drops the parity-enable bit; the odd bit shows odd parity.
    EXPECT_EQ((line.c_cflag & PARODD) != 0, parity == 1);
  }
}

TEST_F(ComPortTest, AMissingPortOrARefusedSettingGivesNull) {
  // COM4 has no entry in the port map.
  EXPECT_EQ(OpenComPort("\\\\.\\COM4", 0), nullptr);
  EXPECT_EQ(OpenComPort("\\\\.\\COM3", 5), nullptr);
  EXPECT_EQ(OpenComPort("\\\\.\\COM3", -1), nullptr);
  // The refused port was closed again.
  EXPECT_NE(OpenComPort("\\\\.\\COM3", 0), nullptr);
  EXPECT_THAT(platform::TakeCapturedDebugOutput(), IsEmpty());
}

TEST_F(ComPortTest, SendsTheTextAndTracesIt) {
  auto port = OpenComPort("\\\\.\\COM3", 0);
  ASSERT_NE(port, nullptr);
  EXPECT_NE(UARTSendCommand(port.get(), "SCAN_READY"), 0);
  EXPECT_EQ(farEnd.Receive(), "SCAN_READY");  // no terminator
  // Taking the captured output also empties it, so each check here sees the trace of its own send
  // only.
  EXPECT_THAT(platform::TakeCapturedDebugOutput(), ElementsAre("[RS232]Send:SCAN_READY, Size:10"));

  // At exactly 512 characters the text is still traced in full.
  const std::string limit(512, 'a');
  EXPECT_NE(UARTSendCommand(port.get(), limit), 0);
  EXPECT_EQ(farEnd.Receive(), limit);
  EXPECT_THAT(platform::TakeCapturedDebugOutput(), ElementsAre("[RS232]Send:" + limit + ", Size:512"));

  const std::string longer(600, 'b');
  EXPECT_NE(UARTSendCommand(port.get(), longer), 0);
  EXPECT_EQ(farEnd.Receive(), longer);  // sent whole, traced as too long
  EXPECT_THAT(platform::TakeCapturedDebugOutput(),
              ElementsAre("[RS232]UARTSendCommand buffer is not enought, 600 > 512"));
}

TEST_F(ComPortTest, ANullOrClosedPortSendsNothingAndTracesNothing) {
  EXPECT_EQ(UARTSendCommand(nullptr, "SCAN_READY"), 0);
  auto port = OpenComPort("\\\\.\\COM3", 0);
  ASSERT_NE(port, nullptr);
  // Close() leaves the object in place, so the pointer passed next is not null and the closed
  // state is what stops the send.
  port->Close();
  EXPECT_EQ(UARTSendCommand(port.get(), "SCAN_READY"), 0);
  EXPECT_THAT(platform::TakeCapturedDebugOutput(), IsEmpty());
}

TEST_F(ComPortTest, AFailedWriteIsTraced) {
  auto port = OpenComPort("\\\\.\\COM3", 0);
  ASSERT_NE(port, nullptr);
  // The port stays open on this side, so the failure comes from the write itself and is traced.
  farEnd.HangUp();
  EXPECT_EQ(UARTSendCommand(port.get(), "PORT1:PASS"), 0);
  EXPECT_THAT(platform::TakeCapturedDebugOutput(), ElementsAre("[RS232]UARTSendCommand() fail"));
}

}  // namespace
