#include "toolkit/Timer.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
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
  timer_->stop();
  if (!enabled_ || interval_ == 0) return;
  lastFired_ = platform::GetTickCount();
  // The interval in real time, as the station clock runs. One shorter than Qt's millisecond
  // (a fast test clock) is polled from the message loop against the station clock.
  const auto real = std::chrono::floor<std::chrono::milliseconds>(platform::RealDuration(interval_));
  polled_ = real.count() < 1;
  timer_->start(polled_ ? std::chrono::milliseconds(0) : real);
}

void Timer::Elapsed() {
  if (polled_) {
    const uint32_t now = platform::GetTickCount();
    if (now - lastFired_ < interval_) return;
    lastFired_ = now;
  }
  RunFromLoop(*this, [this] {
    if (OnTimer) OnTimer(*this);
  });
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
