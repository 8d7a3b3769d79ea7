#pragma once
// The drive capacity in 512-byte sectors from the stored capacity choice: the method, the
// position in its disk-size list and the size typed by hand.

#include <cstdint>
#include <string_view>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"

struct CapacityResult {
  enum class Status {
    Computed,    // sectors holds the capacity
    Unchanged,   // a position outside its list, or an unknown method: keep the previous value
    OutOfRange,  // the capacity is negative or does not fit 32 bits: refused
  };
  Status status;
  uint32_t sectors;
};

// Default: 0. IDEMA and SLC mode: the sectors of the listed size. Manual: the number at the
// start of the manual size, in sectors. Manual IDEMA: the IDEMA rule for that number of
// gigabytes. Computed in 64 bits, so no result wraps.
CapacityResult ComputeCapacitySectors(int32_t capacityMethod, int32_t diskSizeIndex, std::string_view manualSize,
                                      bool showMoreIdema);

// Sets the record's CapacitySectors from its capacity choice and [OPTION] ShowMoreIDEMA. False
// when the capacity is refused as out of range; CapacitySectors then keeps its value.
bool CalcCapacitySectors(_TestProcedureStruct& record = MPParameter, const __SYSTEM_INI& options = SystemIniSetting);
