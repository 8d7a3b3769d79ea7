#pragma once
// The per-port production worker: one thread per port for the length of a run. The run start
// creates it suspended, hands it the port's context and the run's snapshot and resumes all
// workers together. It runs one flow against its drive, reading the run's records (options,
// configuration, run files, entry table) only through its snapshot, reaching its drive through a
// hold of its own on the port's drive (device/HeldPortDrive.h), which the context's port-map
// entry names while the worker exists, and calling the libraries on the port's slot of
// DriveHandleInfo. It ends in a fixed order: the fixture slot's pass or fail indicator (under
// "ThreadLed"), the context marked finished, then the port's bit of RunningPortMask cleared
// (under "ThreadMap"), so a port whose bit is clear has a finished context; a worker left behind
// clears no bit. It shows its run only through the display it was made with.
//
// A worker that its run's end abandoned (engine/PortWorkerEnd.h) does nothing more to any drive:
// its flow ends before its next step, its library calls take a slot that holds no drive (the
// next run's drive open may have put another drive in the port's slot), its device-layer
// requests fail on its revoked hold, and it shows nothing and sets no indicator: the run ended
// without it, and the drives, the window, the fixture and its port (with a fresh context) belong
// to the runs after it. A worker whose flow had returned but that has not ended within the run
// end's wait (its indicator command does not answer, or another's holds the lock) is left behind
// too: its result stands, and it sets no indicator that it has not begun to set.
//
// The routines the flows share between and after their steps are members: the status display,
// the stop check, the trace file and the device display.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/HeldPortDrive.h"
#include "engine/HandleSlotRef.h"
#include "engine/PortMPContext.h"
#include "engine/PortRunDisplay.h"
#include "engine/RunSnapshot.h"
#include "platform/Thread.h"

class InitQvxDiskThread {
 public:
  // Created suspended; throws std::system_error when the system gives no thread.
  explicit InitQvxDiskThread(PortRunDisplay& display);
  // Joins a resumed worker (one never resumed ends without running), then gives the context its
  // port's entry of PortMap back.
  ~InitQvxDiskThread();
  InitQvxDiskThread(const InitQvxDiskThread&) = delete;
  InitQvxDiskThread& operator=(const InitQvxDiskThread&) = delete;

  // Binds the worker to the port's context, on the library handle slot that the context names
  // (none without one) and a hold of its own on the drive of the context's port-map entry, which
  // the context names instead from now on; and to the run's snapshot. Both before it is resumed.
  void SetPortContext(PortMPContext* context);
  void SetRunSnapshot(std::shared_ptr<const RunSnapshot> run) { run_ = std::move(run); }
  void Resume() { thread_.Resume(); }
  bool Started() const { return thread_.Started(); }
  // The thread's body has returned: nothing of the worker runs any more.
  bool Ended() const { return thread_.Finished(); }
  // True when the worker has ended within the time-out (station milliseconds, or INFINITE).
  bool WaitFor(uint32_t timeoutMilliseconds) { return thread_.WaitFor(timeoutMilliseconds); }

  // The pending status update.
  PortColor StatusColor = PortColor::Black;
  int32_t StatusProgress = 0;
  int32_t FormatFileSystem = 0;  // the file system of the formatting step
  // Bytes of the drive's info block that a failed pretest writes back.
  uint32_t IspCodeLength = 0;
  uint32_t InfoBlockSectors = 0;  // the info block's size in sectors, from the info-block step
  PortMPContext* PortContext = nullptr;
  bool RdtResultFound = false;         // the drive holds a finished RDT result that the pretest uses
  bool RdtResultFromSysBlock = false;  // that result is read from the drive's system block
  bool IspBlockFound = false;          // the system-block dump reported ISP code
  bool InfoBlockRestorable = false;    // a failure from now on restores the drive's old info block
  std::string TracePath;               // the port's trace file (CreateTraceFile)
  char FormatDriveLetter = 0;          // the drive letter given for formatting, 0 none
  // The formatting did not find the drive: the status that says so; null while it did.
  const char* FormatTargetLost = nullptr;
  uint8_t DriveRunMode = 0;            // the run mode the drive reported at the start of the main flow
  uint8_t CurrentLaneWidth = 0;        // the PCIe lane width the lane check read
  std::string StatusText;
  // The main flow's copy of the run's manufacturing key, taken at its start.
  uint8_t ManufacturingKey[kManufacturingKeyFileSize] = {};
  // Set by the main thread at the run's time limit; the flows' stop checks read it.
  std::atomic<bool> StopRequest{false};
  // The flow's result, true = pass; it counts once the flow has returned (FlowEnded).
  std::atomic<bool> Result{false};
  std::atomic<bool> CopyCompareRunning{false};  // set while the copy compare runs
  // The station tick of the copy compare's start and of each chunk it moved since.
  std::atomic<uint32_t> CopyCompareMovedAt{0};
  // The worker's slot indicator is set: the port's fixture board answered its command.
  std::atomic<bool> SlotIndicatorSet{false};

  // The flow has returned: from then on the worker writes only its running and finished bytes
  // and the port's bit, so the main thread may read the context and the result.
  bool FlowEnded() const {
    const EndState end = end_.load();
    return end == EndState::FlowEnded || end == EndState::LeftAfterFlow;
  }
  // The run's end left the worker behind, before or after its flow returned.
  bool Abandoned() const {
    const EndState end = end_.load();
    return end == EndState::Abandoned || end == EndState::LeftAfterFlow;
  }
  // The run's end leaves the worker behind, unless its flow has returned: true when it did. Its
  // stop is requested, its library calls take a slot without a drive and its hold on its drive
  // is revoked. Exactly one of this and the flow's return wins. Main thread only.
  bool Abandon();
  // The run's end leaves behind a worker whose flow has returned: its result stands, and it
  // sends no indicator command that it has not sent yet. Main thread only.
  void LeaveBehindAfterFlow();

  PortMPContext& Context() const { return *PortContext; }
  int Port() const { return static_cast<int>(PortContext->UiPortIndex); }
  // The place (PlaceOf) of the drive the worker holds; none without one.
  std::optional<uint32_t> DrivePlace() const { return drivePlace_; }
  // The run's records and the libraries' entries as the run started.
  const RunSnapshot& Run() const { return *run_; }
  const DllEntryTable& Entries() const { return run_->Entries; }
  // The handle slot that the libraries' entries take, at each call (engine/HandleSlotRef.h).
  HandleSlotRef HandleSlot() const { return HandleSlotRef(handleSlot_); }
  // The controller object of the port's drive, reached through its port-map entry; null: none.
  QV5813RN* Controller() const { return PortContext->PortMapEntry ? PortContext->PortMapEntry->Controller : nullptr; }

  // Runs the flow that the context's run options choose; true = pass.
  bool RunSelectedFlow();

  // Shows the status on the port's controls and waits until they show it, then pauses for
  // `sleepMs` when above 0.
  void UpdatePortStatus(int progress, std::string text, uint32_t sleepMs, PortColor color);
  // A step's status: green with a 200 ms pause when `ok`, else red with 50 ms; nothing in the
  // KMB mode, whose operator page shows only the compact result.
  void ShowStepStatus(std::string text, int progress, bool ok);

  // The failure record cleared (final result preset to fail) with the flow's RDT flags.
  void ResetPortStatus();
  // True, with step F0h and error 90h recorded, when a stop was requested.
  bool CheckStopRequest();

  // The port's trace file of today, "Log File/Trace/<yyyymmdd>_Port<i>_Trace.txt", begun with
  // its header line when new; never truncated.
  void CreateTraceFile();
  // Appends to the trace file when the port's EnableDebugLog is set; a file that cannot be
  // opened loses the text silently.
  void AppendTrace(std::string_view text);

  // The last step of the main flow: step 63h, the device lines shown, 100 ms pause.
  void UpdateDeviceInformation();
  // The device lines read and shown on the port.
  void SyncDeviceInformation();
  // The device lines of the port: the identity (from the drive or the run's data, by the pretest
  // library's date), the bad counts into the report record, the capacity and the run mode. A
  // failing library call records its codes and ends the reading; the lines read so far remain.
  DeviceInformation ReadDeviceInformation();
  // The compact result of the operator page.
  void ShowFinalResult();
  // The drive information into the context's buffer, whatever the flow's outcome; not looked at.
  void ReadDriveInfoToContext();

 private:
  enum class EndState : uint8_t { Running, FlowEnded, LeftAfterFlow, Abandoned };

  void Execute();
  // The fixture slot's pass or fail indicator of the flow's result, unless the worker was left
  // behind meanwhile.
  void SetSlotIndicator();

  PortRunDisplay& display_;
  std::shared_ptr<const RunSnapshot> run_;
  std::atomic<EndState> end_{EndState::Running};
  std::atomic<QvxDriveHandle*> handleSlot_{nullptr};
  QvxDriveHandle noDriveSlot_ = 0;  // the slot of an abandoned worker's calls
  std::optional<HeldPortDrive> drive_;
  ::PortMapEntry* mappedEntry_ = nullptr;  // the context's entry before the worker held its drive
  std::optional<uint32_t> drivePlace_;
  platform::Thread thread_;  // last: its body uses every field above
};
