#pragma once
// The seam through which tests answer modal windows (forms shown modally, the message boxes,
// file dialogs) without a person. A test lists answers in the order the windows will open:
//
//   toolkit::ModalAnswers answers;
//   answers.Next().Type("EDT_Password", "secret").Press("BTN_OK");
//   answers.Next().Press("BTN_OK");               // the message box that follows
//   ... code that opens the windows ...
//   EXPECT_EQ(answers.Shown()[1].text, "Password is not correct");
//
// Each window takes the next answer once it is shown and its message loop runs; the steps run
// one by one from that loop (a step that closes the window ends it before the next) and act
// as the operator would, so a disabled or hidden control cannot be pressed. A window without
// an answer, an answer whose step fails, a window still open a while after its answer, and
// answers left over at the end are test failures (Application::SetTestMode); the window is
// then closed as by its frame, so the test goes on and never hangs.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class Form;

// A modal window as the seam sees it.
class ModalTarget {
 public:
  virtual ~ModalTarget() = default;
  // The form's name, or the dialog component's name.
  virtual std::string Name() const = 0;
  virtual std::string Caption() const = 0;
  // The visible labels of a form, one a line; the typed name of a file dialog.
  virtual std::string Text() const = 0;
  virtual Form* AsForm() = 0;
  // Operator input; false when the control is missing or takes no input.
  virtual bool Press(std::string_view control) = 0;
  virtual bool Type(std::string_view control, std::string_view text) = 0;
  // As the frame's close box.
  virtual void Close() = 0;
  // Ends the window whatever its handlers say.
  virtual void ForceClose() = 0;
};

// "TFM_MsgBox 'Error': text" for failure messages.
std::string DescribeModal(const ModalTarget& target);

class ModalAnswer {
 public:
  ModalAnswer& Press(std::string control);
  ModalAnswer& Type(std::string control, std::string text);
  ModalAnswer& Close();
  // Lets the station clock run on with the window open (its timers fire meanwhile).
  ModalAnswer& Wait(uint32_t milliseconds);
  // Looks at the window (or changes it) with the test's own code.
  ModalAnswer& Inspect(std::function<void(ModalTarget&)> inspect);

  size_t StepCount() const { return steps_.size(); }
  // Runs one step; false with the failure described when it cannot be done.
  bool ApplyStep(size_t index, ModalTarget& target, std::string& failure) const;

 private:
  struct Step {
    enum class Kind { Press, Type, Close, Wait, Inspect } kind;
    std::string control;
    std::string text;
    uint32_t milliseconds = 0;
    std::function<void(ModalTarget&)> inspect;
  };
  std::vector<Step> steps_;
};

// What an answered window showed when its answer began.
struct ShownWindow {
  std::string name;
  std::string caption;
  std::string text;
};

class ModalAnswers {
 public:
  ModalAnswers();
  ~ModalAnswers();
  ModalAnswers(const ModalAnswers&) = delete;
  ModalAnswers& operator=(const ModalAnswers&) = delete;

  // The answer for the next window that opens.
  ModalAnswer& Next();
  const std::vector<ShownWindow>& Shown() const { return shown_; }
  size_t Unused() const { return answers_.size(); }

  // Used by the application: the next answer, noting what the window shows; false when no
  // answer is left.
  bool TakeNext(ModalTarget& target, ModalAnswer& answer);

 private:
  ModalAnswers* previous_;
  std::deque<ModalAnswer> answers_;
  std::vector<ShownWindow> shown_;
};

}  // namespace toolkit
