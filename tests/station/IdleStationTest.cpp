// An idle station on the stepped clock of the tests: its window shown after the first show, no
// run, nothing but its window timers to wait for. It sleeps: over 5 s of real time its message
// loop uses under 5 % of a core, and its local time moves no faster than the clock's speed.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>

#include "platform/Clock.h"
#include "station/TMainForm.h"
#include "tests/support/CommandLineRunTest.h"
#include "toolkit/Application.h"

// After the bench's headers: Qt's keyword macros would change their names.
#include <QCoreApplication>
#include <QTimer>

namespace {

using Seconds = std::chrono::duration<double>;

Seconds ProcessCpuTime() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return Seconds(time.tv_sec + time.tv_usec / 1e6); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The station's local time is its clock's time from a fixed moment on.
Seconds StationTime() { return std::chrono::milliseconds(platform::GetTickCount64()); }

class IdleStationTest : public test_support::CommandLineRunTest {};

TEST_F(IdleStationTest, AnIdleSteppedStationSleepsAndItsTimeKeepsTheClocksSpeed) {
  UseBench(test_support::RunDrives(2));
  CreateForms();
  ShowMainForm();
  ASSERT_TRUE(test_support::RunMessagesUntil([] { return FirstShowDone != 0; }));

  // The message loop of the program, for 5 s of real time.
  toolkit::Application& application = toolkit::Application::Instance();
  const auto realStart = std::chrono::steady_clock::now();
  const Seconds cpuStart = ProcessCpuTime();
  const Seconds localStart = StationTime();
  QTimer::singleShot(std::chrono::seconds(5), Qt::PreciseTimer, QCoreApplication::instance(),
                     [&application] { application.Terminate(); });
  application.Run();
  const Seconds real = std::chrono::steady_clock::now() - realStart;
  const Seconds cpu = ProcessCpuTime() - cpuStart;
  const Seconds local = StationTime() - localStart;

  EXPECT_LT(cpu / real, 0.05) << cpu.count() << " s of CPU in " << real.count() << " s";
  EXPECT_LE(local, real * platform::ClockSpeed()) << local.count() << " s of local time in " << real.count() << " s";
}

}  // namespace
