/*
 * Checks how unusable configuration values are gathered and shown: Add() collects entries under
 * one file name, Text() joins them, and Tell() shows them in a single message box, or none while
 * the report is empty.
 */
#include "config/UnusableValueReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/toolkit/ToolkitTest.h"

namespace {

using ::testing::ElementsAre;

class UnusableValueReportTest : public test_support::ToolkitTest {};

TEST_F(UnusableValueReportTest, NamesTheFileAndEveryKeyInOneMessage) {
  UnusableValueReport report(InFolder("Config\\A.ini"));
  EXPECT_TRUE(report.Empty());
  report.Tell();  // nothing to tell: no message box, which the fixture would fail

  report.Add("FWAuthenticationOffset4", "1G", "not a hexadecimal value, 0 is used");
  // An empty value leaves nothing between the equals sign and the colon of its line.
  report.Add("FWAuthenticationOffset9", "", "not a hexadecimal value, 0 is used");
  EXPECT_FALSE(report.Empty());
  const std::string text = "Values in " + InFolder("Config/A.ini") +
                           " that cannot be used:\r\n"
                           "FWAuthenticationOffset4=1G: not a hexadecimal value, 0 is used\r\n"
                           "FWAuthenticationOffset9=: not a hexadecimal value, 0 is used";
  EXPECT_EQ(report.Text(), text);
  EXPECT_THAT(OkEachMessage(1, [&] { report.Tell(); }), ElementsAre(text));
}

}  // namespace
