/*
 * Scripts the replies to modal windows: an answer is a list of steps, and a ModalAnswers object
 * queues answers first in, first out. Its constructor registers it with the Application and its
 * destructor puts the previous one back, so nested objects must end in reverse order. TakeNext
 * hands over the front answer and records the window; ApplyStep runs a single step, chosen by
 * index, against a window.
 */
#include "toolkit/ModalAnswers.h"

#include "platform/Clock.h"
#include "toolkit/Application.h"

namespace toolkit {

std::string DescribeModal(const ModalTarget& target) {
  std::string text = target.Text();
  return target.Name() + " '" + target.Caption() + "'" + (text.empty() ? "" : ": " + text);
}

ModalAnswer& ModalAnswer::Press(std::string control) {
  steps_.push_back({Step::Kind::Press, std::move(control), {}, 0, {}});
  return *this;
}

ModalAnswer& ModalAnswer::Type(std::string control, std::string text) {
  steps_.push_back({Step::Kind::Type, std::move(control), std::move(text), 0, {}});
  return *this;
}

ModalAnswer& ModalAnswer::Close() {
  steps_.push_back({Step::Kind::Close, {}, {}, 0, {}});
  return *this;
}

ModalAnswer& ModalAnswer::Wait(uint32_t milliseconds) {
  steps_.push_back({Step::Kind::Wait, {}, {}, milliseconds, {}});
  return *this;
}

ModalAnswer& ModalAnswer::Inspect(std::function<void(ModalTarget&)> inspect) {
  steps_.push_back({Step::Kind::Inspect, {}, {}, 0, std::move(inspect)});
  return *this;
}

// Only Press and Type can report failure; the failure text is written just then and otherwise left
// as it was. An index past the last step throws, as at() checks it.
bool ModalAnswer::ApplyStep(size_t index, ModalTarget& target, std::string& failure) const {
  const Step& step = steps_.at(index);
  {
    switch (step.kind) {
      case Step::Kind::Press:
        if (!target.Press(step.control)) {
          failure = "cannot press '" + step.control + "' on " + DescribeModal(target);
          return false;
        }
        break;
      case Step::Kind::Type:
        if (!target.Type(step.control, step.text)) {
          failure = "cannot type into '" + step.control + "' on " + DescribeModal(target);
          return false;
        }
        break;
      case Step::Kind::Close:
        target.Close();
        break;
      case Step::Kind::Wait: {
        const uint32_t start = platform::GetTickCount();
        // Pumps messages until more than the given ticks have passed: a wait of 50 begun at tick
        // 1000 still runs at 1050 and ends at 1051.
        while (platform::GetTickCount() - start <= step.milliseconds) {
          Application::Instance().ProcessMessages();
          platform::Sleep(1);
        }
        break;
      }
      case Step::Kind::Inspect:
        step.inspect(target);
        break;
    }
  }
  return true;
}

ModalAnswers::ModalAnswers() : previous_(Application::Instance().Answers()) { Application::Instance().SetAnswers(this); }

ModalAnswers::~ModalAnswers() {
  Application& application = Application::Instance();
  application.SetAnswers(previous_);
  if (!answers_.empty()) {
    application.ReportTestFailure(std::to_string(answers_.size()) + " modal answer(s) left unused");
  }
}

// The deque keeps this reference valid while further answers are added; it ends once TakeNext pops
// the answer.
ModalAnswer& ModalAnswers::Next() { return answers_.emplace_back(); }

bool ModalAnswers::TakeNext(ModalTarget& target, ModalAnswer& answer) {
  if (answers_.empty()) return false;
  answer = std::move(answers_.front());
  answers_.pop_front();
  shown_.push_back({target.Name(), target.Caption(), target.Text()});
  return true;
}

}  // namespace toolkit
