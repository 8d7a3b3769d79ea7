#pragma once
// The run end's engine part: each port's worker taken out of the run. A worker whose flow has
// returned is waited for; one that stopped answering (a library call that hangs on its drive)
// cannot be suspended here, so it is abandoned: it leaves PortThreads and does nothing more to
// any drive (engine/InitQvxDiskThread.h), its port takes part in no run until it has ended, and
// its thread object, its hold on its drive, its run's snapshot and its work memory are released
// only then. The program's end does not wait for it. Main thread only.

#include <memory>

#include "engine/InitQvxDiskThread.h"

// Waits for the port's worker when its flow has ended and returns true (the worker stays in
// PortThreads for the caller to read its result and context and destroy it); otherwise abandons
// it and returns false. A port without a worker gives true.
bool EndPortWorker(int port);

// Releases the abandoned workers that have ended since, freeing their work memory.
void ReleaseEndedAbandonedWorkers();
// True while an abandoned worker of the port (any port for -1) still runs.
bool AbandonedWorkerRunning(int port = -1);
