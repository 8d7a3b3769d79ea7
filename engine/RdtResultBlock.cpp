/*
 * Answers questions about an RDT result block already in memory: whether it carries the signature,
 * has finished, has passed and keeps its program times within limits. The functions are
 * independent and none tests the signature for another, so a caller has to do that first.
 */
#include "engine/RdtResultBlock.h"

#include <algorithm>
#include <array>
#include <cstring>

RdtReadStatusRecord PortRdtReadStatus[12];

namespace {

// A per-die table of the block in stored order, copied out of the packed block.
std::array<uint16_t, kRdtDieCount> DieTable(const RdtResultBlock& block, size_t offset) {
  // Copying the bytes avoids forming a uint16_t pointer into the packed block.
  std::array<uint16_t, kRdtDieCount> values;
  std::memcpy(values.data(), reinterpret_cast<const uint8_t*>(&block) + offset, sizeof values);
  return values;
}

}  // namespace

bool HasRDTSignature(const RdtResultBlock& block) {
  return std::memcmp(block.Signature, kRdtSignature, sizeof kRdtSignature) == 0;
}

bool IsRDTFinished(const RdtResultBlock& block) { return block.Finished == 1; }

bool IsRDTResultPass(const RdtResultBlock& block) { return block.FailFlags == 0; }

uint32_t RdtBadBlockRecordsInUse(const RdtResultBlock& block) {
  return std::min<uint32_t>(block.TotalFailCount, kMaxRdtBadBlockRecords);
}

bool CheckRDTMaxEcc(const RdtResultBlock& block, bool slcCheck, int32_t slcLimit, bool tlcCheck,
                    int32_t tlcLimit, uint32_t& slcMax, uint32_t& tlcMax, uint8_t& flags) {
  bool pass = true;
  flags = 0;
  slcMax = 0;
  tlcMax = 0;
  if (slcCheck) {
    for (const int32_t value : DieTable(block, offsetof(RdtResultBlock, SlcProgramTimeMax))) {
      // A value over the limit only raises the flag and stays out of the maximum.
      if (value > slcLimit) {
        flags |= 1u << 0;
        pass = false;
      } else {
        slcMax = std::max<uint32_t>(slcMax, value);
      }
    }
  }
  if (tlcCheck) {
    uint32_t maximum = 0;
    uint32_t previousMaximum = 0;
    // Values 10, 30, 20 within the limit leave 30 in the low half and 10 in the high half; 20
    // replaces nothing and is dropped.
    for (const int32_t value : DieTable(block, offsetof(RdtResultBlock, TlcProgramTimeMax))) {
      if (value > tlcLimit) {
        flags |= 1u << 1;
        pass = false;
      } else if (static_cast<uint32_t>(value) > maximum) {
        previousMaximum = maximum;
        maximum = value;
      }
    }
    tlcMax = previousMaximum << 16 | maximum;
  }
  return pass;
}
