#pragma once
// The main thread and the hook through which a wait on it keeps the windows alive: the window
// toolkit installs a handler of pending messages; ProcessPendingMessages runs it on the main
// thread and does nothing on any other thread. The main thread's waits for messages are waits
// on the station clock that end early when a message is posted to it or a window timer is due.

#include <cstdint>
#include <functional>

namespace platform {

// The main thread is the thread that started the program, unless the toolkit names another.
bool IsMainThread();
void SetMainThreadToCurrent();

void SetPendingMessageHandler(std::function<void()> handler);
void ProcessPendingMessages();

// On the main thread: waits until `milliseconds` of station time have passed (INFINITE: no
// limit), a message alarm is due, WakeMainThread is called or a real millisecond has passed,
// whichever comes first; the caller then handles its messages. Elsewhere it sleeps.
void WaitForMessages(uint32_t milliseconds);
// Ends the main thread's message wait, or its next one: a message has been posted to it.
void WakeMainThread();

// A moment of station time at which the main thread's message waits end: a window timer's next
// tick. Main thread only.
class MessageAlarm {
 public:
  MessageAlarm();
  ~MessageAlarm();
  MessageAlarm(const MessageAlarm&) = delete;
  MessageAlarm& operator=(const MessageAlarm&) = delete;
  // At the tick count `tick`; Clear: none.
  void Set(uint64_t tick);
  void Clear();

 private:
  uint64_t id_;
};

}  // namespace platform
