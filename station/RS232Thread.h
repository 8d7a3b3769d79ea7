#pragma once
// The serial link's receive thread: reads the open COM port in chunks of up to 64 bytes and
// hands each chunk, as one NUL-ended text, to the notify window as window message WM_USER+1
// (WParam the text, LParam its length, NUL bytes counted), waiting until the window has handled
// it. Once the line has gone quiet after a chunk (the port's interval time-out after its last
// byte, in whichever read it falls, or a whole read without a byte), it tells the window so; when
// the device fails or goes away, before or after that, it tells the window the link is lost and
// ends. Created suspended; runs until it is told to terminate, which the port's read time-out
// makes quick: a hand-over that waits for the window is let go, so ending the thread never waits
// for the window itself.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SerialPort.h"
#include "platform/Thread.h"
#include "toolkit/Application.h"
#include "toolkit/Form.h"

inline constexpr uint32_t kRs232ReceiveMessage = toolkit::WM_USER + 1;
inline constexpr uint32_t kRs232LineQuietMessage = toolkit::WM_USER + 3;
inline constexpr uint32_t kRs232LinkLostMessage = toolkit::WM_USER + 4;
// The longest chunk one read takes; the buffer holds it and its terminator.
inline constexpr size_t kRs232ReceiveChunk = 64;

class RS232Thread {
 public:
  // Raises std::system_error when no thread can be made.
  RS232Thread();
  // Terminates the thread and waits for it.
  ~RS232Thread();
  RS232Thread(const RS232Thread&) = delete;
  RS232Thread& operator=(const RS232Thread&) = delete;

  void SetComHandle(platform::SerialPort* port) { port_ = port; }
  void SetNotifyWindow(toolkit::Form* window) { window_ = window; }
  void Resume() { thread_->Resume(); }
  // Tells the thread to end and lets go of its hand-over that waits for the window.
  void Terminate();

 private:
  void Execute();
  // Hands the message with the text over; false once the thread is let go, or nothing can take a
  // message any more.
  bool Notify(uint32_t msg, std::string text);

  platform::SerialPort* port_ = nullptr;
  toolkit::Form* window_ = nullptr;
  std::atomic<bool> terminated_{false};
  toolkit::SendRelease release_;
  std::unique_ptr<platform::Thread> thread_;
};
