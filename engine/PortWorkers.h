#pragma once
// The run start's engine part: the run options copied into a port's context from plain data,
// one worker per taking-part port created suspended and bound to the port's context, and all
// workers resumed together once every port is set up, so none runs while another port is
// prepared. Main thread only.

#include <memory>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/PortMPContext.h"
#include "engine/PortRunDisplay.h"

// Where the run options come from: the station options, the configuration, the run flags of
// the special runs and the tester type of switch group 0.
struct RunOptionSources {
  const __SYSTEM_INI& Options;
  const _TestProcedureStruct& Config;
  uint8_t QcRunMode = 0;
  uint8_t FfuRunMode = 0;
  int TesterType = 0;
};

// The run options of the context (DoPretest to SlcNsPercentageCheck, the numbers and the
// copy-compare block); every other field stays.
void CopyRunOptionsToPortContext(PortMPContext& context, const RunOptionSources& sources);

// The workers of the ports, null where none was created for the run.
extern std::unique_ptr<InitQvxDiskThread> PortThreads[kUiPortCount];

// Sets up the port's worker, suspended, on the library's handle slot of its drive (null: the
// drive is not in the libraries' list): the worker bound to PortMPContexts[port] with that slot,
// the port's bit set in RunningPortMask, the report record begun and, unless the run reads RDT
// results, TotalTestCount counted. False, with nothing changed, when the system gives no thread
// or the slot is missing or holds no drive, or an abandoned worker still works on the port's drive.
bool CreatePortWorker(int port, QvxDriveHandle* handleSlot, PortRunDisplay& display);

// Takes the run's snapshot of the station's records (engine/RunSnapshot.h) with the serials of
// the ports whose bit is set, then resumes each of their workers on it; a worker without its bit
// is dropped.
void ResumePortWorkers();
