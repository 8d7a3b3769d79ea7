/*
 * Turns raw structure bytes into caption and description rows, driven by tables. AddFieldRows
 * walks the field table, has ShownFieldValue format each value, then has AddBitFieldSentences scan
 * the sentence table for entries with that field's offset. The data passed in must cover every
 * offset and width the field table names.
 */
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
    // Groups are counted from the highest byte, so a six-byte field prints four bytes, a blank,
    // then two.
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

namespace {

uint32_t LittleEndianValue(std::span<const uint8_t> data, size_t offset, size_t width) {
  uint32_t value = 0;
  // Stopping at four bytes keeps the shift below 32; a wider field yields only its lowest four
  // bytes. Bytes 34h 12h give 1234h.
  for (size_t i = 0; i < width && i < sizeof value; ++i) value |= uint32_t{data[offset + i]} << (8 * i);
  return value;
}

void AddBitFieldSentences(IdTableRows& rows, std::span<const uint8_t> data, std::span<const BitFieldSentence> table,
                          const ShownField& field) {
  for (const BitFieldSentence& sentence : table) {
    if (sentence.field != field.offset) continue;
    const uint32_t fieldValue = LittleEndianValue(data, field.offset, field.width);
    const int value = static_cast<int>(fieldValue >> sentence.shift & sentence.mask);
    if (value < sentence.low || value > sentence.high) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The value is passed to every text; one without a conversion ignores it, as in printf.
    AddSentenceRow(rows, platform::Format(sentence.text, value));
#pragma GCC diagnostic pop
  }
}

}  // namespace

std::string ShownFieldValue(std::span<const uint8_t> data, const ShownField& field) {
  switch (field.form) {
    case FieldForm::Text: return TextFieldValue(data, field.offset, field.width);
    case FieldForm::HexBytes: {
      std::string value;
      // The test comes before the decrement, so the unsigned index runs from width - 1 down to 0
      // and a zero width yields an empty text.
      for (size_t i = field.width; i-- > 0;) {
        if (!value.empty()) value += ' ';
        value += platform::Format("0x%.2X", data[field.offset + i]);
      }
      return value;
    }
    case FieldForm::HexWithDecimal: {
      const uint32_t value = LittleEndianValue(data, field.offset, field.width);
      // A double word FFFFFFFFh shows as -1, while a word FFFFh is zero-extended and shows as
      // 65535.
      const int decimal = field.width == 4 ? static_cast<int32_t>(value) : static_cast<int>(value);
      return platform::Format("%s (%d)", HexFieldValue(data, field.offset, field.width).c_str(), decimal);
    }
    case FieldForm::Hex: break;
  }
  return HexFieldValue(data, field.offset, field.width);
}

void AddFieldRows(IdTableRows& rows, std::span<const uint8_t> data, std::span<const ShownField> fields,
                  std::span<const BitFieldSentence> sentences) {
  for (const ShownField& field : fields) {
    AddFieldRow(rows, field.label, ShownFieldValue(data, field));
    AddBitFieldSentences(rows, data, sentences, field);
  }
}
