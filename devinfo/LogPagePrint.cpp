#include "devinfo/LogPagePrint.h"

#include "platform/Format.h"

namespace {

// Hex digits of the field and, in parentheses, its little-endian value; a double word's value
// is shown as a signed number.
std::string WithDecimal(std::span<const uint8_t> page, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t{page[offset + i]} << (8 * i);
  const int decimal = width == 4 ? static_cast<int32_t>(value) : static_cast<int>(value);
  return platform::Format("%s (%d)", HexFieldValue(page, offset, width).c_str(), decimal);
}

struct SmartField {
  const char* label;
  uint16_t offset;
  uint16_t width;
};

constexpr SmartField kSmartFields[] = {
    {"Byte 0 Critical Warning", 0, 1},
    {"Byte 2-1 Composite Temperature", 1, 2},
    {"Byte 3 Available Spare", 3, 1},
    {"Byte 4 Available Spare Threshold", 4, 1},
    {"Byte 5 Percentage Used", 5, 1},
    {"Byte 47-32 Data Units Read", 32, 16},
    {"Byte 63-48 Data Units Write", 48, 16},
    {"Byte 79-64 Host Read Commands", 64, 16},
    {"Byte 95-80 Host Write Commands", 80, 16},
    {"Byte 111-96 Controller Busy Time", 96, 16},
    {"Byte 127-112 Power Cycles", 112, 16},
    {"Byte 143-128 Power On Hours", 128, 16},
    {"Byte 159-144 Unsafe Shutdowns", 144, 16},
    {"Byte 175-160 Media and Data Integrity Errors", 160, 16},
    {"Byte 191-176 Number of Error Information Log Entries", 176, 16},
    {"Byte 195-192 Warning Composite Temperature Time", 192, 4},
    {"Byte 199-196 Critical Composite Temperature Time", 196, 4},
};

constexpr size_t kTemperatureSensorsOffset = 200;
constexpr int kTemperatureSensorCount = 8;

struct VendorCounter {
  const char* label;
  uint16_t offset;
};

constexpr VendorCounter kC6Counters[] = {
    {"Reallocated Sector Count", 8},       {"Total Host Write Sector Count", 96}, {"Total Host Read Sector Count", 104},
    {"Total TLC Write Sector Count", 240}, {"Total SLC Write Sector Count", 248}, {"Average Erase Count", 368},
    {"Max Erase Count", 376},              {"Min Erase Count", 384},              {"WAI Integer", 592},
    {"WAI Decimal", 600},
};
constexpr size_t kC6CounterBytes = 8;

}  // namespace

void SmartDataPrint(std::span<const uint8_t, kSmartLogBytes> page, IdTableRows& rows) {
  for (const SmartField& field : kSmartFields) {
    AddFieldRow(rows, field.label,
                field.width == 16 ? HexFieldValue(page, field.offset, field.width)
                                  : WithDecimal(page, field.offset, field.width));
  }
  for (int n = 1; n <= kTemperatureSensorCount; ++n) {
    const size_t low = kTemperatureSensorsOffset + 2 * (n - 1);
    AddFieldRow(rows, platform::Format("Byte %zu-%zu Temperature Sensor %d", low + 1, low, n), WithDecimal(page, low, 2));
  }
}

void C6PageDataPrint(std::span<const uint8_t, kVendorLogC6Bytes> page, IdTableRows& rows) {
  for (const VendorCounter& counter : kC6Counters) {
    AddFieldRow(rows, counter.label, HexFieldValue(page, counter.offset, kC6CounterBytes));
  }
}
