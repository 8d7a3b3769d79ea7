/*
 * Ties message handling and timed waits to one designated main thread. ProcessPendingMessages and
 * WaitForMessages compare the calling thread with mainThread first; the wait itself, its wake-up
 * and the alarms are all left to the clock scheduler.
 */
#include "platform/MessagePump.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/ClockScheduler.h"

namespace platform {

namespace {

// Static initialisation runs on the thread that starts the program.
std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

std::mutex handlerMutex;
std::function<void()> pendingMessageHandler;

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == mainThread.load(); }

void SetMainThreadToCurrent() { mainThread.store(std::this_thread::get_id()); }

void SetPendingMessageHandler(std::function<void()> handler) {
  std::lock_guard lock(handlerMutex);
  pendingMessageHandler = std::move(handler);
}

void ProcessPendingMessages() {
  if (!IsMainThread()) return;
  std::function<void()> handler;
  {
    // The handler is copied under the lock and called after its release, so it may install another
    // handler or process messages again without deadlocking on handlerMutex.
    std::lock_guard lock(handlerMutex);
    handler = pendingMessageHandler;
  }
  if (handler) handler();
}

void WaitForMessages(uint32_t milliseconds) {
  if (!IsMainThread()) {
    Sleep(milliseconds);
    return;
  }
  clock_detail::WaitSpec spec;
  spec.deadline = clock_detail::DeadlineAfter(milliseconds);
  spec.realSlice = std::chrono::milliseconds(1);
  spec.messages = true;
  clock_detail::Wait(spec);
}

void WakeMainThread() { clock_detail::WakeMessageWait(); }

// The alarm stays registered from construction to destruction; Set and Clear only move it.
MessageAlarm::MessageAlarm() : id_(clock_detail::AddAlarm(clock_detail::kNever)) {}

MessageAlarm::~MessageAlarm() { clock_detail::RemoveAlarm(id_); }

void MessageAlarm::Set(uint64_t tick) {
  // Tick 5 becomes 5000000. Ticks above INT64_MAX / 1000000 = 9223372036854 are clamped, as the
  // product would overflow int64_t.
  clock_detail::MoveAlarm(id_, static_cast<int64_t>(std::min<uint64_t>(tick, INT64_MAX / 1000000)) * 1000000);
}

void MessageAlarm::Clear() { clock_detail::MoveAlarm(id_, clock_detail::kNever); }

}  // namespace platform
