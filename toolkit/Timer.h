#pragma once
// A timer that runs OnTimer every Interval milliseconds of the station clock while it is
// enabled, also inside modal windows. On a fast or stepped clock (tests) it is polled from the
// message loop against the station clock, and its next tick ends the main thread's waits.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/MessagePump.h"
#include "toolkit/Component.h"

class QTimer;

namespace toolkit {

class Timer : public Component {
 public:
  Timer(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Timer"; }

  bool Enabled() const { return enabled_; }
  // Enabling starts the interval anew.
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  // A new interval of an enabled timer starts at once; 0 stops the timer.
  void SetInterval(uint32_t milliseconds);

  NotifyEvent OnTimer;

  void Load(PropertyReader& properties) override;

 private:
  void Restart();
  void Elapsed();

  QTimer* timer_;
  bool polled_ = false;      // the clock is stepped, or the interval is shorter than a real millisecond
  uint64_t lastFired_ = 0;   // station tick count of the last run
  platform::MessageAlarm nextTick_;
  uint64_t restarts_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the timer
  bool enabled_ = true;
  uint32_t interval_ = 1000;
};

}  // namespace toolkit
