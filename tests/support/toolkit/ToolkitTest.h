#pragma once
// The fixture of tests that open windows: one application for the test executable on Qt's
// offscreen platform, in test mode (a modal window without an answer fails the test), with
// the layouts of the build's program folder. Forms created by a test are destroyed after it.

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace test_support {

// The application in test mode with the build's layouts, for a fixture of another kind (a bench
// test) that opens windows too: the forms created while it lives are destroyed at its end.
class ToolkitSession {
 public:
  ToolkitSession();
  ~ToolkitSession();
  ToolkitSession(const ToolkitSession&) = delete;
  ToolkitSession& operator=(const ToolkitSession&) = delete;
};

// The application as a batch run without a display has it while this lives: outside the test
// mode, so that nobody answers its windows.
class UnattendedApplication {
 public:
  UnattendedApplication();
  ~UnattendedApplication();
  UnattendedApplication(const UnattendedApplication&) = delete;
  UnattendedApplication& operator=(const UnattendedApplication&) = delete;
};

class ToolkitTest : public StationFolderTest {
 protected:
  // Runs the action, pressing "OK" on each of the `expected` message boxes it shows, and gives
  // their texts. A box beyond them, or one that never came, fails the test.
  std::vector<std::string> OkEachMessage(size_t expected, const std::function<void()>& action);

 private:
  ToolkitSession session_;
};

}  // namespace test_support
