/*
 * Gets the ports' worker threads ready for a run and then releases them together. A port's options
 * are first flattened into its PortMPContext; CreatePortWorker then binds a new worker to that
 * context and marks the port as running, and ResumePortWorkers hands the marked workers one
 * snapshot and starts them. The option copy has to come before the worker's creation, because
 * CreatePortWorker reads ReadRdtResultRun from the context to decide whether the run is counted.
 * The steps share PortMPContexts, PortThreads and the running-port mask.
 */
#include "engine/PortWorkers.h"

#include <cstring>
#include <system_error>

#include "engine/PortWorkerEnd.h"
#include "engine/PretestReport.h"
#include "engine/RunSnapshot.h"
#include "engine/RunState.h"

std::unique_ptr<InitQvxDiskThread> PortThreads[kUiPortCount];

namespace {
// Tests the full 64-bit value before narrowing: a plain cast to uint8_t would turn 256 into 0 and
// lose a set option.
uint8_t Flag(int64_t value) { return value != 0 ? 1 : 0; }
}  // namespace

void CopyRunOptionsToPortContext(PortMPContext& context, const RunOptionSources& sources) {
  const __SYSTEM_INI& options = sources.Options;
  const _TestProcedureStruct& config = sources.Config;
  context.DoPretest = Flag(config.DoPretest);
  context.ProgramISP = Flag(config.ProgramISP);
  context.DownloadSPI = Flag(config.DownloadSPI);
  context.ProgramRDT = Flag(config.ProgramRDT);
  context.CheckRDTResult = Flag(config.CheckRDTResult);
  context.CheckTProg = Flag(config.CheckTProg);
  context.SetPMIC = Flag(options.SetPMIC);
  context.DoNotCheckFlashConfiguration = Flag(options.DoNotCheckFlashConfiguration);
  context.ReadRdtResultRun = Flag(config.ReadRdtResultRun);
  context.DoClearSmart = Flag(options.DoClearSmart);
  context.TestWritePerformance = Flag(config.TestWritePerformance);
  context.EnShallowEraseChk = Flag(options.EnShallowEraseChk);
  context.QcRunMode = Flag(sources.QcRunMode);
  context.DoQC = Flag(config.DoQC);
  context.ShowMoreIDEMA = Flag(options.ShowMoreIDEMA);
  context.DoCopyCompare = Flag(config.DoCopyCompare);
  context.CheckPCIeLane = Flag(config.CheckPCIeLane);
  context.KeepRDTResult = Flag(config.KeepRDTResult);
  context.EnableDebugLog = Flag(options.EnableDebugLog);
  context.DoEraseSysBlock = Flag(options.DoEraseSysBlock);
  context.OnlyCheckB1xSameGrade = Flag(options.OnlyCheckB1xSameGrade);
  context.CheckB1xMix = Flag(options.CheckB1xMix);
  context.KMBMPMode = Flag(options.KMBMPMode);
  context.Halvard = Flag(options.Halvard);
  context.Brevik = Flag(options.Brevik);
  context.FWAuthentication = Flag(options.FWAuthentication);
  context.DownloadRXMPISP = Flag(config.DownloadRXMPISP);
  context.LoadA2 = Flag(options.LoadA2);
  context.ShowSmartTemperature = Flag(options.ShowSmartTemperature);
  context.FfuRunMode = Flag(sources.FfuRunMode);
  context.RomCodeTagBound = Flag(options.RomCodeTagBound);
  context.SlcTProgSorting = Flag(config.SlcTProgSorting);
  context.TlcTProgSorting = Flag(config.TlcTProgSorting);
  context.SlcNsPercentageCheck = Flag(config.SlcNsPercentageCheck);
  context.PretestOption = static_cast<uint32_t>(config.PretestOption);
  context.TesterType = static_cast<uint32_t>(sources.TesterType);
  context.RDTResultSize = static_cast<uint32_t>(options.RDTResultSize);
  context.SLCTProgTime = static_cast<uint32_t>(config.SLCTProgTime);
  context.TLCTProgTime = static_cast<uint32_t>(config.TLCTProgTime);
  context.SlcNsPercentage = static_cast<uint32_t>(config.SlcNsPercentage);
  // The copy starts at ClearCopyCompare and runs to the end of TestProcedureFields. A field added
  // behind it changes that length and stops the build here until CopyCompareBlock is resized too.
  static_assert(sizeof context.CopyCompareBlock == sizeof(TestProcedureFields) - offsetof(TestProcedureFields, ClearCopyCompare));
  std::memcpy(context.CopyCompareBlock, &config.ClearCopyCompare, sizeof context.CopyCompareBlock);
}

bool CreatePortWorker(int port, QvxDriveHandle* handleSlot, PortRunDisplay& display) {
  PortMPContext& context = PortMPContexts[port];
  // A drive that an abandoned worker still works on is that worker's.
  if (context.PortMapEntry != nullptr && AbandonedWorkerOnDrive(*context.PortMapEntry)) return false;
  // Held in a local until the last refusal below has passed, so a false return leaves the port's
  // old PortThreads entry, its context and the mask as they were.
  std::unique_ptr<InitQvxDiskThread> worker;
  try {
    worker = std::make_unique<InitQvxDiskThread>(display);
  } catch (const std::system_error&) {
    return false;
  }
  if (handleSlot == nullptr || *handleSlot == 0) return false;  // the worker, never resumed, ends unrun
  context.HandleSlot = handleSlot;
  worker->StopRequest = false;
  worker->CopyCompareRunning = false;
  worker->SetPortContext(&context);
  // The assignment destroys a worker that this entry may still hold from before.
  PortThreads[port] = std::move(worker);
  AddRunningPort(port);
  BeginPortReport(context);
  if (!context.ReadRdtResultRun) ++TotalTestCount;
  return true;
}

void ResumePortWorkers() {
  // Read once: from the first resume on, the workers change the mask.
  const uint32_t taking = RunningPorts();
  const std::shared_ptr<const RunSnapshot> run = TakeRunSnapshot(taking);
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortThreads[port]) continue;
    if (taking & PortBit(port)) {
      // The snapshot goes in before the resume, since the worker may run from that moment on.
      PortThreads[port]->SetRunSnapshot(run);
      PortThreads[port]->Resume();
    } else {
      // Destroys the worker without resuming it and leaves a null entry, which the loop skips at
      // the next start.
      PortThreads[port].reset();
    }
  }
}
