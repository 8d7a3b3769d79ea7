/*
 * Drives SerialPort against a pseudo-terminal: the port opens one end through the COM name map,
 * and farEnd plays the device at the other, sending, receiving, reading the line settings or
 * hanging up. The tests cover the name map, exclusive use, line settings and above all the rules
 * that decide when a read or write ends. A transfer that runs out of time still succeeds and
 * reports its byte count; failure is kept for a lost device or a closed port, with the reason in
 * GetLastError.
 */
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Thread.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestEnvironment.h"

namespace {

using platform::SerialLineSettings;
using platform::SerialPort;
using platform::SerialTimeouts;

// The port map is shared by the whole program, so the fixture sets it for each test and clears it
// afterwards.
class SerialPortTest : public ::testing::Test {
 protected:
  // farEnd is a member and so is ready before this body runs, which is why its device name can go
  // into the map. The blanks around the second entry are deliberate input: COM7 must resolve all
  // the same.
  SerialPortTest() { platform::SetSerialPortMap("COM3=/nonexistent/tty; COM7 = " + farEnd.DeviceName()); }
  ~SerialPortTest() override { platform::SetSerialPortMap(""); }

  // Gives null when the port cannot be opened and leaves the reason in GetLastError for the test
  // to check.
  std::unique_ptr<SerialPort> OpenPort(const SerialTimeouts& timeouts = {}) {
    auto port = SerialPort::Open("\\\\.\\COM7");
    if (port) port->SetTimeouts(timeouts);
    return port;
  }

  // The result only points into the text, which must outlive it. A literal passed here loses its
  // terminator, so "SCAN" gives four bytes.
  static std::span<const uint8_t> Bytes(std::string_view text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  test_support::PseudoTerminal farEnd;
};

TEST_F(SerialPortTest, ComNamesMapToTheirHostDevice) {
  for (const char* name : {"\\\\.\\COM7", "COM7", "com7", "//./COM7"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::SerialPortHostDevice(name), farEnd.DeviceName());
  }
  // In turn: a number without a mapping, a leading zero, no number, trailing text, another device
  // kind and a host path. None may fall back to COM7 or be passed through as a device.
  for (const char* name : {"\\\\.\\COM8", "\\\\.\\COM07", "\\\\.\\COM", "COM7x", "\\\\.\\LPT7", "/dev/ttyS0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::SerialPortHostDevice(name), "");
  }
}

TEST_F(SerialPortTest, APortThatCannotBeOpenedGivesNullAndTheReason) {
  test_support::TemporaryFolder folder;
  // Setting the map replaces it as a whole, so COM7 is gone as well during this test.
  platform::SetSerialPortMap("COM3=/nonexistent/tty;COM4=" + folder.Path() + ";COM5=/dev/null");
  struct Case {
    const char* name;
    uint32_t error;
  } cases[] = {
      {"\\\\.\\COM3", platform::ERROR_FILE_NOT_FOUND},   // the mapped device is missing
      {"\\\\.\\COM9", platform::ERROR_FILE_NOT_FOUND},   // no mapping
      {"\\\\.\\COM4", platform::ERROR_ACCESS_DENIED},    // a folder
      {"\\\\.\\COM5", platform::ERROR_INVALID_FUNCTION},  // not a serial device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first, so that an error left by the case before cannot pass for this one.
    platform::SetLastError(0);
    EXPECT_EQ(SerialPort::Open(c.name), nullptr);
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
}

TEST_F(SerialPortTest, OnlyOneUserAtATime) {
  auto first = OpenPort();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->HostDevice(), farEnd.DeviceName());
  EXPECT_EQ(OpenPort(), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
  // Close frees the device at once, though the object itself lives on to the end of the test.
  first->Close();
  EXPECT_FALSE(first->IsOpen());
  EXPECT_NE(OpenPort(), nullptr);
}

TEST_F(SerialPortTest, LineSettingsReachTheDevice) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  // A pseudo-terminal keeps no parity-enable bit and always 8 data bits; the odd and stick
  // bits of the parity still show what the port asked for.
  struct Case {
    uint8_t parity;
    tcflag_t parityFlags;
  } cases[] = {
      {platform::NOPARITY, 0},
      {platform::ODDPARITY, PARODD},
      {platform::EVENPARITY, 0},
      {platform::MARKPARITY, PARODD | CMSPAR},
      {platform::SPACEPARITY, CMSPAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.parity});
    SerialLineSettings settings;
    settings.BaudRate = 9600;
    settings.Parity = c.parity;
    ASSERT_TRUE(port->SetLineSettings(settings));
    // Read at the far end, so this is what the terminal was really given and not what the port
    // remembers.
    termios line = farEnd.Settings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(line.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);  // no flow control, bytes unchanged
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
  }
  // The loop ended with 9600 baud and space parity, and that equals a default-made
  // SerialLineSettings.
  EXPECT_EQ(port->LineSettings(), SerialLineSettings{});

  SerialLineSettings other;
  other.BaudRate = 115200;
  other.StopBits = platform::TWOSTOPBITS;
  other.RtsCtsFlowControl = true;
  other.XonXoffFlowControl = true;
  ASSERT_TRUE(port->SetLineSettings(other));
  EXPECT_EQ(port->LineSettings(), other);
  termios line = farEnd.Settings();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(SerialPortTest, RefusedLineSettingsLeaveTheLineAsItWas) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetLineSettings({}));
  const auto before = port->LineSettings();
  // Each entry spoils one field of otherwise default settings, so a refusal can only be due to
  // that field.
  SerialLineSettings refused[4];
  refused[0].BaudRate = 12345;
  refused[1].ByteSize = 9;
  refused[2].Parity = 5;
  refused[3].StopBits = 1;  // one and a half stop bits
  for (const SerialLineSettings& settings : refused) {
    platform::SetLastError(0);
    EXPECT_FALSE(port->SetLineSettings(settings));
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(port->LineSettings(), before);
  }
}

TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
  auto port = OpenPort({.ReadTotalTimeoutConstant = 500});
  ASSERT_NE(port, nullptr);
  // The length is given because the text holds a zero byte. The others are bytes a terminal likes
  // to change or swallow: CR and LF, and 0x11 and 0x13, which software flow control takes as start
  // and stop.
  const std::string bytes("SCAN\r\n\0\xFF\x11\x13\n", 11);
  size_t written = 0;
  ASSERT_TRUE(port->Write(Bytes(bytes), written));
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(farEnd.Receive(), bytes);

  farEnd.Send(bytes);
  // The buffer is exactly as long as the message, so the read can end when it is full and need not
  // wait out its 500 ms.
  std::vector<uint8_t> buffer(bytes.size());
  size_t read = 0;
  ASSERT_TRUE(port->Read(buffer, read));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(read)), bytes);
}

TEST_F(SerialPortTest, AReadEndsAtItsTotalTimeOutWithWhatHasArrived) {
  auto port = OpenPort({.ReadTotalTimeoutConstant = 500});
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> buffer(16);
  // Starts at a wrong value to show that a read without bytes sets the count to 0. Running out of
  // time is still a success.
  size_t read = 99;
  uint32_t start = platform::GetTickCount();
  ASSERT_TRUE(port->Read(buffer, read));
  EXPECT_EQ(read, 0u);
  // The difference of two unsigned tick counts stays right even when the counter wraps between
  // them.
  EXPECT_GE(platform::GetTickCount() - start, 500u);

  farEnd.Send("abc");
  start = platform::GetTickCount();
  ASSERT_TRUE(port->Read(buffer, read));
  EXPECT_EQ(read, 3u);
  EXPECT_GE(platform::GetTickCount() - start, 500u);  // waits for the rest of the buffer
}

TEST_F(SerialPortTest, ReadTimeOutForms) {
  std::vector<uint8_t> buffer(16);
  size_t read = 0;
  {
    // Interval at the maximum, no totals: at once, with what is there.
    auto port = OpenPort({.ReadIntervalTimeout = platform::kSerialTimeoutMax});
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Read(buffer, read));
    EXPECT_EQ(read, 0u);
    farEnd.Send("xy");
    ASSERT_TRUE(port->Read(buffer, read));
    EXPECT_EQ(read, 2u);
  }
  {
    // Return as soon as any byte is there.
    auto port = OpenPort({.ReadIntervalTimeout = platform::kSerialTimeoutMax,
                          .ReadTotalTimeoutMultiplier = platform::kSerialTimeoutMax,
                          .ReadTotalTimeoutConstant = 60000});
    ASSERT_NE(port, nullptr);
    // The thread does not run until Resume, so the start time is taken before the sender's 20 ms
    // begin.
    platform::Thread sender([this] {
      platform::Sleep(20);
      farEnd.Send("SCAN", false);
    });
    uint32_t start = platform::GetTickCount();
    sender.Resume();
    EXPECT_TRUE(port->Read(buffer, read));
    uint32_t elapsed = platform::GetTickCount() - start;
    // The sender uses farEnd, so it must have finished before the test goes on with it.
    sender.WaitFor(platform::INFINITE);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(read)), "SCAN");
    EXPECT_LT(elapsed, 60000u);
  }
  {
    // An interval limit ends a read with no total limit once the bytes stop.
    auto port = OpenPort({.ReadIntervalTimeout = 50});
    ASSERT_NE(port, nullptr);
    farEnd.Send("ab");
    ASSERT_TRUE(port->Read(buffer, read));
    // With no total limit, the 50 ms of silence after "ab" is all that can end this read, as the
    // buffer has room for 16.
    EXPECT_EQ(read, 2u);
  }
}

// A reader that frames messages by the line's quiet gaps learns why each read ended.
TEST_F(SerialPortTest, AReadTellsWhyItEnded) {
  using platform::SerialReadEnd;
  // The outcome follows from the limits and the bytes: four bytes into a buffer of four end it as
  // full, two into sixteen as a quiet gap if an interval is set, or at the total time-out if not.
  // With no byte at all the interval never starts, so the total time-out ends it.
  struct Case {
    const char* what;
    SerialTimeouts timeouts;
    const char* sent;
    size_t bufferSize;
    SerialReadEnd end;
  } cases[] = {
      {"the buffer filled", {.ReadIntervalTimeout = 50, .ReadTotalTimeoutConstant = 500}, "abcd", 4,
       SerialReadEnd::BufferFull},
      // Without a total limit, however long the bytes took to come.
      {"the line went quiet after a byte", {.ReadIntervalTimeout = 50}, "ab", 16, SerialReadEnd::QuietGap},
      {"nothing came", {.ReadIntervalTimeout = 50, .ReadTotalTimeoutConstant = 500}, "", 16,
       SerialReadEnd::TotalTimeout},
      {"no interval limit", {.ReadTotalTimeoutConstant = 500}, "ab", 16, SerialReadEnd::TotalTimeout},
      {"what was there", {.ReadIntervalTimeout = platform::kSerialTimeoutMax}, "ab", 16, SerialReadEnd::WhatArrived},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto port = OpenPort(c.timeouts);
    ASSERT_NE(port, nullptr);
    if (*c.sent) farEnd.Send(c.sent);
    std::vector<uint8_t> buffer(c.bufferSize);
    size_t read = 0;
    platform::SerialReadEnd end{};
    ASSERT_TRUE(port->Read(buffer, read, &end));
    EXPECT_EQ(read, std::string_view(c.sent).size());
    EXPECT_EQ(end, c.end);
  }
}

// A gap that begins after the last byte of a read that ended otherwise (its buffer filled, or its
// total time-out came before the interval) ends the next read once it has lasted the interval,
// without a byte and well before that read's own time-out; the read after that waits its whole
// time-out again. On the real clock: the stepped one may pass a read's whole time-out while the
// read looks at the device.
TEST_F(SerialPortTest, TheIntervalRunsOnIntoTheNextRead) {
  using platform::SerialReadEnd;
  test_support::RealTimeClock realTime;
  // These limits serve every second and third read; only the first read differs between the cases.
  const SerialTimeouts lineComputer{.ReadIntervalTimeout = 100, .ReadTotalTimeoutConstant = 500};
  struct Case {
    const char* what;
    SerialTimeouts firstTimeouts;
    size_t firstBufferSize;
    SerialReadEnd firstEnd;
  } cases[] = {
      {"the buffer filled with the last byte", lineComputer, 2, SerialReadEnd::BufferFull},
      {"the total time-out came first",
       {.ReadIntervalTimeout = 100, .ReadTotalTimeoutConstant = 50},
       16,
       SerialReadEnd::TotalTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto port = OpenPort(c.firstTimeouts);
    ASSERT_NE(port, nullptr);
    farEnd.Send("ab");
    std::vector<uint8_t> buffer(c.firstBufferSize);
    size_t read = 0;
    SerialReadEnd end{};
    const uint64_t lastByte = platform::GetTickCount64();
    ASSERT_TRUE(port->Read(buffer, read, &end));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(end, c.firstEnd);

    // New time-outs must not restart the interval already running. In the second case the first
    // read stops after 50 ms, so about 50 of the 100 ms are left.
    ASSERT_TRUE(port->SetTimeouts(lineComputer));
    buffer.resize(16);
    ASSERT_TRUE(port->Read(buffer, read, &end));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(end, SerialReadEnd::QuietGap);
    // The gap should end near 100 ms after the last byte. A read that ignored it would take its
    // own 500 ms, so 400 tells the two apart and leaves room for a slow machine.
    EXPECT_LT(platform::GetTickCount64() - lastByte, 400u);

    // A gap is reported once. With no new byte to start another, this read has only its total
    // limit and waits the full 500 ms.
    const uint64_t start = platform::GetTickCount64();
    ASSERT_TRUE(port->Read(buffer, read, &end));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(end, SerialReadEnd::TotalTimeout);
    EXPECT_GE(platform::GetTickCount64() - start, 500u);
  }
}

// The far end hangs up after bytes that the read took and before the line went quiet: the read
// hands them on, but tells that the device went away after them, not that the line went quiet.
TEST_F(SerialPortTest, ADeviceGoneAfterBytesEndsTheReadWithoutAQuietGap) {
  // The minute-long interval keeps a quiet gap from ending the read before the far end hangs up.
  auto port = OpenPort({.ReadIntervalTimeout = 60000});
  ASSERT_NE(port, nullptr);
  farEnd.Send("ab");
  std::thread farEndGoes([this] {
    // Hanging up waits until the port has taken both bytes, so that they cannot be lost with the
    // device.
    farEnd.WaitUntilTaken();
    farEnd.HangUp();
  });
  std::vector<uint8_t> buffer(16);
  size_t read = 0;
  platform::SerialReadEnd end{};
  const bool succeeded = port->Read(buffer, read, &end);
  // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
  // std::thread that is still joinable ends the program.
  farEndGoes.join();
  ASSERT_TRUE(succeeded);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(end, platform::SerialReadEnd::DeviceGone);
  // The bytes were handed over by the read before, so now there is nothing but the error to
  // report.
  EXPECT_FALSE(port->Read(buffer, read, &end));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(SerialPortTest, AWriteEndsAtItsTimeOutWhenTheFarEndDoesNotRead) {
  auto port = OpenPort({.WriteTotalTimeoutConstant = 500});
  ASSERT_NE(port, nullptr);
  // One mebibyte is far more than the terminal holds while nobody reads, so the write gets part of
  // it through and then waits for its time-out. It succeeds, and only the count shows what is
  // missing.
  const std::string bytes(1 << 20, 'x');
  size_t written = 0;
  uint32_t start = platform::GetTickCount();
  ASSERT_TRUE(port->Write(Bytes(bytes), written));
  EXPECT_LT(written, bytes.size());
  EXPECT_GT(written, 0u);
  EXPECT_GE(platform::GetTickCount() - start, 500u);
}

TEST_F(SerialPortTest, TransfersFailWhenTheFarEndIsGoneOrThePortClosed) {
  auto port = OpenPort({.ReadTotalTimeoutConstant = 500, .WriteTotalTimeoutConstant = 500});
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> buffer(4);
  size_t count = 0;
  farEnd.HangUp();
  EXPECT_FALSE(port->Read(buffer, count));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(port->Write(Bytes("SCAN"), count));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_DEVICE_NOT_CONNECTED);

  port->Close();
  // Once closed, the object may still be called, but the error turns from a lost device to an
  // invalid handle.
  EXPECT_FALSE(port->Read(buffer, count));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(port->Write(Bytes("SCAN"), count));
  EXPECT_FALSE(port->SetTimeouts({}));
}

TEST_F(SerialPortTest, KeepsTimeOutsAndQueueSizes) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  // Five different numbers, so two limits that were swapped or dropped would show up in the
  // comparison.
  const SerialTimeouts timeouts{1, 2, 3, 4, 5};
  ASSERT_TRUE(port->SetTimeouts(timeouts));
  EXPECT_EQ(port->Timeouts(), timeouts);
  ASSERT_TRUE(port->SetQueueSizes(1024, 2048));
  EXPECT_EQ(port->InputQueueSize(), 1024u);
  EXPECT_EQ(port->OutputQueueSize(), 2048u);
}

}  // namespace
