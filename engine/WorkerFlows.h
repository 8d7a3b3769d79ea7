#pragma once
// The flows a worker can run, and the choice among them by the run options of its context:
// the first set of ReadRdtResultRun, QcRunMode, DoClearSmart, DoEraseSysBlock, FfuRunMode and
// DownloadSPI chooses its special flow, none of them the main flow.

#include "engine/PortMPContext.h"

class InitQvxDiskThread;

enum class WorkerFlow { RdtResultRead, QcOnly, ClearSmart, EraseSystemBlock, FirmwareUpdate, SpiDownload, Main };

WorkerFlow SelectWorkerFlow(const PortMPContext& context);

// Runs the flow on the worker; true = pass. A flow that this station does not carry fails the
// port without touching the drive.
bool RunWorkerFlow(WorkerFlow flow, InitQvxDiskThread& worker);
