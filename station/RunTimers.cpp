// The run's two timers on the main window: the elapsed-time display, whose seconds the cut-off
// compares, and the one-shot time limit, after which run completion asks every worker to stop.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "config/TestProcedure.h"
#include "device/TextHelpers.h"
#include "engine/RunState.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
// The limit fires this long after the configured seconds.
constexpr uint64_t kFailTimeOutGraceMs = 2000;

// "%.2d hrs, %.2d mins, %.2d secs" of a number of seconds.
std::string ElapsedTimeText(uint32_t seconds) {
  return platform::Format("%.2d hrs, %.2d mins, %.2d secs", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
}  // namespace

void TMainForm::InitialCardSpendTimeHandle(bool start) {
  if (start) {
    ElapsedSeconds = 0;
    TM_InitialCardSpendTime.SetEnabled(true);
    Edit_InitialCardTime.SetText("");
  } else {
    TM_InitialCardSpendTime.SetEnabled(false);
    Edit_InitialCardTime.SetText(ElapsedTimeText(ElapsedSeconds));
  }
  Repaint();
}

void TMainForm::TM_InitialCardSpendTimeTimer(toolkit::Component&) {
  ++ElapsedSeconds;
  Edit_InitialCardTime.SetText(platform::Format("%d Secs", ElapsedSeconds));
  Repaint();
}

int64_t TMainForm::FailTimeOutSeconds() { return ParseLeadingInteger(platform::FieldText(MPParameter.FailTimeOut)); }

void TMainForm::FailTimeOutInit() {
  FailTimeOutExpired = 0;
  TM_FailTimeOut.SetEnabled(false);
  // A limit that is no positive number of seconds leaves the run without one.
  const int64_t seconds = FailTimeOutSeconds();
  if (seconds <= 0) return;
  const uint64_t interval = static_cast<uint64_t>(seconds) * 1000 + kFailTimeOutGraceMs;
  TM_FailTimeOut.SetInterval(static_cast<uint32_t>(std::min<uint64_t>(interval, UINT32_MAX - 1)));
  TM_FailTimeOut.SetEnabled(true);
}

void TMainForm::TM_FailTimeOutTimer(toolkit::Component&) {
  TM_FailTimeOut.SetEnabled(false);
  FailTimeOutExpired = 1;
}
