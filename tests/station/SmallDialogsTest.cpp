// The about box and the finish prompt, created with the station's windows: the about box shows
// the main window's title; the prompt's choices arm the main window's device-change timer, its
// frame arms nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "station/TFM_About.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Application.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class SmallDialogsTest : public test_support::MainFormTest {};

TEST_F(SmallDialogsTest, TheDialogsAreCreatedInTheProgramEntrysOrder) {
  CreateForms();
  std::vector<std::string> names;
  for (toolkit::Form* form : toolkit::Application::Instance().Forms()) names.push_back(form->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"TMainForm", "TFM_About", "TFM_DisplayAllFlashID", "TFM_DeviceInfomation",
                                             "TFM_Password", "TFM_ManualDriving", "TFM_LightSwitchEditOption",
                                             "TFM_LightSwitchComboboxOption", "TFM_LightSwtichCheckBoxOption",
                                             "TFM_RDTSetting", "TFM_ReportStatus", "TFM_Barcode", "TFM_FWAuthentication",
                                             "TFM_MPFinishPopChangeDevice", "TFM_ErrorCodeDefine", "TFM_VDTSetting"}));
}

TEST_F(SmallDialogsTest, TheAboutBoxShowsTheMainWindowsTitle) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  form.SetCaption("QV5813RN RUReze A00001 DLL(1.2.3)");
  toolkit::ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  ASSERT_TRUE(Operator::ChooseMenuItem(form.MI_About));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "About");
  EXPECT_EQ(FM_About->LB_Title.Caption(), "QV5813RN RUReze A00001 DLL(1.2.3)");
  EXPECT_EQ(FM_About->LB_Version.Caption(), " V1.0.0");
}

TEST_F(SmallDialogsTest, TheFinishPromptsChoicesArmTheDeviceChangeTimer) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  EXPECT_EQ(form.TM_DeviceChangeDialog.Interval(), 250u);
  EXPECT_FALSE(form.TM_DeviceChangeDialog.Enabled());
  // Only the arming is looked at here: the timer's own handler, which takes the choice up and
  // disarms it, is the stop and restart tests'.
  form.TM_DeviceChangeDialog.OnTimer = nullptr;
  struct Case {
    const char* what;
    std::function<void(toolkit::ModalAnswer&)> answer;
    uint32_t restart, stop;
    bool armed;
  } cases[] = {
      {"Restart", [](toolkit::ModalAnswer& a) { a.Press("Button_Restart"); }, 1, 0, true},
      {"Stop", [](toolkit::ModalAnswer& a) { a.Press("Stop"); }, 0, 1, true},
      {"Enter",
       [](toolkit::ModalAnswer& a) {
         a.Inspect([](toolkit::ModalTarget& prompt) { Operator::PressKey(*prompt.AsForm(), 13); });
       },
       1, 0, true},
      {"Escape",
       [](toolkit::ModalAnswer& a) {
         a.Inspect([](toolkit::ModalTarget& prompt) { Operator::PressKey(*prompt.AsForm(), 27); });
       },
       0, 1, true},
      {"frame", [](toolkit::ModalAnswer& a) { a.Close(); }, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last showing's choice is cleared by the next showing.
    FM_MPFinishPopChangeDevice->StopChosen = FM_MPFinishPopChangeDevice->RestartChosen = 7;
    form.TM_DeviceChangeDialog.SetEnabled(false);
    toolkit::ModalAnswers answers;
    c.answer(answers.Next());
    FM_MPFinishPopChangeDevice->ShowModal();
    EXPECT_EQ(answers.Shown().at(0).caption, "Initial Device Finish");
    EXPECT_EQ(FM_MPFinishPopChangeDevice->RestartChosen, c.restart);
    EXPECT_EQ(FM_MPFinishPopChangeDevice->GetStopChoice(), c.stop);
    EXPECT_EQ(form.TM_DeviceChangeDialog.Enabled(), c.armed);
  }
}

}  // namespace
