/*
 * Sizes, allocates and frees the work buffers of one port and keeps the port's failure record. Two
 * buffer sizes follow the run (the status table by the options, the RDT result buffer by the
 * context) and the rest come from a fixed table indexed by the WorkBuffer order. The record
 * functions read the library's codes out of the status table, so they belong between InitMemory
 * and FreeMemory, and before a further library call that is given the same table.
 */
#include "engine/WorkMemory.h"

#include <atomic>
#include <cstring>

#include "engine/LibraryBuffers.h"
#include "platform/ZeroFill.h"

namespace {
constexpr size_t kMinimumRdtResultKb = 160;

// The fixed sizes; the status table and the RDT result buffer depend on the options.
constexpr size_t kFixedSizes[kPortWorkBufferCount] = {
    0,       262144, 262144, 262144, 1024,    262144, 131072, 65536,
    0,       40960,  1024,   4194304, 294912, 16384,  16384,  16384,
};
}  // namespace

size_t WorkBufferSize(const PortMPContext& context, const __SYSTEM_INI& options, WorkBuffer buffer) {
  switch (buffer) {
    case StatusTable:
      return StatusTableBytes(options);
    case RdtResultBuffer:
      // The size is widened before the multiplication. 200 gives 204800 bytes, while anything
      // below 160 gets the minimum of 163840, which is 160 x 1024.
      return context.RDTResultSize >= kMinimumRdtResultKb ? size_t{context.RDTResultSize} * 1024
                                                          : kMinimumRdtResultBufferSize;
    default:
      return kFixedSizes[buffer];
  }
}

bool InitMemory(PortMPContext& context, const __SYSTEM_INI& options) {
  for (size_t index = 0; index < kPortWorkBufferCount; ++index) {
    const size_t size = WorkBufferSize(context, options, static_cast<WorkBuffer>(index));
    context.WorkBuffers[index] = platform::NewZeroed(size);
    if (context.WorkBuffers[index] == nullptr) return false;
  }
  return true;
}

void FreeMemory(PortMPContext& context) {
  for (uint8_t*& buffer : context.WorkBuffers) {
    delete[] buffer;
    // A cleared pointer is what lets StatusTableOf report a missing table and makes a repeated
    // free harmless.
    buffer = nullptr;
  }
}

void RecordStepCode(PortMPContext& context, uint8_t step) {
  std::atomic_ref<uint8_t>(context.MajorStepCode).store(step, std::memory_order_relaxed);
}

uint8_t StepCodeOf(const PortMPContext& context) {
  // The cast is needed because atomic_ref takes a non-const reference; the byte is only loaded
  // here.
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(context.MajorStepCode)).load(std::memory_order_relaxed);
}

void ResetFailureRecord(PortMPContext& context) {
  RecordStepCode(context, 0);
  context.SubErrorCode = 0;
  context.DllApiCode = 0;
  context.DllStatus = 0;
  context.DllReturnCode = 0;
  context.PortReportRecord.FinalResult = 2;
  context.RdtReadStatus.ReadResult = 0;
}

void CopyLibraryStatus(PortMPContext& context) {
  const uint8_t* status = StatusTableOf(context);
  context.DllStatus = status ? status[0] : 0;
  context.DllReturnCode = status ? status[1] : 0;
}

void CopyStatusDetail(PortMPContext& context) {
  constexpr size_t kStatusDetailOffset = 0x200;
  if (const uint8_t* status = StatusTableOf(context)) {
    std::memcpy(context.StatusDetail, status + kStatusDetailOffset, sizeof context.StatusDetail);
  }
}

void RecordLibraryFailure(PortMPContext& context, uint8_t subErrorCode, uint8_t dllApiCode) {
  context.SubErrorCode = subErrorCode;
  context.DllApiCode = dllApiCode;
  CopyLibraryStatus(context);
}
