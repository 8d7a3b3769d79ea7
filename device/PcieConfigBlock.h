#pragma once
// The controller's PCIe configuration block (vendor read C2h, sub-command 90h): 512 bytes, of
// which the station reads the link status. A firmware that does not offer the block answers
// with kPcieConfigUnknown where it begins.

#include <cstddef>
#include <cstdint>
#include <string_view>

#pragma pack(push, 1)

struct PcieConfigBlock {
  uint16_t vendorId;         // bytes 0-1
  uint16_t deviceId;         // bytes 2-3
  uint8_t reserved4[126];    // bytes 4-129
  uint8_t linkStatus;        // byte 130: bits 0-3 the link speed, bits 4-6 the link width
  uint8_t reserved131[381];  // bytes 131-511

  uint8_t LinkWidth() const { return linkStatus >> 4 & 7; }
};
static_assert(sizeof(PcieConfigBlock) == 512);
static_assert(offsetof(PcieConfigBlock, vendorId) == 0);
static_assert(offsetof(PcieConfigBlock, deviceId) == 2);
static_assert(offsetof(PcieConfigBlock, linkStatus) == 130);

#pragma pack(pop)

inline constexpr std::string_view kPcieConfigUnknown = "UNKNOWN";
