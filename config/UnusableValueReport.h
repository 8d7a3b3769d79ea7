#pragma once
// Values of a settings file that a read could not use: each such key takes its default (or
// is left out), the read goes on, and the operator is told once at its end, with the file and
// every key named.

#include <string>
#include <string_view>
#include <vector>

class UnusableValueReport {
 public:
  explicit UnusableValueReport(std::string path);

  // key: the key as the file names it; value: its text; consequence: what the read did instead.
  void Add(std::string_view key, std::string_view value, std::string_view consequence);
  bool Empty() const { return lines_.empty(); }
  // The operator's message: the file, then one line per key.
  std::string Text() const;
  // Tells the operator in one warning message box, when something was collected.
  void Tell() const;

 private:
  std::string path_;
  std::vector<std::string> lines_;
};
