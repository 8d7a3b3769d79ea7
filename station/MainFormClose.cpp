// The main window's close path: a close waits while the station is busy (a run for at most its
// bound, then the run is cut off), then the tester's power is restored after a finished run,
// and what the station holds is freed.

#include "config/SystemIni.h"
#include "engine/MPFileStore.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "platform/Clock.h"
#include "station/SerialLink.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
// A close gives a run's workers this long to stop at their next step. A step of a drive that
// answers ends well within it; a drive that does not answer would hold the close for ever.
constexpr uint32_t kCloseStopWaitMs = 120000;
}  // namespace

TMainForm::CloseHold::CloseHold(TMainForm& form) : form_(form) { ++form_.closeHolds_; }

TMainForm::CloseHold::~CloseHold() {
  // The close that waited follows from the message loop, after the sequence has returned; the
  // sequences of the close itself post nothing.
  if (--form_.closeHolds_ == 0 && form_.closeRequested_ && !form_.closing_ && !form_.CloseWaits()) {
    toolkit::Application::Instance().PostMessage(form_, kCloseApplicationMessage, 0, 0);
  }
}

bool TMainForm::RunUnderWay() const { return RunningPorts() != 0 || TM_WaitInitializeCardFinish.Enabled(); }

bool TMainForm::CloseWaits() const { return closeHolds_ > 0 || RunUnderWay(); }

bool TMainForm::StationBusy() const { return FirstShowDone == 0 || CloseWaits(); }

bool TMainForm::CloseMustWait() {
  if (closing_) return true;
  if (!CloseWaits()) return false;
  // The run's poll asks its workers to stop from now on.
  if (!closeRequested_) closeRequestedAt_ = platform::GetTickCount();
  closeRequested_ = true;
  return true;
}

bool TMainForm::CloseOverdue() const {
  return closeRequested_ && platform::GetTickCount() - closeRequestedAt_ >= kCloseStopWaitMs;
}

void TMainForm::CloseAndTerminate() {
  if (CloseMustWait()) return;
  Close();
  toolkit::Application::Instance().Terminate();
}

void TMainForm::FormCloseQuery(toolkit::Component&, bool& CanClose) { CanClose = !CloseMustWait(); }

void TMainForm::FormClose(toolkit::Component&, toolkit::CloseAction&) {
  closing_ = true;
  // A finished run's drives, and those that an RDT read left off, get their power back. A worker
  // that a run left behind holds its drive, its libraries and its run files of its own, so the
  // rescan and the frees below take nothing from under it.
  const auto restoreTesterPower = [this] {
    if (SystemIniSetting.UseInboxDriver != 0) {
      BTN_PowerOnClick(*this);
    } else {
      BTN_StopClick(*this);
    }
  };
  if (MPRunFinished && !TesterPowerRestored) restoreTesterPower();
  if (SystemIniSetting.ReadRDTThenPowerOff != 0 && RdtPowerOffPending) restoreTesterPower();
  FreeVendorLibraries();
  FreeRdtResultMemory();
  if (SystemIniSetting.KMBMPMode != 0) serialLink.RS232RelatedHandleFree();
  if (SystemIniSetting.ENABLENETCONNECT != 0) tcpLink.Close();
  FreeIspImageBuffers(MPFileStore);
}
