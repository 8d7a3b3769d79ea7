#include "engine/WorkMemory.h"

#include <cstring>
#include <new>

#include "config/SystemIni.h"
#include "engine/LibraryBuffers.h"

namespace {
constexpr size_t kMinimumRdtResultKb = 160;

// The fixed sizes; the status table and the RDT result buffer depend on the options.
constexpr size_t kFixedSizes[kPortWorkBufferCount] = {
    0,       262144, 262144, 262144, 1024,    262144, 131072, 65536,
    0,       40960,  1024,   4194304, 294912, 16384,  16384,  16384,
};
}  // namespace

size_t WorkBufferSize(const PortMPContext& context, WorkBuffer buffer) {
  switch (buffer) {
    case StatusTable:
      return StatusTableBytes(SystemIniSetting);
    case RdtResultBuffer:
      return context.RDTResultSize >= kMinimumRdtResultKb ? size_t{context.RDTResultSize} * 1024
                                                          : kMinimumRdtResultBufferSize;
    default:
      return kFixedSizes[buffer];
  }
}

bool InitMemory(PortMPContext& context) {
  for (size_t index = 0; index < kPortWorkBufferCount; ++index) {
    const size_t size = WorkBufferSize(context, static_cast<WorkBuffer>(index));
    context.WorkBuffers[index] = new (std::nothrow) uint8_t[size]();
    if (context.WorkBuffers[index] == nullptr) return false;
  }
  return true;
}

void FreeMemory(PortMPContext& context) {
  for (uint8_t*& buffer : context.WorkBuffers) {
    delete[] buffer;
    buffer = nullptr;
  }
}

void ResetFailureRecord(PortMPContext& context) {
  context.MajorStepCode = 0;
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
