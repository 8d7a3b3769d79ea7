/*
 * Collects one line per settings value that a read could not use and shows them all in one
 * warning.
 */
#include "config/UnusableValueReport.h"

#include "device/MessageFunctions.h"
#include "platform/Paths.h"

UnusableValueReport::UnusableValueReport(std::string path) : path_(std::move(path)) {}

void UnusableValueReport::Add(std::string_view key, std::string_view value, std::string_view consequence) {
  lines_.push_back(std::string(key) + "=" + std::string(value) + ": " + std::string(consequence));
}

std::string UnusableValueReport::Text() const {
  // The path is resolved only when the message is built; the lines follow in the order added.
  std::string text = "Values in " + platform::ResolvePath(path_).string() + " that cannot be used:";
  for (const std::string& line : lines_) text += "\r\n" + line;
  return text;
}

void UnusableValueReport::Tell() const {
  if (Empty()) return;
  ShowWarningMessage(Text());
}
