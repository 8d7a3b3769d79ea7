/*
 * Holds the run's shared flags, counters, RDT result memory and named mutexes, with the functions
 * that manage them. The RDT memory is one flat allocation cut into a block per port, filled from a
 * worker's context by StoreRdtReadResult. Access to RunningPortMask through the functions here
 * passes UnderThreadMap, which locks once CreateRunMutexes has run.
 */
#include "engine/RunState.h"

#include "device/PortMap.h"
#include "engine/PortMPContext.h"
#include "platform/ZeroFill.h"

uint8_t MPRunFinished = 0;
uint8_t TesterPowerRestored = 0;
uint8_t RdtPowerOffPending = 0;
uint8_t DeviceChangeStopDone = 0;
uint8_t OneButtonRdtRun = 0;
uint8_t RepeatMPChecked = 0;
uint8_t StopAllOnError = 0;
uint32_t PassCount = 0;
uint32_t FailCount = 0;
uint32_t TotalTestCount = 0;
uint8_t QcRunMode = 0;
uint8_t FfuRunMode = 0;
uint8_t AutoRunMode = 0;
uint8_t NoCloseAfterRun = 0;
uint8_t OneSlotTesterPresent = 0;
uint32_t UsedDriveLetterMask = 0;
uint8_t FailTimeOutExpired = 0;
uint32_t ElapsedSeconds = 0;
uint8_t LinePortResults[12] = {};

uint8_t* RdtResultMemory = nullptr;

platform::NamedMutex ThreadMapMutex;
platform::NamedMutex ThreadLedMutex;
platform::NamedMutex ThreadFormatMutex;

bool AllocateRdtResultMemory() {
  // Frees the earlier block first, so pointers obtained from StoredRdtResult before this call are
  // no longer valid.
  FreeRdtResultMemory();
  RdtResultMemory = platform::NewZeroed(kRdtResultMemorySize);
  return RdtResultMemory != nullptr;
}

void FreeRdtResultMemory() {
  delete[] RdtResultMemory;
  // The null pointer lets EnsureRdtResultMemory allocate again and makes a repeated free harmless.
  RdtResultMemory = nullptr;
}

bool EnsureRdtResultMemory() { return RdtResultMemory != nullptr || AllocateRdtResultMemory(); }

RdtResultBlock* StoredRdtResult(int port) {
  if (RdtResultMemory == nullptr || port < 0 || port >= kUiPortCount) return nullptr;
  // Port 2, for example, starts at byte 2 x 163,840 = 327,680.
  return reinterpret_cast<RdtResultBlock*>(RdtResultMemory + size_t(port) * kRdtResultBlockSize);
}

void CreateRunMutexes() {
  ThreadMapMutex = platform::NamedMutex::Create("ThreadMap");
  ThreadLedMutex = platform::NamedMutex::Create("ThreadLed");
  ThreadFormatMutex = platform::NamedMutex::Create("ThreadFormat");
}

namespace {
// Runs the access to RunningPortMask under "ThreadMap", or as it is before that exists.
template <typename Access>
auto UnderThreadMap(Access access) {
  if (!ThreadMapMutex.IsValid()) return access();
  // The lock is held until the access returns, so the read and write of an update such as |= stay
  // together.
  platform::NamedMutexLock lock(ThreadMapMutex);
  return access();
}
}  // namespace

uint32_t RunningPorts() {
  return UnderThreadMap([] { return RunningPortMask; });
}

void AddRunningPort(int port) {
  UnderThreadMap([port] { RunningPortMask |= PortBit(port); });
}

void ClearRunningPorts() {
  UnderThreadMap([] { RunningPortMask = 0; });
}

void StoreRdtReadResult(int port, const PortMPContext& context) {
  // Tested here as well because the status below is stored even when there is no result memory.
  if (port < 0 || port >= kUiPortCount) return;
  if (RdtResultBlock* stored = StoredRdtResult(port)) *stored = context.RdtResultCopy;
  PortRdtReadStatus[port] = context.RdtReadStatus;
}
