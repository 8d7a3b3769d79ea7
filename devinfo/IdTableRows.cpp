#include "devinfo/IdTableRows.h"

#include <algorithm>

#include "platform/Format.h"

void AddFieldRow(IdTableRows& rows, std::string_view label, std::string value) {
  rows.push_back({std::string(label), std::move(value)});
}

void AddSentenceRow(IdTableRows& rows, std::string sentence) { rows.push_back({std::string(), std::move(sentence)}); }

std::string HexFieldValue(std::span<const uint8_t> data, size_t offset, size_t width) {
  std::string value = "0x";
  for (size_t i = 0; i < width; ++i) {
    if (i > 0 && i % 4 == 0) value += ' ';
    value += platform::Format("%.2X", data[offset + width - 1 - i]);
  }
  return value;
}

std::string TextFieldValue(std::span<const uint8_t> data, size_t offset, size_t width) {
  const auto field = data.subspan(offset, width);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

void AddBitFieldSentences(IdTableRows& rows, std::span<const uint8_t> data, std::span<const BitFieldSentence> table,
                          uint16_t field) {
  for (const BitFieldSentence& sentence : table) {
    if (sentence.field != field) continue;
    const int value = (data[sentence.byte] >> sentence.shift) & sentence.mask;
    if (value < sentence.low || value > sentence.high) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    AddSentenceRow(rows, platform::Format(sentence.text, value));
#pragma GCC diagnostic pop
  }
}
