#include "platform/MessagePump.h"

#include <atomic>
#include <mutex>
#include <thread>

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
    std::lock_guard lock(handlerMutex);
    handler = pendingMessageHandler;
  }
  if (handler) handler();
}

}  // namespace platform
