/*
 * Turns two log pages into rows through the shared field tables, without any sentences. The SMART
 * page takes a second step after its table: the temperature sensors are an array, so their labels
 * and offsets are generated in a loop. The vendor page needs its table only.
 */
#include "devinfo/LogPagePrint.h"

#include "platform/Format.h"

namespace {

#define SMART_FIELD(member) LAYOUT_FIELD(SmartHealthLog, member)
#define C6_FIELD(member) LAYOUT_FIELD(VendorLogC6, member)

// Counters wider than four bytes stay in plain hex, because the decimal form covers only the
// lowest four bytes. A compositeTemperature of 012Ch shows as "0x012C (300)", the stored number
// without conversion.
constexpr ShownField kSmartFields[] = {
    {"Byte 0 Critical Warning", SMART_FIELD(criticalWarning), FieldForm::HexWithDecimal},
    {"Byte 2-1 Composite Temperature", SMART_FIELD(compositeTemperature), FieldForm::HexWithDecimal},
    {"Byte 3 Available Spare", SMART_FIELD(availableSpare), FieldForm::HexWithDecimal},
    {"Byte 4 Available Spare Threshold", SMART_FIELD(availableSpareThreshold), FieldForm::HexWithDecimal},
    {"Byte 5 Percentage Used", SMART_FIELD(percentageUsed), FieldForm::HexWithDecimal},
    {"Byte 47-32 Data Units Read", SMART_FIELD(dataUnitsRead)},
    {"Byte 63-48 Data Units Write", SMART_FIELD(dataUnitsWritten)},
    {"Byte 79-64 Host Read Commands", SMART_FIELD(hostReadCommands)},
    {"Byte 95-80 Host Write Commands", SMART_FIELD(hostWriteCommands)},
    {"Byte 111-96 Controller Busy Time", SMART_FIELD(controllerBusyTime)},
    {"Byte 127-112 Power Cycles", SMART_FIELD(powerCycles)},
    {"Byte 143-128 Power On Hours", SMART_FIELD(powerOnHours)},
    {"Byte 159-144 Unsafe Shutdowns", SMART_FIELD(unsafeShutdowns)},
    {"Byte 175-160 Media and Data Integrity Errors", SMART_FIELD(mediaErrors)},
    {"Byte 191-176 Number of Error Information Log Entries", SMART_FIELD(errorLogEntries)},
    {"Byte 195-192 Warning Composite Temperature Time", SMART_FIELD(warningTemperatureTime), FieldForm::HexWithDecimal},
    {"Byte 199-196 Critical Composite Temperature Time", SMART_FIELD(criticalTemperatureTime),
     FieldForm::HexWithDecimal},
};

// These labels carry no byte numbers; the position comes from the layout alone.
constexpr ShownField kC6Counters[] = {
    {"Reallocated Sector Count", C6_FIELD(reallocatedSectors)},
    {"Total Host Write Sector Count", C6_FIELD(hostWriteSectors)},
    {"Total Host Read Sector Count", C6_FIELD(hostReadSectors)},
    {"Total TLC Write Sector Count", C6_FIELD(tlcWriteSectors)},
    {"Total SLC Write Sector Count", C6_FIELD(slcWriteSectors)},
    {"Average Erase Count", C6_FIELD(averageEraseCount)},
    {"Max Erase Count", C6_FIELD(maxEraseCount)},
    {"Min Erase Count", C6_FIELD(minEraseCount)},
    {"WAI Integer", C6_FIELD(waiInteger)},
    {"WAI Decimal", C6_FIELD(waiDecimal)},
};

#undef C6_FIELD
#undef SMART_FIELD

}  // namespace

void SmartDataPrint(std::span<const uint8_t, sizeof(SmartHealthLog)> page, IdTableRows& rows) {
  AddFieldRows(rows, page, kSmartFields);
  constexpr uint16_t kSensorBytes = sizeof(SmartHealthLog::temperatureSensor[0]);
  for (int n = 1; n <= kTemperatureSensorCount; ++n) {
    // Sensors are numbered from 1 but stored from index 0. With the array at byte 200 and two
    // bytes each, sensor 2 gives low = 202 and the label "Byte 203-202 Temperature Sensor 2".
    const auto low = static_cast<uint16_t>(offsetof(SmartHealthLog, temperatureSensor) + kSensorBytes * (n - 1));
    const std::string label = platform::Format("Byte %d-%d Temperature Sensor %d", low + 1, low, n);
    // The temporary field only borrows the label's characters, so label must outlive this call;
    // the row gets its own copy.
    AddFieldRow(rows, label, ShownFieldValue(page, {label.c_str(), low, kSensorBytes, FieldForm::HexWithDecimal}));
  }
}

void C6PageDataPrint(std::span<const uint8_t, sizeof(VendorLogC6)> page, IdTableRows& rows) {
  AddFieldRows(rows, page, kC6Counters);
}
