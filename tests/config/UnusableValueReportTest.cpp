#include "config/UnusableValueReport.h"

#include <gtest/gtest.h>

#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

class UnusableValueReportTest : public test_support::StationFolderTest {
 protected:
  UnusableValueReportTest() { platform::DebugOutputCapture(); }
  ~UnusableValueReportTest() override { platform::DebugOutputOff(); }
};

TEST_F(UnusableValueReportTest, NamesTheFileAndEveryKeyInOneMessage) {
  UnusableValueReport report(InFolder("Config\\A.ini"));
  EXPECT_TRUE(report.Empty());
  report.Tell();
  EXPECT_TRUE(platform::TakeCapturedDebugOutput().empty());

  report.Add("FWAuthenticationOffset4", "1G", "not a hexadecimal value, 0 is used");
  report.Add("FWAuthenticationOffset9", "", "not a hexadecimal value, 0 is used");
  EXPECT_FALSE(report.Empty());
  EXPECT_EQ(report.Text(), "Values in " + InFolder("Config/A.ini") +
                               " that cannot be used:\r\n"
                               "FWAuthenticationOffset4=1G: not a hexadecimal value, 0 is used\r\n"
                               "FWAuthenticationOffset9=: not a hexadecimal value, 0 is used");
  report.Tell();
  EXPECT_EQ(platform::TakeCapturedDebugOutput().size(), 1u);
}

}  // namespace
