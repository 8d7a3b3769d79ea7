#pragma once
// The log pages of the ID-table page as rows: the SMART / Health Information log page
// (512 bytes, 25 rows) and ten counters of the controller's vendor log page C6h (1024 bytes).

#include <cstdint>
#include <span>

#include "devinfo/IdTableRows.h"

inline constexpr size_t kSmartLogBytes = 512;
inline constexpr size_t kVendorLogC6Bytes = 1024;

void SmartDataPrint(std::span<const uint8_t, kSmartLogBytes> page, IdTableRows& rows);
void C6PageDataPrint(std::span<const uint8_t, kVendorLogC6Bytes> page, IdTableRows& rows);
