/*
 * Compares a test's whole output with a stored text and explains a mismatch line by line.
 * MatchesGolden either writes the file or reads it and compares whole strings; only a mismatch
 * goes on to Difference, which splits both texts with Lines. ReplaceShaped uses HasShape to mask
 * changing pieces such as times, so it has to run on an output before that output is compared.
 */
#include "tests/support/Golden.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace test_support {

namespace {

constexpr size_t kContextLines = 2;

// An empty text gives no lines, and a final newline adds no empty line after it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The line difference of two texts, with a few lines of context around each change.
std::string Difference(const std::string& expected, const std::string& actual) {
  std::vector<std::string> a = Lines(expected), b = Lines(actual);
  // Longest common subsequence, from the end.
  std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
  // The extra row and column stay 0 for an exhausted side, so i + 1 and j + 1 are in range.
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<std::string> edit;  // each line with its mark
  size_t i = 0, j = 0;
  // On a tie the expected line goes first, so a replaced line reads "-" then "+". With x, old, y
  // against x, new, y both choices at "old" leave 1 common line: "- old" comes out, then "+ new".
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      edit.push_back("  " + a[i++]);
      ++j;
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      edit.push_back("- " + a[i++]);
    } else {
      edit.push_back("+ " + b[j++]);
    }
  }
  std::string out;
  size_t lastShown = 0;
  bool anyShown = false;
  for (size_t k = 0; k < edit.size(); ++k) {
    bool nearChange = false;
    // The start is clamped because k is unsigned and k - 2 would wrap for the first two lines.
    for (size_t m = k >= kContextLines ? k - kContextLines : 0; m < std::min(edit.size(), k + kContextLines + 1); ++m) {
      nearChange = nearChange || edit[m][0] != ' ';
    }
    if (!nearChange) continue;
    // Marks a gap between two shown blocks, not before the first. With 10 entries and changes at 0
    // and 9, entries 0 to 2 and 7 to 9 are shown, with the dots before 7.
    if (anyShown && k > lastShown + 1) out += "  ...\n";
    out += edit[k] + "\n";
    lastShown = k;
    anyShown = true;
  }
  return out;
}

}  // namespace

std::string TestSourceFolder() { return STATION_TEST_SOURCE_DIR; }

std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream file(TestSourceFolder() + relativePath, std::ios::binary);
  // EXPECT_TRUE does not end the function, so after a failed open the caller still gets a string,
  // an empty one.
  EXPECT_TRUE(file.good()) << "cannot read " << TestSourceFolder() + relativePath;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& relativePath) {
  std::string path = TestSourceFolder() + relativePath;
  const char* update = std::getenv("STATION_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return ::testing::AssertionFailure() << "no golden file " << path << " (STATION_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream expected;
  expected << file.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "differs from " << relativePath << " (- expected, + actual):\n"
                                       << Difference(expected.str(), actual);
}

bool HasShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t k = 0; k < shape.size(); ++k) {
    // The cast is needed because isdigit is undefined for negative values, which a plain char
    // above 127 can have.
    const bool fits = shape[k] == '#' ? std::isdigit(static_cast<unsigned char>(text[k])) != 0 : text[k] == shape[k];
    if (!fits) return false;
  }
  return true;
}

std::string ReplaceShaped(std::string_view text, std::string_view shape, std::string_view mask) {
  std::string out;
  size_t k = 0;
  while (k < text.size()) {
    // Near the end substr returns fewer characters than the shape has, and HasShape rejects them
    // by size. With shape "##:##" and mask "--:--", "at 12:34!" becomes "at --:--!". The shape
    // must not be empty, since a match advances k by its length.
    if (HasShape(text.substr(k, shape.size()), shape)) {
      out += mask;
      k += shape.size();
    } else {
      out += text[k++];
    }
  }
  return out;
}

}  // namespace test_support
