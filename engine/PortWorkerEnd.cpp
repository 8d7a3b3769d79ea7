#include "engine/PortWorkerEnd.h"

#include <algorithm>
#include <vector>

#include "engine/PortWorkers.h"
#include "engine/WorkMemory.h"
#include "platform/Clock.h"

namespace {
// A worker left behind with the context it works on; the context outlives the worker, whose end
// gives the context its port-map entry back.
struct AbandonedWorker {
  std::unique_ptr<PortMPContext> context;
  std::unique_ptr<InitQvxDiskThread> worker;
};

// Never destroyed: a worker left running at the program's end is not joined.
std::vector<AbandonedWorker>& AbandonedWorkers() {
  static auto* workers = new std::vector<AbandonedWorker>;
  return *workers;
}

void LeaveBehind(int port) {
  AbandonedWorkers().push_back({PortMPContexts.HandOver(port), std::move(PortThreads[port])});
}
}  // namespace

std::optional<bool> EndPortWorker(int port, uint32_t endStart) {
  InitQvxDiskThread& worker = *PortThreads[port];
  if (worker.Abandon()) {
    LeaveBehind(port);
    return std::nullopt;
  }
  const uint32_t waited = platform::GetTickCount() - endStart;
  const bool result = worker.Result;
  if (!worker.WaitFor(waited < kFlowEndedWorkerWaitMs ? kFlowEndedWorkerWaitMs - waited : 0)) {
    worker.LeaveBehindAfterFlow();
    LeaveBehind(port);
  }
  return result;
}

void ReleaseEndedAbandonedWorkers() {
  std::erase_if(AbandonedWorkers(), [](AbandonedWorker& left) {
    if (!left.worker->Ended()) return false;
    FreeMemory(*left.context);
    // Now, while its context lives: the erase moves the context over before the worker.
    left.worker.reset();
    return true;
  });
}

bool AbandonedWorkerRunning(int port) {
  ReleaseEndedAbandonedWorkers();
  return std::any_of(AbandonedWorkers().begin(), AbandonedWorkers().end(),
                     [port](const AbandonedWorker& left) { return port < 0 || left.worker->Port() == port; });
}

bool AbandonedWorkerOnDrive(const PortMapEntry& entry) {
  if (!PortHasDrive(entry)) return false;
  ReleaseEndedAbandonedWorkers();
  return std::any_of(AbandonedWorkers().begin(), AbandonedWorkers().end(),
                     [place = PlaceOf(entry)](const AbandonedWorker& left) { return left.worker->DrivePlace() == place; });
}
