#include "tests/support/toolkit/ToolkitTest.h"

#include <cstdlib>

#include "device/MessageBoxes.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"

namespace test_support {

namespace {

void ReportFailure(const std::string& failure) { ADD_FAILURE() << failure; }

void EnsureApplication() {
  if (toolkit::Application::Exists()) return;
  // Tests never draw on a display.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "station-test";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends.
  static auto* application = new toolkit::Application(argc, argv);
  application->SetTestMode(ReportFailure);
  UseMessageBoxes();
}

}  // namespace

ToolkitSession::ToolkitSession() {
  EnsureApplication();
  toolkit::SetLayoutFolder(STATION_LAYOUT_FOLDER);
}

UnattendedApplication::UnattendedApplication() { toolkit::Application::Instance().SetTestMode({}); }

UnattendedApplication::~UnattendedApplication() { toolkit::Application::Instance().SetTestMode(ReportFailure); }

ToolkitSession::~ToolkitSession() {
  toolkit::Application::Instance().DestroyForms();
  toolkit::Application::Instance().ProcessMessages();
}

std::vector<std::string> ToolkitTest::OkEachMessage(size_t expected, const std::function<void()>& action) {
  toolkit::ModalAnswers answers;
  for (size_t i = 0; i < expected; ++i) answers.Next().Press("BTN_OK");
  action();
  std::vector<std::string> texts;
  for (const auto& shown : answers.Shown()) texts.push_back(shown.text);
  return texts;
}

}  // namespace test_support

// The font configuration library keeps caches for the life of the process, which the leak
// checker of the sanitizer builds would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
