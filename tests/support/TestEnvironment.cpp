/*
 * Gives tests control of the station clock, threads and folders, and puts the shared state back
 * afterwards. The clock and the program and system folders are global to the process, so the
 * classes here change them in constructors and restore them in destructors. StationFolderTest
 * builds on TemporaryFolder, whose path it installs for the length of one test.
 */
#include "tests/support/TestEnvironment.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Paths.h"
#include "platform/Thread.h"

namespace test_support {

namespace fs = std::filesystem;

void ResetTestClock() {
  platform::ResetClock();
  platform::SetClockSpeed(kFastClockSpeed);
  platform::SetClockMode(platform::ClockMode::Stepped);
}

// The reset alone leaves the clock running at real speed; the fast speed and stepping return with
// the destructor.
RealTimeClock::RealTimeClock() { platform::ResetClock(); }

RealTimeClock::~RealTimeClock() { ResetTestClock(); }

bool RunMessagesUntil(const std::function<bool()>& condition, uint32_t stationLimitMs) {
  const uint64_t end = platform::GetTickCount64() + stationLimitMs;
  // The condition is tested before the limit, so one that already holds succeeds without a message
  // being run, and one that comes true in the last pass still counts.
  while (!condition()) {
    if (platform::GetTickCount64() > end) return false;
    platform::ProcessPendingMessages();
    platform::WaitForMessages(1);
  }
  return true;
}

void RunOnStationThreads(int count, const std::function<void(int)>& call) {
  std::vector<std::unique_ptr<platform::Thread>> threads;
  for (int index = 0; index < count; ++index) {
    // The index is captured by value because the loop changes it. The call may be captured by
    // reference, since this function does not return before the threads have ended.
    threads.push_back(std::make_unique<platform::Thread>([&call, index] { call(index); }));
  }
  // Resuming and waiting are separate loops; in a single loop each thread would finish before the
  // next began.
  for (auto& thread : threads) thread->Resume();
  for (auto& thread : threads) thread->WaitFor(platform::INFINITE);
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "station-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern + "/";
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code error;
  // Read-only files and folders left by a test are removed too.
  for (auto it = fs::recursive_directory_iterator(path_, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Rights are added before the iterator moves on, so a closed folder can be entered next and
    // its contents removed below. The error codes keep the destructor from throwing.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

StationFolderTest::StationFolderTest() {
  platform::SetProgramFolder(folder_.Path());
  platform::SetSystemFolder(folder_.Path());
}

StationFolderTest::~StationFolderTest() {
  // The folder_ member is destroyed after this body, so the paths are reset before the folder
  // disappears.
  platform::SetProgramFolder("");
  platform::SetSystemFolder("");
}

void StationFolderTest::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path path = fs::path(folder_.Path()) / relative;
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the content can be read once this
  // returns.
  std::ofstream(path, std::ios::binary) << content;
}

std::string StationFolderTest::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(folder_.Path()) / relative, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string, the same as an empty file.
  content << in.rdbuf();
  return content.str();
}

}  // namespace test_support
