#pragma once
// Helpers of the decoder tests: a zeroed structure with a few bytes set, and the rows a decoder
// gives for it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "devinfo/IdTableRows.h"

namespace devinfo_test {

using BytePatch = std::pair<size_t, uint8_t>;

template <size_t N>
std::array<uint8_t, N> Structure(std::initializer_list<BytePatch> patches) {
  std::array<uint8_t, N> data{};
  for (const auto& [offset, value] : patches) data[offset] = value;
  return data;
}

// The sentences that stand right after the field row with that label.
inline std::vector<std::string> SentencesAfter(const IdTableRows& rows, const std::string& label) {
  std::vector<std::string> sentences;
  size_t row = 0;
  while (row < rows.size() && rows[row].caption != label) ++row;
  for (++row; row < rows.size() && rows[row].caption.empty(); ++row) sentences.push_back(rows[row].description);
  return sentences;
}

// The value of the field row with that label; "(no row)" when there is none.
inline std::string ValueOf(const IdTableRows& rows, const std::string& label) {
  for (const IdTableRow& row : rows) {
    if (row.caption == label) return row.description;
  }
  return "(no row)";
}

// The whole row list, a row a line: caption, a tab, description.
inline std::string Listing(const IdTableRows& rows) {
  std::string text;
  for (const IdTableRow& row : rows) text += row.caption + "\t" + row.description + "\n";
  return text;
}

}  // namespace devinfo_test
