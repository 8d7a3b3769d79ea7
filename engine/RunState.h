#pragma once
// The run state that the main window and the engine share: the flags of a run's life, the pass
// and fail counts, the modes set by the command line and the special-run buttons, the RDT
// result memory and the three named mutexes of the workers. All zero at program start; the
// main window's creation resets them (InitGlobalVariables) before anything reads them.

#include <cstddef>
#include <cstdint>

#include "engine/RdtResultBlock.h"
#include "platform/NamedMutex.h"

struct PortMPContext;

extern uint8_t MPRunFinished;         // a run ended and its results are shown
extern uint8_t TesterPowerRestored;   // the fixture's power was switched back on after that run
extern uint8_t RdtPowerOffPending;    // an RDT read left the drives powered off
extern uint8_t DeviceChangeStopDone;  // the stop after an RDT read found other drives in the slots
extern uint8_t OneButtonRdtRun;
extern uint8_t RepeatMPChecked;
extern uint8_t StopAllOnError;
extern uint32_t PassCount;
extern uint32_t FailCount;
extern uint32_t TotalTestCount;
extern uint8_t QcRunMode;       // every run is a QC-only run
extern uint8_t FfuRunMode;      // the run being started is a firmware update
extern uint8_t AutoRunMode;     // "/s": a run starts at the first show, the program ends after it
extern uint8_t NoCloseAfterRun; // "/noClose" after "/s": the program stays after that run
extern uint8_t OneSlotTesterPresent;
// The run timers: the run's time limit was reached (every worker is asked to stop), and the
// seconds since the run started (compared with the cut-off).
extern uint8_t FailTimeOutExpired;
extern uint32_t ElapsedSeconds;
// Per port, the result code the line computer is sent at the end of a run: the error code of a
// passed port, the step code of a failed one, and kLinePortNotRun, as for a port the command did
// not name, for one that did not run (every port's code is that from the run's start on).
inline constexpr uint8_t kLinePortNotRun = 0xFF;
extern uint8_t LinePortResults[12];
// The system's drive letters when the run started (bit 0 = A:); the formatting step gives a
// drive a letter outside them.
extern uint32_t UsedDriveLetterMask;

// The RDT results of the twelve ports, one 163,840-byte block each; allocated only with
// [OPTION] ReadRDTThenPowerOff.
inline constexpr size_t kRdtResultBlockSize = 163840;
inline constexpr size_t kRdtResultMemorySize = 12 * kRdtResultBlockSize;
extern uint8_t* RdtResultMemory;
// A new zeroed block (an earlier one is freed); false, with a null pointer, when memory is short.
bool AllocateRdtResultMemory();
void FreeRdtResultMemory();
// The memory allocated when it is not there yet (an RDT read of the page or of a run needs it
// whatever the option said at start); false when memory is short.
bool EnsureRdtResultMemory();
// The stored block of a UI port; null without the memory.
RdtResultBlock* StoredRdtResult(int port);
// At the end of an RDT read run: the port's result and read status from its context into
// RdtResultMemory (when it is there) and PortRdtReadStatus.
void StoreRdtReadResult(int port, const PortMPContext& context);

// "ThreadMap" guards RunningPortMask, "ThreadLed" serialises the workers' slot-indicator
// commands, "ThreadFormat" the choice of a free drive letter before formatting. Invalid until
// CreateRunMutexes; they live until the process ends.
extern platform::NamedMutex ThreadMapMutex;
extern platform::NamedMutex ThreadLedMutex;
extern platform::NamedMutex ThreadFormatMutex;
void CreateRunMutexes();

// RunningPortMask read, and changed on the main thread, under "ThreadMap" once that exists.
uint32_t RunningPorts();
void AddRunningPort(int port);
void ClearRunningPorts();
