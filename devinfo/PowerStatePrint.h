#pragma once
// The power state descriptors of the Identify Controller data structure: the raw text of one
// 32-byte descriptor and the fourteen sentences that decode its fields.

#include <cstdint>
#include <span>
#include <string>

#include "device/IdentifyController.h"
#include "devinfo/IdTableRows.h"

// Appends "0x" and eight groups "%.2X%.2X%.2X%.2X " (bytes 31-28 first, 3-0 last; every group
// ends with a blank) to `text`.
void PowerStateRawValuePrint(std::span<const uint8_t, sizeof(PowerStateDescriptor)> descriptor, std::string& text);
// Appends the fourteen sentence rows of the descriptor, from its highest field down to the
// maximum power.
void PowerStateDetailPrint(std::span<const uint8_t, sizeof(PowerStateDescriptor)> descriptor, IdTableRows& rows);
