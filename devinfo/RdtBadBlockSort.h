#pragma once
// Sorting of an RDT result's bad-block records in place, by one of thirteen keys.

#include <cstdint>

#include "engine/RdtResultBlock.h"

// The keys, in the order of the RDT page's sort list after its "No Sorting" entry.
enum RdtSortKey : int {
  kRdtSortFailType = 0,
  kRdtSortNone = 1,  // the records keep their stored order
  kRdtSortLoopNumber = 2,
  kRdtSortMode = 3,
  kRdtSortBlock = 4,
  kRdtSortPage = 5,
  kRdtSortMaxEcc = 6,
  kRdtSortChannel = 7,
  kRdtSortChipEnable = 8,
  kRdtSortLun = 9,
  kRdtSortPlane = 10,
  kRdtSortTemperature = 11,
  kRdtSortTimeOut = 12,
};

// Exchanges bytes 0-15 of records i and j when record i's key is greater than record j's
// (unsigned); true when it did. An unknown key, or an index past the block, exchanges nothing.
bool CompareSwapRDTBadBlock(RdtResultBlock& block, uint32_t i, uint32_t j, int key);

// A stable bubble sort with early stop over the first count records; a count above the
// 4096 records of the block is taken as 4096.
void SortRDTBadBlocks(RdtResultBlock& block, uint32_t count, int key);
