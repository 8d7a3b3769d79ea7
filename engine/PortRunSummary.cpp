/*
 * Keeps a fixed table with one result per port, filled either from a finished worker's context or,
 * for a worker that stopped answering, from the step number alone. Both ways reset the entry
 * first, so nothing of an earlier run remains, and both ignore a port number outside the table.
 */
#include "engine/PortRunSummary.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "device/TextHelpers.h"
#include "engine/PortMPContext.h"
#include "engine/StepCodes.h"

// Static storage starts zeroed, so before any run each port reads as kSummaryReady.
PortRunSummary PortRunSummaries[kUiPortCount];

void ClearPortRunSummaries() { std::fill(std::begin(PortRunSummaries), std::end(PortRunSummaries), PortRunSummary{}); }

void StorePortRunSummary(int port, const PortMPContext& context) {
  if (port < 0 || port >= kUiPortCount) return;
  PortRunSummary& summary = PortRunSummaries[port];
  summary = PortRunSummary{};
  summary.Result = context.PortReportRecord.FinalResult;
  summary.MajorStepCode = context.MajorStepCode;
  summary.SubErrorCode = context.SubErrorCode;
  summary.DllApiCode = context.DllApiCode;
  summary.DllStatus = context.DllStatus;
  summary.DllReturnCode = context.DllReturnCode;
  summary.ResultExtra = context.ResultExtra;
  // The sizes of these copies come from the summary's arrays, so the context's arrays must be at
  // least as large.
  std::memcpy(summary.StatusDetail, context.StatusDetail, sizeof summary.StatusDetail);
  std::memcpy(summary.DriveInfo, context.DriveInfoBuffer, sizeof summary.DriveInfo);
  std::memcpy(summary.ShallowEraseFixMap, context.ShallowEraseFixMap, sizeof summary.ShallowEraseFixMap);
  std::memcpy(summary.GradeDieMap, context.GradeDieMap, sizeof summary.GradeDieMap);
  summary.RdtFailFlags = context.RdtFailFlags;
  summary.PretestBadCount = context.PortReportRecord.PretestBadCount;
  summary.SpareBlockCount = context.PortReportRecord.SpareBlockCount;
  std::memcpy(summary.BadBlocksPerChCe, context.BadBlocksPerChCe, sizeof summary.BadBlocksPerChCe);
  std::memcpy(summary.BadBlocksPerPlane, context.BadBlocksPerPlane, sizeof summary.BadBlocksPerPlane);
  std::memcpy(summary.SlcSpeedTable, context.SlcSpeedTable, sizeof summary.SlcSpeedTable);
  summary.PlaneCount = context.PlaneCount;
  // The length is bounded by the field because the text may fill it without a closing NUL.
  const std::string_view speed(context.SpeedRequirementText,
                               strnlen(context.SpeedRequirementText, sizeof context.SpeedRequirementText));
  // Negative values become 0 before the cast; -1 would otherwise turn into 4294967295.
  summary.SpeedRequirement = static_cast<uint32_t>(std::max<int64_t>(0, ParseLeadingInteger(speed)));
}

void StoreAbandonedPortRunSummary(int port, uint8_t step) {
  if (port < 0 || port >= kUiPortCount) return;
  PortRunSummary& summary = PortRunSummaries[port];
  // Counts, maps and library codes stay zero, as there is no context to take them from.
  summary = PortRunSummary{};
  summary.Result = kSummaryFail;
  summary.MajorStepCode = step;
  summary.SubErrorCode = kErrorStopRequest;
}
