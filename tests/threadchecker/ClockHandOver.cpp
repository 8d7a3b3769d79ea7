// A value handed from one station thread to another, ordered only by pauses on the station
// clock ("running": the real-time clock, "stepped": the tests' clock), or by waiting for the
// writer's end ("joined"). Built with the thread checker, the first two are reported as a data
// race: the clock itself must not order the threads that use it. Prints the value read.

#include <atomic>
#include <cstdio>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Thread.h"

namespace {

// Only the order of the two threads keeps its write and its read apart.
int handedOver = 0;
// Relaxed, so it orders nothing for the checker: it only makes sure that the read comes after
// the write however the threads are scheduled.
std::atomic<bool> written{false};

[[gnu::noinline]] void WriteHandOver() { handedOver = 42; }
[[gnu::noinline]] int ReadHandOver() { return handedOver; }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "stepped") {
    platform::SetClockSpeed(1000.0);
    platform::SetClockMode(platform::ClockMode::Stepped);
  } else if (mode != "running" && mode != "joined") {
    std::fprintf(stderr, "usage: %s running|stepped|joined\n", argc > 0 ? argv[0] : "clock_hand_over");
    return 2;
  }
  platform::Thread writer([] {
    WriteHandOver();
    written.store(true, std::memory_order_relaxed);
    platform::Sleep(20);
  });
  int seen = 0;
  platform::Thread reader([&] {
    if (mode == "joined") {
      writer.WaitFor(platform::INFINITE);
    } else {
      do {
        platform::Sleep(5);
      } while (!written.load(std::memory_order_relaxed));
    }
    seen = ReadHandOver();
  });
  writer.Resume();
  reader.Resume();
  reader.WaitFor(platform::INFINITE);
  writer.WaitFor(platform::INFINITE);
  std::printf("%d\n", seen);
  return 0;
}
