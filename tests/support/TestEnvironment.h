#pragma once
// Shared fixtures of the tests.

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// How much faster than real time the station clock runs in tests.
inline constexpr double kFastClockSpeed = 1000.0;

// Puts the station clock back on the host's time after a test set the date, still running at
// the tests' speed.
void ResetTestClock();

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
