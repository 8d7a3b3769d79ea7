/*
 * Gives tables access to the packed fields of the configuration record by byte offset and width.
 * Both FieldBytes overloads turn an offset into an address; numbers are then copied with memcpy,
 * since a field may stand unaligned, and texts go through the platform's fixed-width text helpers.
 */
#include "config/TestProcedure.h"

#include <cstring>

#include "platform/FixedText.h"

_TestProcedureStruct MPParameter;

namespace {

char* FieldBytes(_TestProcedureStruct& record, size_t offset) {
  // Offsets count from the packed base, so the cast to it comes before the addition.
  return reinterpret_cast<char*>(static_cast<TestProcedureFields*>(&record)) + offset;
}

const char* FieldBytes(const _TestProcedureStruct& record, size_t offset) {
  return reinterpret_cast<const char*>(static_cast<const TestProcedureFields*>(&record)) + offset;
}

}  // namespace

int32_t ReadRecordNumber(const _TestProcedureStruct& record, size_t offset, size_t width) {
  if (width == 1) {
    int8_t value;
    std::memcpy(&value, FieldBytes(record, offset), 1);
    return value;
  }
  int32_t value;
  std::memcpy(&value, FieldBytes(record, offset), sizeof value);
  return value;
}

void WriteRecordNumber(_TestProcedureStruct& record, size_t offset, size_t width, int32_t value) {
  if (width == 1) {
    // Only the low byte is kept: 200 is stored as 0xC8 and reads back as -56.
    const auto low = static_cast<int8_t>(value & 0xFF);
    std::memcpy(FieldBytes(record, offset), &low, 1);
  } else {
    std::memcpy(FieldBytes(record, offset), &value, sizeof value);
  }
}

std::string_view ReadRecordText(const _TestProcedureStruct& record, size_t offset, size_t width) {
  return platform::FieldText(FieldBytes(record, offset), width);
}

void WriteRecordText(_TestProcedureStruct& record, size_t offset, size_t width, std::string_view text,
                     bool terminated) {
  platform::CopyToField(FieldBytes(record, offset), width, text, terminated);
}
