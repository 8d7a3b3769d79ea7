#pragma once
// The Qt widget of a control: a Qt widget class whose event handling passes through its
// control first (key filters, mouse events, placement of children, painting on top), so that
// every control kind reacts to input in one way. Internal to the toolkit.

#include <QEvent>
#include <QPaintEvent>
#include <utility>

#include "toolkit/Component.h"

namespace toolkit {

template <class Base>
class Hosted final : public Base {
 public:
  template <class... Args>
  explicit Hosted(Control& control, Args&&... args) : Base(std::forward<Args>(args)...), control_(control) {}

  Control& HostControl() const { return control_; }

 protected:
  bool event(QEvent* event) override {
    return control_.HandleEvent(event, [this](QEvent* forwarded) { return Base::event(forwarded); });
  }
  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    control_.PaintOnTop();
  }

 private:
  Control& control_;
};

}  // namespace toolkit

namespace toolkit {

// Runs a handler that the message loop started (a Qt signal of operator input, a timer, a
// posted call): an exception that escapes it is shown by the application. Nothing runs while
// the form is being destroyed.
void RunFromLoop(const Component& component, const std::function<void()>& handler);

}  // namespace toolkit
