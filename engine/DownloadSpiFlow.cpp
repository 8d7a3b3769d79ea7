/*
 * Runs the SPI programming from start to end: port status reset, work memory set up, MPISP
 * downloaded, SPI image sent, status table dumped, memory freed. DownloadSpi does the steps and
 * stops at the first failure, while DownloadSpiFlow wraps it so that the dump and the clean-up
 * happen on every outcome.
 */
#include "engine/DownloadSpiFlow.h"

#include <span>

#include "engine/DllEntryPoints.h"
#include "engine/DownloadSteps.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "platform/FixedText.h"

namespace {
constexpr uint32_t kSpiImageSectors = 128;
constexpr int kProgramSpiProgress = 50;

bool DownloadSpi(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  if (!InitMemory(context, worker.Run().Options)) {
    RecordStepCode(context, kStepInitMemory);
    context.SubErrorCode = kErrorInitMemory;
    worker.ShowStepStatus("Init Memory Fail", kInitMemoryFailProgress, false);
    return false;
  }
  // Each step code is recorded before its work starts, so a failure inside DownloadMPISP or
  // ProgramSpiRom is already tied to the right step.
  RecordStepCode(context, kStepDownloadMpisp);
  if (!DownloadMPISP(worker)) {
    worker.ShowStepStatus("Download SPI: Download MPISP Fail", 0, false);
    return false;
  }
  RecordStepCode(context, kStepDownloadIsp);
  const bool programmed = ProgramSpiRom(worker);
  if (programmed) {
    worker.ShowStepStatus("Download SPI Pass", 100, true);
  } else {
    worker.ShowStepStatus("Download SPI Fail", 0, false);
  }
  return programmed;
}

}  // namespace

bool ProgramSpiRom(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  worker.ShowStepStatus("Download SPI", kProgramSpiProgress, true);
  if (worker.Entries().dll_QvxDataOutVendorCmdProgSpiRom(worker.HandleSlot(), context.SpiImage, kSpiImageSectors,
                                                         StatusTableOf(context))) {
    return true;
  }
  // The number of the refused call is stored along with the library's status, so the two describe
  // the same call.
  context.DllApiCode = kApiProgSpiRom;
  CopyLibraryStatus(context);
  return false;
}

bool DownloadSpiFlow(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  worker.ResetPortStatus();
  const bool passed = DownloadSpi(worker);
  // The dump comes before FreeMemory, while the work memory is still there, and is left out when
  // there is no status table, which can matter after a failed InitMemory.
  if (const uint8_t* statusTable = StatusTableOf(context)) {
    DumpBufferToFile(worker.Run().TestResultFolder, "StatusTable.bin", std::span(statusTable, kDefaultStatusTableBytes),
                     worker.Port(), platform::FieldText(context.SerialText), passed);
  }
  // Reached after a failed InitMemory too, since every return of DownloadSpi comes back here.
  FreeMemory(context);
  return passed;
}
