#pragma once
// The result of one port at the end of a run, kept for the report window until the next run
// start or rescan zeroes it. One entry per UI port; written by run completion and read on the
// main thread only, so no lock guards it. A drive has 4 channels and 4 CEs; the per-die arrays
// say their index order.

#include <cstddef>
#include <cstdint>

#include "device/PortMap.h"

inline constexpr int kSummaryChannels = 4;
inline constexpr int kSummaryCes = 4;
inline constexpr int kSummaryDies = kSummaryChannels * kSummaryCes;
// The per-plane bad block table has room for four planes.
inline constexpr int kSummaryPlanes = 4;

// Result values.
inline constexpr uint32_t kSummaryReady = 0;
inline constexpr uint32_t kSummaryPass = 1;
inline constexpr uint32_t kSummaryFail = 2;

struct PortRunSummary {
  uint32_t Result;        // kSummaryReady, kSummaryPass or kSummaryFail
  uint8_t MajorStepCode;  // the failure record: which step
  uint8_t SubErrorCode;   // what failed inside it, 0 none
  uint8_t DllApiCode;     // which library call failed, 0 none
  uint8_t DllStatus;      // library status byte 0
  uint8_t DllReturnCode;  // library status byte 1, the library's return code
  uint8_t ResultExtra;    // bits 0-1: which tProg check failed
  // Either 16 die flags, [ch*4 + ce] not 0 when that die differs, or three u16 little-endian
  // counts at bytes 0, 2 and 4: current good blocks, firmware minimum, later bad blocks.
  uint8_t StatusDetail[64];
  // Byte 16: bitmap of the channels present; byte 17: of the CEs present; byte 240: 0x89 for
  // the short grade form.
  uint8_t DriveInfo[512];
  uint8_t ShallowEraseFixMap[512];  // result byte per die at [ch*32 + ce*8]
  uint8_t GradeDieMap[256];         // 16-byte grade record per die at [ch*64 + ce*16]
  uint16_t RdtFailFlags;            // 0 when the RDT result passed
  uint16_t PretestBadCount;         // total pretest bad FBlocks
  uint16_t SpareBlockCount;         // total spare FBlocks
  uint32_t BadBlocksPerChCe[kSummaryDies];                    // [ch*4 + ce]
  uint32_t BadBlocksPerPlane[kSummaryPlanes * kSummaryDies];  // [plane*16 + ch*4 + ce]
  uint8_t SlcSpeedTable[512];  // u32 program speed per die at [ch*128 + ce*32], 0 no value
  uint32_t PlaneCount;         // planes of the per-plane table, as the library reported them
  uint32_t SpeedRequirement;   // MB/s
};

static_assert(offsetof(PortRunSummary, MajorStepCode) == 4);
static_assert(offsetof(PortRunSummary, StatusDetail) == 10);
static_assert(offsetof(PortRunSummary, DriveInfo) == 74);
static_assert(offsetof(PortRunSummary, RdtFailFlags) == 1354);
static_assert(offsetof(PortRunSummary, BadBlocksPerChCe) == 1360);
static_assert(offsetof(PortRunSummary, SlcSpeedTable) == 1680);
static_assert(sizeof(PortRunSummary) == 2200);

extern PortRunSummary PortRunSummaries[kUiPortCount];

// Every port back to no result, as before its first run.
void ClearPortRunSummaries();

struct PortMPContext;
// The port's summary copied from its context once its worker has finished: the report record's
// final result and counts, the failure record and the pretest's tables.
void StorePortRunSummary(int port, const PortMPContext& context);
// The summary of a port whose worker stopped answering in step `step`: failed there with the
// stop's error code; nothing of the context, which its worker may still write, is read.
void StoreAbandonedPortRunSummary(int port, uint8_t step);
