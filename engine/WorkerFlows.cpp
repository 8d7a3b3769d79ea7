/*
 * Turns the run options of a port's context into one flow and runs it. SelectWorkerFlow makes the
 * choice, and RunWorkerFlow looks it up in a table of functions that take the worker and return
 * true for a pass.
 */
#include "engine/WorkerFlows.h"

#include "engine/DownloadSpiFlow.h"
#include "engine/EraseSystemBlockFlow.h"
#include "engine/FirmwareUpdateFlow.h"
#include "engine/InitCardFlow.h"
#include "engine/IspDriveFlows.h"
#include "engine/RdtResultReadFlow.h"

namespace {
struct FlowEntry {
  WorkerFlow Flow;
  bool (*Run)(InitQvxDiskThread& worker);
};

// The flows the station carries.
constexpr FlowEntry kFlows[] = {
    {WorkerFlow::QcOnly, QcOnlyFlow},
    {WorkerFlow::ClearSmart, ClearSmartFlow},
    {WorkerFlow::EraseSystemBlock, EraseSystemBlockFlow},
    {WorkerFlow::FirmwareUpdate, FirmwareUpdateFlow},
    {WorkerFlow::SpiDownload, DownloadSpiFlow},
    {WorkerFlow::Main, InitCardFlow},
    {WorkerFlow::RdtResultRead, ReadRdtResultFlow},
};
}  // namespace

WorkerFlow SelectWorkerFlow(const PortMPContext& context) {
  // The order of the tests is the priority when several options are set: with QcRunMode and
  // DownloadSPI both set, the QC flow runs and the SPI download does not.
  if (context.ReadRdtResultRun) return WorkerFlow::RdtResultRead;
  if (context.QcRunMode) return WorkerFlow::QcOnly;
  if (context.DoClearSmart) return WorkerFlow::ClearSmart;
  if (context.DoEraseSysBlock) return WorkerFlow::EraseSystemBlock;
  if (context.FfuRunMode) return WorkerFlow::FirmwareUpdate;
  if (context.DownloadSPI) return WorkerFlow::SpiDownload;
  return WorkerFlow::Main;
}

bool RunWorkerFlow(WorkerFlow flow, InitQvxDiskThread& worker) {
  for (const FlowEntry& entry : kFlows) {
    if (entry.Flow == flow) return entry.Run(worker);
  }
  // Reached only by a flow without a table row, so a new WorkerFlow value needs a row in kFlows or
  // its ports fail.
  return false;
}
