#pragma once
// The rows of the ID-table list as data: a field row has the field's label as caption and its
// value as description; a sentence row has an empty caption and the sentence as description.
// The decoders append rows; the ID-table page shows them and the text save writes them.
// Texts are the station's 8-bit texts; an en dash is stored as the two bytes A1h 56h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct IdTableRow {
  std::string caption;
  std::string description;
  bool operator==(const IdTableRow&) const = default;
};
using IdTableRows = std::vector<IdTableRow>;

// The en dash of the texts, as they store it.
#define ID_TABLE_EN_DASH "\xA1\x56"

void AddFieldRow(IdTableRows& rows, std::string_view label, std::string value);
void AddSentenceRow(IdTableRows& rows, std::string sentence);

// "0x" and the field's bytes from its highest offset down to its lowest, two upper-case hex
// digits each, in groups of four bytes with one blank between groups (a field of up to four
// bytes is one group).
std::string HexFieldValue(std::span<const uint8_t> data, size_t offset, size_t width);
// The field's bytes up to the first zero byte, at most `width` of them; blanks stay.
std::string TextFieldValue(std::span<const uint8_t> data, size_t offset, size_t width);

// How a shown field's value is written.
enum class FieldForm {
  Hex,             // HexFieldValue
  HexWithDecimal,  // HexFieldValue and, in parentheses, the little-endian value; a double word's signed
  Text,            // TextFieldValue
  HexBytes,        // each byte from the highest as "0x%.2X", one blank between
};

// A field of a data structure that a decoder shows: its label, where it lies in the structure
// and the form of its value. LAYOUT_FIELD gives where a member of a layout lies.
struct ShownField {
  const char* label;
  uint16_t offset;
  uint16_t width;
  FieldForm form = FieldForm::Hex;
};
#define LAYOUT_FIELD(Layout, member) \
  static_cast<uint16_t>(offsetof(Layout, member)), static_cast<uint16_t>(sizeof(Layout::member))

std::string ShownFieldValue(std::span<const uint8_t> data, const ShownField& field);

// A sentence that a bit field adds under its field row: the value (field >> shift) & mask of
// the field's little-endian value selects it when it lies in [low, high]; a "%X" or "%d" in the
// text is filled with that value. A capability bit that adds a sentence when set is
// {f, bit, 1, 1, 1}; one with a second sentence when clear adds a {f, bit, 1, 0, 0} entry for it.
struct BitFieldSentence {
  uint16_t field;  // the offset of the field row the sentence follows
  uint8_t shift;
  uint8_t mask;
  uint8_t low;
  uint8_t high;
  const char* text;
};

// Appends a row for each field, each followed by the sentences of the table that follow it, in
// table order.
void AddFieldRows(IdTableRows& rows, std::span<const uint8_t> data, std::span<const ShownField> fields,
                  std::span<const BitFieldSentence> sentences = {});
