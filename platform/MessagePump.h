#pragma once
// The main thread and the hook through which a wait on it keeps the windows alive: the window
// toolkit installs a handler of pending messages; ProcessPendingMessages runs it on the main
// thread and does nothing on any other thread.

#include <functional>

namespace platform {

// The main thread is the thread that started the program, unless the toolkit names another.
bool IsMainThread();
void SetMainThreadToCurrent();

void SetPendingMessageHandler(std::function<void()> handler);
void ProcessPendingMessages();

}  // namespace platform
