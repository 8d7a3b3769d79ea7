#pragma once
// The log pages of the ID-table page as rows: the SMART / Health Information log page
// (512 bytes, 25 rows) and ten counters of the controller's vendor log page C6h (1024 bytes).

#include <cstdint>
#include <span>

#include "device/NvmeLogPages.h"
#include "devinfo/IdTableRows.h"

void SmartDataPrint(std::span<const uint8_t, sizeof(SmartHealthLog)> page, IdTableRows& rows);
void C6PageDataPrint(std::span<const uint8_t, sizeof(VendorLogC6)> page, IdTableRows& rows);
