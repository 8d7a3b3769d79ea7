#pragma once
// The run end's engine part: each port's worker taken out of the run. A worker whose flow has
// returned is waited for, within a bound: its fixture-indicator command may not answer (or wait
// behind another's that does not). One that stopped answering (a library call that hangs on its
// drive) cannot be suspended here, so it is abandoned: it leaves PortThreads with its port's
// context, the port going on with a fresh one (PortContextTable::HandOver), and does nothing more
// to any drive (engine/InitQvxDiskThread.h); its drive takes part in no run until it has ended,
// wherever a scan puts the drive, and its thread object, its hold on its drive, its context, its
// run's snapshot and its work memory are released only then. A worker whose flow returned but
// that has not ended within the bound is left behind in the same way, with its result. The
// program's end does not wait for them. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/InitQvxDiskThread.h"

// How long a run's end waits, for all its workers together, for those whose flows have returned
// to set their indicators and end (station milliseconds). An indicator command of a board that
// answers takes milliseconds, and twelve of them in turn well under this.
inline constexpr uint32_t kFlowEndedWorkerWaitMs = 5000;

// The worker of a port that has one, taken out of the run whose end began waiting at station
// tick `endStart`: its flow's result when the flow has returned, nullopt when it had not (it is
// abandoned, with no result). A worker that has ended stays in PortThreads for the caller to read
// the context and destroy it; one left behind leaves PortThreads and takes its context along, the
// port going on with a fresh one. So the caller takes the worker's context (Context()) before the
// call: that of a worker left behind after its flow still holds what its flow wrote, and lives
// until a release of the ended abandoned workers (below) finds the worker ended.
std::optional<bool> EndPortWorker(int port, uint32_t endStart);

// Releases the abandoned workers that have ended since, freeing their work memory.
void ReleaseEndedAbandonedWorkers();
// True while an abandoned worker of the port (any port for -1) still runs.
bool AbandonedWorkerRunning(int port = -1);
// True while an abandoned worker still runs on the drive at the entry's place, on whatever port
// a scan has put it since; false for an entry without a drive.
bool AbandonedWorkerOnDrive(const PortMapEntry& entry);
