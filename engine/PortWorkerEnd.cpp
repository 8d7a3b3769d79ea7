#include "engine/PortWorkerEnd.h"

#include <algorithm>
#include <vector>

#include "engine/PortWorkers.h"
#include "engine/WorkMemory.h"
#include "platform/Clock.h"

namespace {
// Never destroyed: a worker left running at the program's end is not joined.
std::vector<std::unique_ptr<InitQvxDiskThread>>& AbandonedWorkers() {
  static auto* workers = new std::vector<std::unique_ptr<InitQvxDiskThread>>;
  return *workers;
}
}  // namespace

std::optional<bool> EndPortWorker(int port, uint32_t endStart) {
  std::unique_ptr<InitQvxDiskThread>& worker = PortThreads[port];
  if (worker->Abandon()) {
    AbandonedWorkers().push_back(std::move(worker));
    return std::nullopt;
  }
  const uint32_t waited = platform::GetTickCount() - endStart;
  const bool result = worker->Result;
  if (!worker->WaitFor(waited < kFlowEndedWorkerWaitMs ? kFlowEndedWorkerWaitMs - waited : 0)) {
    worker->LeaveBehindAfterFlow();
    AbandonedWorkers().push_back(std::move(worker));
  }
  return result;
}

void ReleaseEndedAbandonedWorkers() {
  auto& workers = AbandonedWorkers();
  std::erase_if(workers, [](const std::unique_ptr<InitQvxDiskThread>& worker) {
    if (!worker->Ended()) return false;
    FreeMemory(worker->Context());
    return true;
  });
}

bool AbandonedWorkerRunning(int port) {
  ReleaseEndedAbandonedWorkers();
  return std::any_of(AbandonedWorkers().begin(), AbandonedWorkers().end(),
                     [port](const std::unique_ptr<InitQvxDiskThread>& worker) {
                       return port < 0 || worker->Port() == port;
                     });
}

bool AbandonedWorkerOnDrive(const PortMapEntry& entry) {
  if (!PortHasDrive(entry)) return false;
  ReleaseEndedAbandonedWorkers();
  return std::any_of(AbandonedWorkers().begin(), AbandonedWorkers().end(),
                     [place = PlaceOf(entry)](const std::unique_ptr<InitQvxDiskThread>& worker) {
                       return worker->DrivePlace() == place;
                     });
}
