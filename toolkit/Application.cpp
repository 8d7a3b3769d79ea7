/*
 * Runs the toolkit's single application object on top of Qt: it owns the forms, turns the message
 * loop, carries calls from other threads to the main thread and answers modal windows in tests.
 * Other threads enter through Post, which queues a call and wakes the main thread; Synchronize and
 * SendMessage build on it and wait for the outcome. Handlers started from the loop go through
 * RunFromLoop, so their exceptions end in HandleException and not in Qt. In test mode an opened
 * window is answered step by step, a queued call for each step, and then watched until it closes.
 * The lists of forms, loops and open windows have no lock, so they belong to the main thread.
 */
#include "toolkit/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/ClockCondition.h"
#include "platform/DebugOutput.h"
#include "platform/MessagePump.h"
#include "toolkit/Hosted.h"
#include "toolkit/MessageDialog.h"
#include "toolkit/ModalAnswers.h"

namespace toolkit {

namespace {

// Set once the QApplication exists and cleared after it is gone, so Instance() works throughout
// the life of the forms.
Application* instance = nullptr;

// Qt's queue of posted calls is invisible to the thread checker: each call is also handed over
// under this lock, so what its poster did before is seen to happen before it.
std::mutex postHandover;

// How long, in station time, a window may stay open after its answer before the test fails. On
// the stepped clock of the tests, station time stands still while the window's handlers run, so
// a slow machine takes none of it.
constexpr uint32_t kAnsweredWindowGraceMs = 60000;

// Gives the part after the last slash, so "/opt/bin/tool" becomes "tool". The fixed name covers an
// empty argument list.
std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "Station";
  std::string path = argv[0];
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An exception_ptr cannot be read directly, so it is thrown again here to get at the message.
// Exceptions not derived from std::exception get a general text.
std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

void RunFromLoop(const Component& component, const std::function<void()>& handler) {
  // A form in destruction gets no more events, since its handlers could reach members that are
  // already gone.
  if (component.OwnerForm().Destroying()) return;
  try {
    // Qt does not support exceptions passing through its event loop, so they have to be caught
    // here.
    handler();
  } catch (...) {
    Application::Instance().HandleException(std::current_exception());
  }
}

Application::Application(int& argc, char** argv) : title_(ProgramName(argc, argv)) {
  if (instance != nullptr) throw std::logic_error("the application exists already");
  // Without a display the windows are drawn off screen: tests and the batch run.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // Qt chooses its platform while this object is built, so the environment variable has to be set
  // before it.
  qt_ = std::make_unique<QApplication>(argc, argv);
  // Qt would otherwise leave the loop when the last window closes. The end of the program is
  // decided by Terminate instead.
  qt_->setQuitOnLastWindowClosed(false);
  instance = this;
  platform::SetMainThreadToCurrent();
  // The handler holds a pointer to this object, which is why the destructor takes it back.
  platform::SetPendingMessageHandler([this] { ProcessMessages(); });
}

Application::~Application() {
  // The order matters: forms hold widgets, which must be gone before the QApplication, and their
  // destructors may still call Instance().
  DestroyForms();
  platform::SetPendingMessageHandler({});
  qt_.reset();
  instance = nullptr;
}

Application& Application::Instance() {
  if (instance == nullptr) throw std::logic_error("there is no application");
  return *instance;
}

bool Application::Exists() { return instance != nullptr; }

void Application::Adopt(Form* form, std::function<void()> clearVariable) {
  forms_.push_back({std::unique_ptr<Form>(form), std::move(clearVariable)});
  if (mainForm_ == nullptr) mainForm_ = form;
  // The form is in the list before OnCreate runs, so the handler already finds it there. An error
  // in the handler is displayed and the form stays.
  RunFromLoop(*form, [form] {
    if (form->OnCreate) form->OnCreate(*form);
  });
}

std::vector<Form*> Application::Forms() const {
  std::vector<Form*> forms;
  for (const OwnedForm& owned : forms_) forms.push_back(owned.form.get());
  return forms;
}

void Application::DestroyForms() {
  while (!forms_.empty()) {
    // Forms go in reverse order of creation. Taking the entry out of the list first means that
    // code run by the form's destructor no longer finds it there.
    OwnedForm owned = std::move(forms_.back());
    forms_.pop_back();
    if (mainForm_ == owned.form.get()) mainForm_ = nullptr;
    owned.form.reset();
    // Cleared after the destruction, so the form's own destructor can still use the variable.
    owned.clearVariable();
  }
  terminated_ = false;
}

void Application::Release(Form& form) {
  auto owned = std::find_if(forms_.begin(), forms_.end(), [&form](const OwnedForm& o) { return o.form.get() == &form; });
  if (owned == forms_.end()) return;
  // The destruction is put off to a later turn of the loop, which allows a form to release itself
  // from one of its own handlers.
  RunSoon([this, &form] {
    // Searched again because the form may have been destroyed in the meantime, by DestroyForms or
    // by a second release of the same form.
    auto it = std::find_if(forms_.begin(), forms_.end(), [&form](const OwnedForm& o) { return o.form.get() == &form; });
    if (it == forms_.end()) return;
    OwnedForm released = std::move(*it);
    forms_.erase(it);
    released.form.reset();
    released.clearVariable();
  });
}

void Application::Run() {
  if (mainForm_ != nullptr && !terminated_) mainForm_->Show();
  QEventLoop loop;
  RunLoop(loop);
}

void Application::RunLoop(QEventLoop& loop) {
  if (terminated_) return;
  // Registered so that Terminate can reach it. Modal loops nest, hence a list and not a single
  // pointer.
  runningLoops_.push_back(&loop);
  // On a stepped clock the loop's idle turns are waits on the clock, so the station's threads
  // and its timers get their time; Qt's own wait would hold the clock still.
  QTimer idle;
  if (platform::CurrentClockMode() == platform::ClockMode::Stepped) {
    QObject::connect(&idle, &QTimer::timeout, &idle, [this] {
      // Skipped inside ProcessMessages, which must return once the pending events are handled and
      // may not block on the clock.
      if (processingMessages_ == 0) platform::WaitForMessages(platform::INFINITE);
    });
    idle.start(0);
  }
  loop.exec();
  // The loop belongs to the caller and may be gone soon after, so no pointer to it may remain.
  std::erase(runningLoops_, &loop);
}

void Application::RunSoon(std::function<void()> call) {
  QTimer::singleShot(0, qt_.get(), std::move(call));
  // The message wait of an idle loop would hold the call back for a while.
  platform::WakeMainThread();
}

void Application::Terminate() {
  terminated_ = true;
  // Quits the nested loops as well; quitting one alone would leave an outer loop running.
  for (QEventLoop* loop : runningLoops_) loop->quit();
}

void Application::ProcessMessages() {
  if (!platform::IsMainThread()) return;
  // A counter instead of a flag, because a handler run from here may call ProcessMessages again.
  ++processingMessages_;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --processingMessages_;
}

void Application::HandleException(std::exception_ptr error) {
  const std::string message = MessageOf(error);
  // Written to the debug output before the dialog opens, so the message is not lost if the display
  // itself fails.
  platform::DebugPrintf("[Toolkit] %s\n", message.c_str());
  try {
    ShowMessageDialog(title_, message);
  } catch (...) {
    platform::DebugPrintf("[Toolkit] the error display failed: %s\n", MessageOf(std::current_exception()).c_str());
  }
}

void Application::Synchronize(const std::function<void()>& call) {
  if (platform::IsMainThread()) {
    // On the main thread the call runs directly. Queued, it would wait for a loop that this very
    // wait is holding up.
    call();
    return;
  }
  // The outcome goes with the queued call: a call that the application drops unrun ends the
  // wait with an error instead of a hang. The wait is one on the station clock.
  struct Outcome {
    std::mutex mutex;
    platform::ClockCondition done;
    bool ended = false;
    std::exception_ptr error;
    void End(std::exception_ptr failure) {
      {
        std::lock_guard lock(mutex);
        ended = true;
        error = std::move(failure);
      }
      done.NotifyAll();
    }
  };
  struct Pending {
    std::shared_ptr<Outcome> outcome;
    bool ran = false;
    // Runs when the last holder of the queued call lets go. If the call was not run by then, the
    // waiting thread gets an error.
    ~Pending() {
      if (!ran && outcome) outcome->End(std::make_exception_ptr(std::runtime_error("the synchronised call was dropped unrun")));
    }
  };
  auto outcome = std::make_shared<Outcome>();
  auto pending = std::make_shared<Pending>();
  pending->outcome = outcome;
  // The call is captured by reference, which works because this function does not return before
  // the call has ended or was dropped.
  Post([&call, pending] {
    pending->ran = true;
    try {
      call();
      pending->outcome->End(nullptr);
    } catch (...) {
      pending->outcome->End(std::current_exception());
    }
  });
  // This thread's own hold must go before the wait. Otherwise the destructor could not run when Qt
  // drops the call, and the wait would not end.
  pending.reset();
  std::unique_lock lock(outcome->mutex);
  outcome->done.WaitFor(lock, platform::INFINITE, [&] { return outcome->ended; });
  // An error thrown on the main thread continues here, in the thread that asked for the call.
  if (outcome->error) std::rethrow_exception(outcome->error);
}

void Application::Post(std::function<void()> call) {
  std::lock_guard lock(postHandover);
  // A queued connection puts the call off even when the poster is the main thread itself, so Post
  // does not run it in place.
  QMetaObject::invokeMethod(
      qt_.get(),
      [call = std::move(call)] {
        // Taken before the call's own data is read.
        { std::lock_guard taken(postHandover); }
        call();
      },
      Qt::QueuedConnection);
  platform::WakeMainThread();
}

void Application::PostMessage(Form& target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  std::weak_ptr<int> alive = target.alive_;
  Post([&target, alive, msg, wParam, lParam] {
    // Checked on the main thread when the call runs, not when it is posted. The reference to the
    // form is not used if the form has gone.
    if (alive.expired()) return;
    Message message{msg, wParam, lParam, 0};
    RunFromLoop(target, [&] { target.Dispatch(message); });
  });
}

void Application::PostMessage(Form& target, uint32_t msg, std::string text) {
  std::weak_ptr<int> alive = target.alive_;
  Post([&target, alive, msg, text = std::move(text)] {
    if (alive.expired()) return;
    // The message points into the text held by the queued call, so the pointer is valid until
    // Dispatch returns. A receiver that needs it longer has to copy it.
    Message message{msg, reinterpret_cast<uintptr_t>(text.c_str()), static_cast<intptr_t>(text.size()), 0};
    RunFromLoop(target, [&] { target.Dispatch(message); });
  });
}

intptr_t Application::SendMessage(Form& target, Message& message) {
  // RunFromLoop deals with an exception from Dispatch on the main thread, so the sender does not
  // see it and gets the Result as it stood.
  Synchronize([&] { RunFromLoop(target, [&] { target.Dispatch(message); }); });
  return message.Result;
}

struct SendRelease::State {
  std::mutex mutex;
  platform::ClockCondition changed;
  bool released = false;
};

SendRelease::SendRelease() : state_(std::make_shared<State>()) {}

void SendRelease::Release() {
  {
    std::lock_guard lock(state_->mutex);
    // There is no way back: later sends with the same object return false at once.
    state_->released = true;
  }
  state_->changed.NotifyAll();
}

bool Application::SendMessage(Form& target, uint32_t msg, std::string text, SendRelease& release) {
  enum class Outcome { Pending, Dispatched, Dropped };
  const std::shared_ptr<SendRelease::State> state = release.state_;
  // Shared with the queued call, because a released sender may return while that call is still
  // waiting or running.
  auto outcome = std::make_shared<Outcome>(Outcome::Pending);
  // Goes with the queued call: a call that ends unrun ends the sender's wait too.
  struct Queued {
    std::shared_ptr<SendRelease::State> state;
    std::shared_ptr<Outcome> outcome;
    void End(Outcome end) {
      {
        std::lock_guard lock(state->mutex);
        // The first outcome counts. After a completed dispatch the destructor also reports
        // Dropped, which then changes nothing.
        if (*outcome == Outcome::Pending) *outcome = end;
      }
      state->changed.NotifyAll();
    }
    ~Queued() { End(Outcome::Dropped); }
  };
  {
    std::lock_guard lock(state->mutex);
    if (state->released) return false;
  }
  auto queued = std::make_shared<Queued>();
  queued->state = state;
  queued->outcome = outcome;
  std::weak_ptr<int> alive = target.alive_;
  Post([&target, alive, msg, text = std::move(text), queued] {
    {
      std::lock_guard lock(queued->state->mutex);
      // Leaving early destroys the queued data in the end, and its destructor then reports
      // Dropped.
      if (queued->state->released) return;
    }
    if (alive.expired()) return;
    Message message{msg, reinterpret_cast<uintptr_t>(text.c_str()), static_cast<intptr_t>(text.size()), 0};
    RunFromLoop(target, [&] { target.Dispatch(message); });
    queued->End(Outcome::Dispatched);
  });
  // As in Synchronize, the sender gives up its own hold so that a dropped call can end the wait.
  queued.reset();
  std::unique_lock lock(state->mutex);
  state->changed.WaitFor(lock, platform::INFINITE, [&] { return state->released || *outcome != Outcome::Pending; });
  // A release during the dispatch finds the outcome still pending and gives false, so false does
  // not prove that the message was not delivered.
  return *outcome == Outcome::Dispatched;
}

void Application::SetTestMode(std::function<void(const std::string&)> reportFailure) {
  reportFailure_ = std::move(reportFailure);
}

// Test mode also runs off screen, so the platform name alone would not tell a test from an
// unattended run.
bool Application::Unattended() const { return !InTestMode() && QGuiApplication::platformName() == "offscreen"; }

void Application::ReportTestFailure(const std::string& failure) const {
  if (reportFailure_) {
    reportFailure_(failure);
  } else {
    platform::DebugPrintf("[Toolkit] %s\n", failure.c_str());
  }
}

ModalTarget* Application::OpenTarget(uint64_t id) const {
  for (const OpenModal& open : openModals_) {
    // Queued steps keep the number instead of a pointer. A window that closed in between gives
    // null, even if a new one has the same address.
    if (open.id == id) return open.target;
  }
  return nullptr;
}

void Application::ModalOpened(ModalTarget& target) {
  const uint64_t id = nextModalId_++;
  openModals_.push_back({id, &target});
  // Queued, so that the answer starts from the window's own loop and not while the window is still
  // opening.
  if (InTestMode()) RunSoon([this, id] { Answer(id); });
}

void Application::ModalClosed(ModalTarget& target) {
  std::erase_if(openModals_, [&target](const OpenModal& open) { return open.target == &target; });
}

void Application::FailAnswer(ModalTarget& target, const std::string& failure) {
  ReportTestFailure(failure);
  // Without the forced close the failed test would hang in the modal loop.
  target.ForceClose();
}

void Application::Answer(uint64_t id) {
  ModalTarget* target = OpenTarget(id);
  if (target == nullptr) return;
  auto answer = std::make_shared<ModalAnswer>();
  if (answers_ == nullptr || !answers_->TakeNext(*target, *answer)) {
    FailAnswer(*target, "modal window " + DescribeModal(*target) + " opened with no answer");
    return;
  }
  RunAnswerStep(id, std::move(answer), 0);
}

void Application::RunAnswerStep(uint64_t id, std::shared_ptr<const ModalAnswer> answer, size_t step) {
  ModalTarget* target = OpenTarget(id);
  if (target == nullptr) {
    if (step < answer->StepCount()) {
      // Steps are numbered from 0 inside and from 1 in the message: a window gone at step 1 is
      // reported as closed before step 2.
      ReportTestFailure("a modal window closed before step " + std::to_string(step + 1) + " of its answer");
    }
    return;
  }
  // All steps are done but the window is still open, which is allowed for the length of the grace
  // period.
  if (step == answer->StepCount()) {
    WatchAnswered(id);
    return;
  }
  std::string failure;
  if (!answer->ApplyStep(step, *target, failure)) {
    FailAnswer(*target, failure);
    return;
  }
  // The next step runs from the window's loop, after this one's effects.
  RunSoon([this, id, answer = std::move(answer), step] { RunAnswerStep(id, answer, step + 1); });
}

void Application::WatchAnswered(uint64_t id) {
  if (OpenTarget(id) == nullptr) return;
  const uint64_t due = platform::GetTickCount64() + kAnsweredWindowGraceMs;
  // The stepped clock moves on to the end of the grace when nothing else is left to wait for.
  auto alarm = std::make_shared<platform::MessageAlarm>();
  alarm->Set(due);
  LookAtAnswered(id, due, std::move(alarm));
}

void Application::LookAtAnswered(uint64_t id, uint64_t due, std::shared_ptr<platform::MessageAlarm> alarm) {
  // A stepped clock is looked at every turn of the loop; a running one once its time has come.
  const uint64_t now = platform::GetTickCount64();
  std::chrono::milliseconds wait{0};
  if (platform::CurrentClockMode() == platform::ClockMode::Running && now < due) {
    // The remaining time is kept below the largest 32-bit value before it is narrowed. If that
    // shortens the wait, the check in the timer simply starts another one.
    const auto left = static_cast<uint32_t>(std::min<uint64_t>(due - now, UINT32_MAX - 1));
    // Rounded up, because rounding down could wake the timer just before the time has come and
    // cost extra turns.
    wait = std::chrono::ceil<std::chrono::milliseconds>(platform::RealDuration(left));
  }
  QTimer::singleShot(wait, qt_.get(), [this, id, due, alarm = std::move(alarm)]() mutable {
    ModalTarget* target = OpenTarget(id);
    if (target == nullptr) return;
    // Not due yet: the same deadline and alarm are passed on, so looking again does not extend the
    // grace.
    if (platform::GetTickCount64() < due) {
      LookAtAnswered(id, due, std::move(alarm));
      return;
    }
    // A window opened by its own answer is watched first.
    if (openModals_.back().id != id) {
      // The window on top must be dealt with first. This one starts a fresh grace period instead
      // of failing for the time the other took.
      WatchAnswered(id);
      return;
    }
    FailAnswer(*target, "modal window " + DescribeModal(*target) + " is still open after its answer");
  });
}

// The direct counterpart of Answer for a caller that needs the result at once. The steps run in a
// row with no turn of the loop between them, and the first one that fails ends the answer.
void Application::AnswerNow(ModalTarget& target) {
  ModalAnswer answer;
  if (answers_ == nullptr || !answers_->TakeNext(target, answer)) {
    FailAnswer(target, "modal window " + DescribeModal(target) + " opened with no answer");
    return;
  }
  std::string failure;
  for (size_t step = 0; step < answer.StepCount(); ++step) {
    if (!answer.ApplyStep(step, target, failure)) {
      FailAnswer(target, failure);
      return;
    }
  }
}

}  // namespace toolkit
