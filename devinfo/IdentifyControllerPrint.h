#pragma once
// The Identify Controller data structure (4096 bytes) as rows of the ID-table list: one row per
// shown field with the sentences of its set capability bits, then the 32 power state
// descriptors.

#include <cstdint>
#include <span>

#include "device/IdentifyController.h"
#include "devinfo/IdTableRows.h"

void IdentifyControllerPrint(std::span<const uint8_t, sizeof(IdentifyController)> data, IdTableRows& rows);
