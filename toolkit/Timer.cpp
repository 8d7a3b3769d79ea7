#include "toolkit/Timer.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "platform/Clock.h"
#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"

namespace toolkit {

Timer::Timer(Form& form, std::string name, Component* parent) : Component(form, std::move(name)) {
  if (parent != nullptr) throw std::invalid_argument("a timer belongs to the form itself");
  timer_ = new QTimer(&form.Widget());
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Elapsed(); });
  Restart();
}

void Timer::Restart() {
  ++restarts_;
  timer_->stop();
  nextTick_.Clear();
  if (!enabled_ || interval_ == 0) return;
  lastFired_ = platform::GetTickCount64();
  // The interval in real time, as the station clock runs. A stepped clock, or an interval
  // shorter than Qt's millisecond (a fast clock), is polled from the message loop.
  const auto real = std::chrono::floor<std::chrono::milliseconds>(platform::RealDuration(interval_));
  polled_ = platform::CurrentClockMode() == platform::ClockMode::Stepped || real.count() < 1;
  if (polled_) nextTick_.Set(lastFired_ + interval_);
  timer_->start(polled_ ? std::chrono::milliseconds(0) : real);
}

void Timer::Elapsed() {
  if (polled_) {
    const uint64_t now = platform::GetTickCount64();
    if (now - lastFired_ < interval_) return;
    lastFired_ = now;
    // No timer fires again inside its own handler, so its tick must not end the waits made there.
    nextTick_.Clear();
  }
  const uint64_t restarts = restarts_;
  const std::weak_ptr<int> alive = alive_;
  RunFromLoop(*this, [this] {
    if (OnTimer) OnTimer(*this);
  });
  if (!alive.expired() && polled_ && restarts == restarts_) nextTick_.Set(lastFired_ + interval_);
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void Timer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void Timer::Load(PropertyReader& properties) {
  Component::Load(properties);
  if (auto interval = properties.Int("interval")) {
    if (*interval < 0) properties.Fail("interval", "must not be negative");
    interval_ = static_cast<uint32_t>(*interval);
  }
  if (auto enabled = properties.Bool("enabled")) enabled_ = *enabled;
  Restart();
}

}  // namespace toolkit
