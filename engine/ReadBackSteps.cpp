/*
 * Checks what the drive returns against the worker's own copies of the written blocks. Both steps
 * wrap the port's controller in a block reader and pass the compare a dump callback. Record then
 * turns the outcome into the return value and, on failure, the context's error code.
 */
#include "engine/ReadBackSteps.h"

#include "engine/InitQvxDiskThread.h"
#include "engine/StepCodes.h"
#include "engine/StoredBlockCompare.h"
#include "engine/WorkerFiles.h"
#include "platform/FixedText.h"

namespace {

// The compare's outcome into the failure record.
bool Record(PortMPContext& context, const ReadBackResult& result) {
  // A passed compare leaves SubErrorCode as it was; an earlier code is not cleared here.
  if (!result.Passed) context.SubErrorCode = result.SubErrorCode;
  return result.Passed;
}

// The callback holds the worker by reference, so it must not outlive it.
ReadBackDump FailedDumpOf(const InitQvxDiskThread& worker) {
  return [&worker](std::string_view name, std::span<const uint8_t> bytes) {
    DumpBufferToFile(worker.Run().TestResultFolder, name, bytes, worker.Port(),
                     platform::FieldText(worker.Context().SerialText), false);
  };
}

QV5813RN* ControllerOf(const PortMPContext& context) {
  return context.PortMapEntry ? context.PortMapEntry->Controller : nullptr;
}

}  // namespace

bool CompareMPInfoData(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  QV5813RN* controller = ControllerOf(context);
  if (!controller) {
    context.SubErrorCode = kErrorReadDriveInfo;
    return false;
  }
  ControllerBlockReader reader(*controller);
  return Record(context, CompareMPInfoData(reader, context.MPInfoBlock, FailedDumpOf(worker)));
}

bool CheckMPInfoAndInfoBlockData(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Read MPInfo/Info Block Compare", 89, true);
  if (!CompareMPInfoData(worker)) return false;
  PortMPContext& context = worker.Context();
  // The controller needs no null test here because CompareMPInfoData has already returned false
  // without one.
  ControllerBlockReader reader(*ControllerOf(context));
  return Record(context, CompareInfoBlockCopies(reader, context.MPInfoBlock, worker.InfoBlockSectors,
                                                context.IspCore0Length, FailedDumpOf(worker)));
}
