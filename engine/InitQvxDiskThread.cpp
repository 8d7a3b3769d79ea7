/*
 * Runs one port's flow on its own thread and settles how that run ends. Execute and Abandon
 * compete for one atomic end state: whichever first moves it away from Running decides whether the
 * flow's result goes on to the fixture or the worker is left behind. Display and indicator calls
 * check that state before they act, so a worker left behind starts no new output. The flows call
 * the status, stop and trace helpers, which work on the bound context, so SetPortContext has to
 * come first.
 */
#include "engine/InitQvxDiskThread.h"

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFlows.h"
#include "platform/Files.h"
#include "platform/Format.h"

namespace {
constexpr uint32_t kStepOkPauseMs = 200;
constexpr uint32_t kStepFailPauseMs = 50;
constexpr std::string_view kTraceHeader = "============ Log MP initial card flow to File ============\r\n";
}  // namespace

InitQvxDiskThread::InitQvxDiskThread(PortRunDisplay& display) : display_(display), thread_([this] { Execute(); }) {}

InitQvxDiskThread::~InitQvxDiskThread() {
  // The wait comes before the entry is given back, because a flow still running reaches its drive
  // through PortContext->PortMapEntry.
  if (thread_.Started()) thread_.WaitFor(platform::INFINITE);
  if (PortContext != nullptr && drive_) PortContext->PortMapEntry = mappedEntry_;
}

void InitQvxDiskThread::SetPortContext(PortMPContext* context) {
  // On a rebind the old context gets its original entry back before the hold is dropped; it would
  // otherwise go on naming the entry of a hold that has ended.
  if (PortContext != nullptr && drive_) PortContext->PortMapEntry = mappedEntry_;
  drive_.reset();
  drivePlace_.reset();
  PortContext = context;
  handleSlot_ = context != nullptr ? context->HandleSlot : nullptr;
  if (context == nullptr || context->PortMapEntry == nullptr) return;
  mappedEntry_ = context->PortMapEntry;
  if (PortHasDrive(*mappedEntry_)) drivePlace_ = PlaceOf(*mappedEntry_);
  drive_.emplace(*mappedEntry_);
  context->PortMapEntry = &drive_->Entry();
}

bool InitQvxDiskThread::Abandon() {
  EndState running = EndState::Running;
  // Fails with nothing changed when the flow has already returned, and also on a second call. Once
  // it succeeds, status updates begun afterwards are not shown, including those for failures that
  // the lines below cause in the flow.
  if (!end_.compare_exchange_strong(running, EndState::Abandoned)) return false;
  StopRequest = true;
  handleSlot_ = &noDriveSlot_;
  if (drive_) drive_->Revoke();
  return true;
}

void InitQvxDiskThread::LeaveBehindAfterFlow() { end_ = EndState::LeftAfterFlow; }

void InitQvxDiskThread::Execute() {
  if (PortContext == nullptr || !run_) return;
  PortMPContext& context = *PortContext;
  context.Running = 1;
  context.Finished = 0;
  // Stored before the end state changes, so a thread that sees FlowEnded also sees the finished
  // result.
  Result = RunSelectedFlow();
  EndState running = EndState::Running;
  if (end_.compare_exchange_strong(running, EndState::FlowEnded)) SetSlotIndicator();
  context.Running = 0;
  context.Finished = 1;
  platform::NamedMutexLock lock(ThreadMapMutex);
  // Left behind, the worker's run has ended without it: the port's bit is the next run's.
  if (!Abandoned()) RunningPortMask &= ~PortBit(static_cast<int>(context.UiPortIndex));
}

void InitQvxDiskThread::SetSlotIndicator() {
  platform::NamedMutexLock lock(ThreadLedMutex);
  // Left behind while another worker's indicator command held the lock: the fixture is the next
  // runs' now.
  if (Abandoned()) return;
  // The context counts ports from 0, the indicator commands from 1: UiPortIndex 3 addresses port
  // 4.
  const uint32_t portNumber = PortContext->UiPortIndex + 1;
  SlotIndicatorSet = Result ? SetTesterPortPassIndicator(portNumber) : SetTesterPortFailIndicator(portNumber);
}

bool InitQvxDiskThread::RunSelectedFlow() { return RunWorkerFlow(SelectWorkerFlow(*PortContext), *this); }

void InitQvxDiskThread::UpdatePortStatus(int progress, std::string text, uint32_t sleepMs, PortColor color) {
  StatusProgress = progress;
  StatusText = std::move(text);
  StatusColor = color;
  if (!Abandoned()) display_.ShowPortStatus(Port(), PortStatus{StatusProgress, StatusText, StatusColor});
  if (sleepMs > 0) Delay(sleepMs);
}

void InitQvxDiskThread::ShowStepStatus(std::string text, int progress, bool ok) {
  if (PortContext->KMBMPMode) return;
  if (ok) {
    UpdatePortStatus(progress, std::move(text), kStepOkPauseMs, PortColor::Green);
  } else {
    UpdatePortStatus(progress, std::move(text), kStepFailPauseMs, PortColor::Red);
  }
}

void InitQvxDiskThread::ResetPortStatus() {
  ResetFailureRecord(*PortContext);
  RdtResultFound = false;
  RdtResultFromSysBlock = false;
}

// The request stays set, so each later check also returns true and writes the stop codes over
// those recorded before.
bool InitQvxDiskThread::CheckStopRequest() {
  if (!StopRequest) return false;
  RecordStepCode(*PortContext, kStepStopRequest);
  PortContext->SubErrorCode = kErrorStopRequest;
  return true;
}

void InitQvxDiskThread::CreateTraceFile() {
  // The date is read once, so a run that passes midnight keeps appending to the file it began
  // with.
  const platform::SystemTime today = platform::GetLocalTime();
  TracePath = platform::Format("%s%s/%04d%02d%02d_Port%d_Trace.txt", AppDir.c_str(), "Log File/Trace", today.wYear,
                               today.wMonth, today.wDay, Port());
  if (!platform::FileExists(TracePath)) AppendTextToFile(TracePath, kTraceHeader);
}

void InitQvxDiskThread::AppendTrace(std::string_view text) {
  if (PortContext->EnableDebugLog) AppendTextToFile(TracePath, text);
}

void InitQvxDiskThread::UpdateDeviceInformation() {
  RecordStepCode(*PortContext, kStepUpdateDeviceInformation);
  SyncDeviceInformation();
  Delay(100);
}

void InitQvxDiskThread::SyncDeviceInformation() {
  if (!Abandoned()) display_.ShowDeviceInformation(Port(), ReadDeviceInformation());
}

void InitQvxDiskThread::ShowFinalResult() {
  const PortMPContext& context = *PortContext;
  CompactResult result;
  // The recorded sub error decides here, not Result, so a failing step has to set it beforehand. A
  // stop request (step F0h, error 90h) shows "Error:F0/90"; a one-digit code is padded with a
  // space.
  if (context.SubErrorCode != 0) {
    result = {platform::Format("Error:%2X/%2X", context.MajorStepCode, context.SubErrorCode), PortColor::White,
              PortColor::Red};
  } else {
    result = {"Pass", PortColor::Green, PortColor::Lime};
  }
  if (!Abandoned()) display_.ShowCompactResult(Port(), result);
}
