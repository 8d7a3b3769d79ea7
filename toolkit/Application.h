#pragma once
// The application object: the message loop, the forms it creates in order, pending-message
// handling for waits on the main thread, synchronised calls and window messages from other
// threads, the display of an error that escapes an event handler, and the seam through which
// tests answer modal windows.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/Form.h"

class QApplication;
class QEventLoop;

namespace platform {
class MessageAlarm;
}

namespace toolkit {

class ModalAnswer;
class ModalAnswers;
class ModalTarget;

// Lets a thread go from its waits in SendMessage(target, msg, text, release): once released, a
// wait whose message has not begun its dispatch ends at once and the message is dropped, a wait
// whose dispatch runs ends without it, and every later send returns at once. Released from any
// thread; the messages keep what they need of it, so it may go before they have been dispatched.
class SendRelease {
 public:
  SendRelease();
  void Release();

 private:
  friend class Application;
  struct State;
  std::shared_ptr<State> state_;
};

class Application {
 public:
  // Starts the window system: Qt's offscreen platform when there is no display (or
  // QT_QPA_PLATFORM says so), a real desktop otherwise. One instance per process, on the
  // thread that becomes the main thread; it handles Delay's pending messages.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Instance();
  static bool Exists();

  // Creates a form into its form variable: the variable points at the form before the form's
  // constructor body runs; OnCreate follows the constructor. The first form is the main form.
  // The application owns the forms and destroys them, in reverse order, at its end.
  template <class T, class... Args>
  void CreateForm(T*& variable, Args&&... args);
  Form* MainForm() const { return mainForm_; }
  // The forms it owns, in the order they were created.
  std::vector<Form*> Forms() const;
  // Destroys every created form, last first, and clears the form variables.
  void DestroyForms();

  // Shows the main form and runs the message loop until the application is terminated.
  void Run();
  // Ends every message loop that runs, modal ones included; the application then stops.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every pending message; does nothing on any thread but the main thread.
  void ProcessMessages();

  // Shows an error that escaped an event handler in a modal message with the program's name;
  // the caller goes on.
  void HandleException(std::exception_ptr error);

  // Runs the call on the main thread and waits for it; on the main thread it runs at once.
  // The call's exception reaches the caller.
  void Synchronize(const std::function<void()>& call);
  template <class F>
  auto Synchronize(F&& call) -> std::invoke_result_t<F>
    requires(!std::is_void_v<std::invoke_result_t<F>>);

  // Window messages to a form's Dispatch from any thread. PostMessage returns at once (a
  // message to a form that is gone by then is dropped); the text form hands the dispatch the
  // text in WParam (NUL-terminated, the toolkit's copy) and its length in LParam. SendMessage
  // waits for the dispatch and returns the message's Result.
  void PostMessage(Form& target, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void PostMessage(Form& target, uint32_t msg, std::string text);
  intptr_t SendMessage(Form& target, Message& message);
  // The text form of SendMessage for a thread that `release` may let go: true once the dispatch
  // has returned; false when the release came first or the application dropped the message
  // unrun. The dispatch reads the toolkit's copy of the text, so it may run on after the sender
  // has gone.
  bool SendMessage(Form& target, uint32_t msg, std::string text, SendRelease& release);

  // The test seam. In test mode no modal window waits for a person: each one takes the next
  // answer of the active ModalAnswers; one without an answer, or still open a while after
  // its answer, is reported to the reporter and closed as by its frame.
  void SetTestMode(std::function<void(const std::string& failure)> reportFailure);
  bool InTestMode() const { return static_cast<bool>(reportFailure_); }
  // True when nobody can answer a window: Qt's offscreen platform outside the test mode (the
  // batch run of a machine without a display). A modal window then ends at once, the message
  // windows with their default button and their title and text on standard error.
  bool Unattended() const;
  void ReportTestFailure(const std::string& failure) const;

  // Used by the modal windows and by ModalAnswers.
  void ModalOpened(ModalTarget& target);
  void ModalClosed(ModalTarget& target);
  // Answers a modal window that has no message loop of its own (a file dialog) at once.
  void AnswerNow(ModalTarget& target);
  void SetAnswers(ModalAnswers* answers) { answers_ = answers; }
  ModalAnswers* Answers() const { return answers_; }
  // Releases a form that its OnClose freed: destroyed later when the application owns it.
  void Release(Form& form);
  // Runs a message loop until it is quit or the application terminated.
  void RunLoop(QEventLoop& loop);

 private:
  struct OwnedForm {
    std::unique_ptr<Form> form;
    std::function<void()> clearVariable;
  };
  struct OpenModal {
    uint64_t id;
    ModalTarget* target;
  };

  // Queues the call for the main thread's loop and wakes its wait.
  void Post(std::function<void()> call);
  // On the main thread: runs the call from the loop's next turn, after what is queued now.
  void RunSoon(std::function<void()> call);
  void Adopt(Form* form, std::function<void()> clearVariable);
  void Answer(uint64_t id);
  void RunAnswerStep(uint64_t id, std::shared_ptr<const ModalAnswer> answer, size_t step);
  // Fails an answered window that is still open once the grace after its answer has passed.
  void WatchAnswered(uint64_t id);
  void LookAtAnswered(uint64_t id, uint64_t due, std::shared_ptr<platform::MessageAlarm> alarm);
  // The failure of an answer: reported, and the window closed.
  void FailAnswer(ModalTarget& target, const std::string& failure);
  ModalTarget* OpenTarget(uint64_t id) const;

  std::unique_ptr<QApplication> qt_;
  std::string title_;
  std::vector<OwnedForm> forms_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  std::function<void(const std::string&)> reportFailure_;
  ModalAnswers* answers_ = nullptr;
  std::vector<OpenModal> openModals_;
  std::vector<QEventLoop*> runningLoops_;
  int processingMessages_ = 0;  // ProcessMessages calls under way
  uint64_t nextModalId_ = 1;
};

template <class T, class... Args>
void Application::CreateForm(T*& variable, Args&&... args) {
  static_assert(std::is_base_of_v<Form, T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void* storage = ::operator new(sizeof(T));
  variable = static_cast<T*>(storage);
  T* form = nullptr;
  try {
    form = new (storage) T(std::forward<Args>(args)...);
  } catch (...) {
    variable = nullptr;
    ::operator delete(storage);
    throw;
  }
  Adopt(form, [&variable] { variable = nullptr; });
}

template <class F>
auto Application::Synchronize(F&& call) -> std::invoke_result_t<F>
  requires(!std::is_void_v<std::invoke_result_t<F>>)
{
  std::optional<std::invoke_result_t<F>> result;
  Synchronize(std::function<void()>([&] { result.emplace(call()); }));
  return std::move(*result);
}

}  // namespace toolkit
