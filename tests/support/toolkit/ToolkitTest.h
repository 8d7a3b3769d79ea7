#pragma once
// The fixture of tests that open windows: one application for the test executable on Qt's
// offscreen platform, in test mode (a modal window without an answer fails the test), with
// the layouts of the build's program folder. Forms created by a test are destroyed after it.

#include "tests/support/TestEnvironment.h"

namespace test_support {

class ToolkitTest : public StationFolderTest {
 protected:
  ToolkitTest();
  ~ToolkitTest() override;
};

}  // namespace test_support
