#pragma once
// A port's work memory and failure record: the sixteen work buffers that every flow allocates
// at its start for the maker's library calls and frees at its end, and the failure record that
// names the step, the error and the library call of a failed run.

#include <cstddef>
#include <cstdint>

#include "config/SystemIni.h"
#include "engine/PortMPContext.h"

// The work buffers in their order in PortMPContext::WorkBuffers.
enum WorkBuffer : size_t {
  StatusTable,  // the last argument of every library call; bytes 0 and 1 the library's status
  TotalBadBlockStatus,
  EraseBadBlockStatus,
  ProgramBadBlockStatus,
  BadBlockBitMap,
  OrgBadBlockStatus,
  DiffFullAddrTable,
  TotalDiffAddrTable,
  RdtResultBuffer,
  InfoBlockDataBuffer,
  SystemInfo,
  InfoBlockDump,
  IspBlockDump,
  BadInfoBlockDump,
  SeedTableWithBadCount,
  BadBlockList,
};
static_assert(BadBlockList + 1 == kPortWorkBufferCount);

// The RDT result buffer for an RDT result size below 160 KB.
inline constexpr size_t kMinimumRdtResultBufferSize = 163840;

// The size of a work buffer of the context, by the station options (the run's) and the context's
// RDT result size.
size_t WorkBufferSize(const PortMPContext& context, const __SYSTEM_INI& options, WorkBuffer buffer);

// The progress at which a flow shows that its work memory could not be had ("Init Memory Fail").
inline constexpr int kInitMemoryFailProgress = 5;

// Allocates the sixteen buffers zeroed, in order; false at the first that cannot be had (those
// allocated before stay, for FreeMemory).
bool InitMemory(PortMPContext& context, const __SYSTEM_INI& options);
// Frees every buffer that is set and clears its pointer; a second call frees nothing.
void FreeMemory(PortMPContext& context);

// The step a flow is in, into the failure record. The main thread reads it of a worker that
// stopped answering while that worker may still write it, so it is one atomic byte.
void RecordStepCode(PortMPContext& context, uint8_t step);
uint8_t StepCodeOf(const PortMPContext& context);

// The failure record cleared, the final result preset to fail, the RDT read status's first byte
// cleared.
void ResetFailureRecord(PortMPContext& context);
// The library's two status bytes from the status table into the failure record, right after a
// step recorded a library failure; zeros when the table is missing.
void CopyLibraryStatus(PortMPContext& context);
// Records a failing library call: the error, the call's number and the library's status bytes.
void RecordLibraryFailure(PortMPContext& context, uint8_t subErrorCode, uint8_t dllApiCode);
// The library's 64 bytes of status detail (per die, from byte 512 of the status table) into
// StatusDetail, before a failing call's codes are recorded; nothing when the table is missing.
void CopyStatusDetail(PortMPContext& context);

// The status table of the context (null before InitMemory).
inline uint8_t* StatusTableOf(PortMPContext& context) { return context.WorkBuffers[StatusTable]; }
