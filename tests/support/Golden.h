#pragma once
// Golden files: a whole output (a scanned device list, a log, a generated script) compared
// with an expected text kept beside the test. A mismatch shows the difference line by line
// ("-" expected, "+" actual). With STATION_UPDATE_GOLDEN=1 in the environment the file is
// written from the output instead, for a change that is meant.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test_support {

// The folder of the test sources (tests/), with a trailing "/".
std::string TestSourceFolder();
// A file below the test sources, whole; a test failure when it cannot be read.
std::string ReadSourceFile(const std::string& relativePath);

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& relativePath);

// Shapes of text for outputs that carry dates and times: '#' stands for one digit, any other
// character for itself.
inline constexpr const char* kDateAndTimeShape = "####/##/## ##:##:##";
bool HasShape(std::string_view text, std::string_view shape);
// The text with every piece of the shape replaced by the mask (as long as the shape).
std::string ReplaceShaped(std::string_view text, std::string_view shape, std::string_view mask);

}  // namespace test_support
