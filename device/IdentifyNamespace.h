#pragma once
// The Identify Namespace data structure of the NVMe standard (revision 1.3 layout, 4096 bytes)
// with its 16 LBA format descriptors, as the drive returns it and as a namespace create sends
// it. Numbers are little-endian, as the host's.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct LbaFormat {
  uint16_t ms;     // bytes 0-1: metadata size
  uint8_t lbads;   // byte 2: data size, a power of two
  uint8_t rp;      // byte 3, bits 1-0: relative performance
};
static_assert(sizeof(LbaFormat) == 4);
static_assert(offsetof(LbaFormat, lbads) == 2);
static_assert(offsetof(LbaFormat, rp) == 3);

inline constexpr int kLbaFormatCount = 16;

struct IdentifyNamespace {
  uint64_t nsze;                 // bytes 0-7: size in logical blocks
  uint64_t ncap;                 // bytes 8-15: capacity
  uint64_t nuse;                 // bytes 16-23: utilization
  uint8_t nsfeat;                // byte 24
  uint8_t nlbaf;                 // byte 25
  uint8_t flbas;                 // byte 26
  uint8_t mc;                    // byte 27
  uint8_t dpc;                   // byte 28
  uint8_t dps;                   // byte 29
  uint8_t nmic;                  // byte 30
  uint8_t rescap;                // byte 31
  uint8_t fpi;                   // byte 32
  uint8_t dlfeat;                // byte 33
  uint16_t nawun;                // bytes 34-35
  uint16_t nawupf;               // bytes 36-37
  uint16_t nacwu;                // bytes 38-39
  uint16_t nabsn;                // bytes 40-41
  uint16_t nabo;                 // bytes 42-43
  uint16_t nabspf;               // bytes 44-45
  uint16_t noiob;                // bytes 46-47
  uint8_t nvmcap[16];            // bytes 48-63
  uint8_t reserved64[40];        // bytes 64-103
  uint8_t nguid[16];             // bytes 104-119
  uint8_t eui64[8];              // bytes 120-127: lowest byte first
  LbaFormat lbaf[kLbaFormatCount];  // bytes 128-191
  uint8_t reserved192[832];      // bytes 192-1023
  uint8_t slcNamespace;          // byte 1024 (vendor specific): 1 marks an SLC namespace, also in a create
  uint8_t reserved1025[3071];    // bytes 1025-4095
};
static_assert(sizeof(IdentifyNamespace) == 4096);
static_assert(offsetof(IdentifyNamespace, nsze) == 0);
static_assert(offsetof(IdentifyNamespace, ncap) == 8);
static_assert(offsetof(IdentifyNamespace, nuse) == 16);
static_assert(offsetof(IdentifyNamespace, nsfeat) == 24);
static_assert(offsetof(IdentifyNamespace, nlbaf) == 25);
static_assert(offsetof(IdentifyNamespace, dlfeat) == 33);
static_assert(offsetof(IdentifyNamespace, nawun) == 34);
static_assert(offsetof(IdentifyNamespace, noiob) == 46);
static_assert(offsetof(IdentifyNamespace, nvmcap) == 48);
static_assert(offsetof(IdentifyNamespace, nguid) == 104);
static_assert(offsetof(IdentifyNamespace, eui64) == 120);
static_assert(offsetof(IdentifyNamespace, lbaf) == 128);
static_assert(offsetof(IdentifyNamespace, slcNamespace) == 1024);

#pragma pack(pop)
