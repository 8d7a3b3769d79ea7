#pragma once
// Shared fixtures of the tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace test_support {

// How much faster than real time the station clock runs in the tests that run it rather than
// step it.
inline constexpr double kFastClockSpeed = 1000.0;

// Puts the station clock back on the host's time after a test set the date, stepped again.
void ResetTestClock();

// While it lives the station clock runs at real speed, as production runs it: the clock of a
// test of a link against a peer that writes in real time. The stepped test clock afterwards.
class RealTimeClock {
 public:
  RealTimeClock();
  ~RealTimeClock();
  RealTimeClock(const RealTimeClock&) = delete;
  RealTimeClock& operator=(const RealTimeClock&) = delete;
};

// Lets the main thread's pending messages run and the station clock move on until the condition
// holds; false when it did not within `stationLimitMs` of station time.
bool RunMessagesUntil(const std::function<bool()>& condition, uint32_t stationLimitMs = 60000);

// Runs the call on `count` threads that take part in the station clock, started together and
// given their index, and waits for all of them.
void RunOnStationThreads(int count, const std::function<void(int index)>& call);

// A fresh, empty folder below the system's temporary folder, removed again at the end of the
// test; the path ends in "/".
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

// A test whose program folder (and system folder) is a fresh temporary folder.
class StationFolderTest : public ::testing::Test {
 protected:
  StationFolderTest();
  ~StationFolderTest() override;

  const std::string& Folder() const { return folder_.Path(); }
  std::string InFolder(const std::string& relative) const { return folder_ / relative; }

  // Writes a file below the folder (creating its folders), bytes as given.
  void WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  TemporaryFolder folder_;
};

}  // namespace test_support
