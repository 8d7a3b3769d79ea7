// Modal windows through the seam, timers, the pending-message hook, synchronised calls and
// window messages from other threads.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Thread.h"
#include "tests/support/TestEnvironment.h"
#include "tests/toolkit/ToolkitTestForms.h"
#include "toolkit/Application.h"
#include "toolkit/Buttons.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MessageDialog.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

// BTN_OK ends a modal showing through its modalResult, while BTN_Off is disabled so that an
// attempt to press it must fail.
constexpr const char* kDialog = R"(
  {"kind": "Edit", "name": "EDT_Name", "left": 10, "top": 10, "width": 100, "height": 22},
  {"kind": "Button", "name": "BTN_OK", "left": 10, "top": 40, "width": 80, "height": 25, "modalResult": 1},
  {"kind": "Button", "name": "BTN_Off", "left": 100, "top": 40, "width": 80, "height": 25, "enabled": false},
  {"kind": "Timer", "name": "TM_Tick", "interval": 100},
  {"kind": "SaveDialog", "name": "SD_Config", "defaultExt": "ini"}
)";

class ModalTest : public LayoutTest {
 protected:
  // ShowForm returns a visible form, but these tests open it themselves with ShowModal, so it is
  // hidden first.
  ModalTest() : dialog(ShowForm("Dialog", kDialog)) { dialog->Hide(); }

  std::unique_ptr<ProbeForm> dialog;
};

TEST_F(ModalTest, AModalWindowIsAnsweredThroughTheSeamWhileItsTimersFire) {
  int ticks = 0;
  dialog->Find<Timer>("TM_Tick").OnTimer = [&](Component&) { ++ticks; };
  ModalAnswers answers;
  // Answers are queued before ShowModal, which blocks until the window closes. The wait of 2000
  // spans twenty timer intervals of 100, which leaves ample room for a tick.
  answers.Next().Wait(2000).Type("EDT_Name", "Port 3").Press("BTN_OK");
  // The modalResult of 1 on the pressed button comes back as mrOk.
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->Find<Edit>("EDT_Name").Text(), "Port 3");
  EXPECT_FALSE(dialog->Visible());
  EXPECT_GE(ticks, 1);
  // ASSERT rather than EXPECT, because the next line reads element 0.
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].name, "Dialog");
}

TEST_F(ModalTest, ClosingByTheFrameGivesCancelUnlessTheFormRefuses) {
  int queries = 0;
  // The counter rises before the comparison: the first query yields 1 > 1 and refuses, the second
  // 2 > 1 and allows.
  dialog->OnCloseQuery = [&](Component&, bool& canClose) { canClose = ++queries > 1; };
  ModalAnswers answers;
  // One answer with two steps. The second close is needed because the first is refused and the
  // window stays open.
  answers.Next().Close().Close();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
}

// As it opens, not after the grace a window has once it was answered.
TEST_F(ModalTest, AWindowWithoutAnAnswerFailsTheTestAtOnce) {
  int result = mrNone;
  // The macro catches the failure that the missing answer reports and requires its text. The
  // window is then forced shut, which gives mrCancel instead of a hang.
  EXPECT_NONFATAL_FAILURE(result = dialog->ShowModal(), "modal window Dialog '' opened with no answer");
  EXPECT_EQ(result, mrCancel);
}

TEST_F(ModalTest, AnAnswerThatCannotBeGivenOrLeftOverFailsTheTest) {
  // The answers object lives inside the caught statement, so whatever it reports up to its
  // destruction is caught as well.
  EXPECT_NONFATAL_FAILURE(
      {
        ModalAnswers answers;
        answers.Next().Press("BTN_Off");
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
      },
      "cannot press 'BTN_Off'");
  // No window is opened here. The unused answer is reported when the answers object goes out of
  // scope.
  EXPECT_NONFATAL_FAILURE(
      {
        ModalAnswers answers;
        answers.Next().Press("BTN_OK");
      },
      "1 modal answer(s) left unused");
}

TEST_F(ModalTest, AWindowThatStaysOpenAfterItsAnswerFailsTheTest) {
  dialog->OnCloseQuery = [](Component&, bool& canClose) { canClose = false; };
  // Without a timer's ticks to step through, the grace passes in one step.
  dialog->Find<Timer>("TM_Tick").SetEnabled(false);
  // The refused close uses up the answer's single step, and the grace period starts. Once it has
  // run out, the failure is reported and ShowModal returns mrCancel through the forced close.
  EXPECT_NONFATAL_FAILURE(
      {
        ModalAnswers answers;
        answers.Next().Close();
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
      },
      "is still open after its answer");
}

// The grace after an answer is station time: handlers that take long on a slow machine, before
// the window closes, take none of it.
TEST_F(ModalTest, AWindowThatClosesLateOnlyInRealTimeAfterItsAnswerPasses) {
  bool closable = false;
  dialog->OnCloseQuery = [&](Component&, bool& canClose) {
    // The first query refuses and schedules the rest. The second comes from the delayed Close and
    // finds closable set.
    canClose = closable;
    if (closable) return;
    // Queued rather than run here, so the refusal is finished and the answer's last step done
    // before the slow handler begins.
    QTimer::singleShot(0, [&] {
      // Real time passes here, not station time, so the grace period must not shrink by these 1500
      // milliseconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      closable = true;
      QTimer::singleShot(0, [&] { dialog->Close(); });
    });
  };
  ModalAnswers answers;
  answers.Next().Close();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(closable);
}

// Without a display nobody answers a window: a modal showing ends at once as by the frame, and
// the plain message dialog puts its title and text on standard error.
TEST_F(ModalTest, AnUnattendedApplicationShowsNoModalWindow) {
  ProbeForm form("Probe", ProbeForm::BuiltInCode{});
  form.SetCaption("Probe");
  std::string standardError;
  {
    // The guard makes the application unattended for this block alone; the check after the block
    // confirms that the earlier state is back.
    test_support::UnattendedApplication unattended;
    ASSERT_TRUE(toolkit::Application::Instance().Unattended());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(form.ShowModal(), toolkit::mrCancel);
    toolkit::ShowMessageDialog("Title", "A text");
    standardError = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_FALSE(toolkit::Application::Instance().Unattended());
  EXPECT_FALSE(form.Visible());
  // The modal form leaves a line of its own on standard error, starting with its caption, so an
  // unattended run still shows what was skipped.
  EXPECT_NE(standardError.find("Probe: closed, nobody can answer it\n"), std::string::npos) << standardError;
  EXPECT_NE(standardError.find("Title: A text\n"), std::string::npos) << standardError;
}

TEST_F(ModalTest, FileDialogsTakeATypedName) {
  auto& save = dialog->Find<SaveDialog>("SD_Config");
  save.SetInitialDir("/station/Config");
  ModalAnswers answers;
  // The two answers are used in order: the first serves the Execute that succeeds, the second the
  // one that is closed.
  answers.Next().Type("FileName", "Product").Press("Save");
  answers.Next().Close();
  EXPECT_TRUE(save.Execute());
  // The result joins the initial folder, the typed name and the default extension: Product becomes
  // /station/Config/Product.ini.
  EXPECT_EQ(save.FileName(), "/station/Config/Product.ini");
  EXPECT_FALSE(save.Execute());
}

TEST_F(ModalTest, TimersFollowTheStationClock) {
  auto& timer = dialog->Find<Timer>("TM_Tick");
  timer.SetInterval(2000);
  int ticks = 0;
  timer.OnTimer = [&](Component&) { ++ticks; };
  const uint32_t start = platform::GetTickCount();
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return ticks >= 3; }));
  // Three ticks at an interval of 2000 need at least 6000 on the station clock. The unsigned
  // difference also holds if the tick counter wraps in between.
  EXPECT_GE(platform::GetTickCount() - start, 6000u);
  timer.SetEnabled(false);
  const int stopped = ticks;
  // This sleep covers five intervals. Messages are then processed, so a tick that was still due
  // would be counted.
  platform::Sleep(10000);
  Application::Instance().ProcessMessages();
  EXPECT_EQ(ticks, stopped);
}

// A form whose dispatch keeps what it receives.
class Receiver : public ProbeForm {
 public:
  Receiver() : ProbeForm("Receiver", BuiltInCode{}) {}
  void Dispatch(Message& message) override {
    if (message.Msg != WM_USER + 1) return;
    if (OnDispatch) OnDispatch();
    // The parameters are a pointer and a length that are valid during the dispatch, so the text is
    // copied into a string of its own.
    texts.emplace_back(reinterpret_cast<const char*>(message.WParam), static_cast<size_t>(message.LParam));
    // The result is the number of texts kept so far, which lets a sender see how many came before
    // its own.
    message.Result = static_cast<intptr_t>(texts.size());
  }
  // Runs before the text is kept.
  std::function<void()> OnDispatch;
  std::vector<std::string> texts;
};

TEST_F(ModalTest, WindowMessagesFromAnotherThreadReachTheFormsDispatch) {
  Receiver receiver;
  intptr_t sent = 0;
  platform::Thread serial([&] {
    // The post returns at once and the send after it waits. Both use the same queue, so START_TEST
    // 101 arrives first and the send gets the result 2.
    Application::Instance().PostMessage(receiver, WM_USER + 1, std::string("START_TEST 101"));
    std::string scan = "SCAN";
    // The message points into a local string, which is enough because SendMessage returns after
    // the dispatch.
    Message message{WM_USER + 1, reinterpret_cast<uintptr_t>(scan.c_str()), static_cast<intptr_t>(scan.size()), 0};
    sent = Application::Instance().SendMessage(receiver, message);
  });
  serial.Resume();
  // The main thread has to keep handling messages here. The sender waits for a dispatch that runs
  // on this thread, so a plain wait for the thread would block both.
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return serial.Finished(); }));
  EXPECT_EQ(receiver.texts, (std::vector<std::string>{"START_TEST 101", "SCAN"}));
  EXPECT_EQ(sent, 2);

  // A message to a form that is gone by then is dropped.
  auto gone = std::make_unique<Receiver>();
  // The form is destroyed while its message is still queued. The last call must pass over the
  // message without touching the form.
  Application::Instance().PostMessage(*gone, WM_USER + 1, std::string("CLOSE_AP"));
  gone.reset();
  Application::Instance().ProcessMessages();
}

// A sender that its release lets go: a release before the dispatch ends the send at once and the
// message is never dispatched; a release from inside the dispatch ends the send while the
// dispatch runs, so the dispatch may wait for the sender's end, and it reads its own copy of the
// text.
TEST_F(ModalTest, AReleasedSenderIsLetGoBeforeOrDuringTheDispatch) {
  Receiver receiver;
  SendRelease beforeRelease;
  bool sentBefore = true;
  platform::Thread early([&] {
    sentBefore = Application::Instance().SendMessage(receiver, WM_USER + 1, std::string("SCAN"), beforeRelease);
  });
  early.Resume();
  // The release may come before or after the send begins, and the result is false either way, as
  // no message is handled until the thread has ended.
  beforeRelease.Release();
  early.WaitFor(platform::INFINITE);
  // The call may still be in the queue. It runs here, finds the release and returns without
  // dispatching.
  Application::Instance().ProcessMessages();
  EXPECT_FALSE(sentBefore);
  EXPECT_TRUE(receiver.texts.empty());

  // A new object is needed because a release is permanent for the one it was called on.
  SendRelease release;
  bool sent = true;
  platform::Thread serial([&] { sent = Application::Instance().SendMessage(receiver, WM_USER + 1, "CLOSE_AP", release); });
  // Runs on the main thread in the middle of the dispatch. Waiting for the sender works because
  // Release has ended its wait; the text is read after that, when the sender is already gone.
  receiver.OnDispatch = [&] {
    release.Release();
    serial.WaitFor(platform::INFINITE);
  };
  serial.Resume();
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return serial.Finished(); }));
  // The send reports false although the text did arrive: its wait ended by the release, before the
  // dispatch was complete.
  EXPECT_FALSE(sent);
  EXPECT_EQ(receiver.texts, (std::vector<std::string>{"CLOSE_AP"}));
}

TEST_F(ModalTest, SynchronisedCallsFromTwelveThreadsRunOnTheMainThread) {
  constexpr int kThreads = 12;
  std::atomic<int> onMain{0};
  // Sized in advance, so each thread writes to an element of its own and the vector does not move.
  // The start value of -1 differs from every expected result.
  std::vector<int> results(kThreads, -1);
  std::vector<std::unique_ptr<platform::Thread>> workers;
  for (int port = 0; port < kThreads; ++port) {
    workers.push_back(std::make_unique<platform::Thread>([&, port] {
      results[static_cast<size_t>(port)] = Application::Instance().Synchronize([&] {
        // The counter proves where the call ran, while the returned value proves that it got back
        // to the thread that asked.
        if (platform::IsMainThread()) ++onMain;
        return port * 10;
      });
    }));
  }
  for (auto& worker : workers) worker->Resume();
  ASSERT_TRUE(test_support::RunMessagesUntil([&] {
    for (auto& worker : workers) {
      if (!worker->Finished()) return false;
    }
    return true;
  }));
  EXPECT_EQ(onMain, kThreads);
  for (int port = 0; port < kThreads; ++port) EXPECT_EQ(results[static_cast<size_t>(port)], port * 10);
}

TEST_F(ModalTest, ASynchronisedCallsErrorReachesItsThread) {
  bool caught = false;
  platform::Thread worker([&] {
    try {
      // The exception is thrown on the main thread, carried over and thrown again in the worker
      // with its type intact.
      Application::Instance().Synchronize([] { throw std::runtime_error("on the main thread"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  worker.Resume();
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return worker.Finished(); }));
  EXPECT_TRUE(caught);
}

TEST_F(ModalTest, PendingMessagesAreHandledForWaitsOnTheMainThreadOnly) {
  Receiver receiver;
  auto post = [&] { Application::Instance().PostMessage(receiver, WM_USER + 1, std::string("x")); };
  post();
  // The other thread asks for pending messages and ends, yet the posted text must still be
  // waiting, since handling is bound to the main thread.
  platform::Thread other([] { platform::ProcessPendingMessages(); });
  other.Resume();
  other.WaitFor(platform::INFINITE);
  EXPECT_TRUE(receiver.texts.empty());
  platform::ProcessPendingMessages();
  EXPECT_EQ(receiver.texts.size(), 1u);
}

}  // namespace
}  // namespace toolkit_test
