// The device-data windows as the main window opens them: the error-code reference from its menu,
// the device information of a port through the ID-table page (no control of the window opens it),
// and the hidden MP info button.

#include <gtest/gtest.h>

#include <string>

#include "devinfo/TFM_DeviceInfomation.h"
#include "devinfo/TFM_ErrorCodeDefine.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

// Adds nothing to the base; it gives these tests a suite name of their own.
class DeviceDataWindowsTest : public test_support::MainFormTest {};

TEST_F(DeviceDataWindowsTest, TheMenuOpensTheErrorCodeReference) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  EXPECT_EQ(form.MI_ErrorCodeDefine.Caption(), "Error Code Define");
  toolkit::ModalAnswers answers;
  // Queued before the menu item is chosen, because that call returns only after the dialog has
  // closed.
  answers.Next().Press("Button_ShowSubErrorCode").Close();
  ASSERT_TRUE(Operator::ChooseMenuItem(form.MI_ErrorCodeDefine));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "Error Code Define");
  EXPECT_EQ(FM_ErrorCodeDefine->ListView_ErrorCodeDefine.ItemCount(), 256) << "the list stays for the next opening";
}

TEST_F(DeviceDataWindowsTest, OnlyTheIdTablePagesJumpOpensTheDeviceInformationOfAPort) {
  UseBench(test_support::kNoFixture);
  TMainForm& form = CreateForms();
  ShowMainForm();
  EXPECT_EQ(form.FindComponent("Button_DeviceInformation"), nullptr) << "the ID-table page has no such button";
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
  ASSERT_GE(form.idTablePage.ComboBox_DiskIndex.ItemCount(), 2);
  // Captions count from 0 or from 1 depending on the fixture, so the index is worked out from the
  // name and the tester type instead of taken from the list position.
  const int port = PortIndexFromName(form.idTablePage.ComboBox_DiskIndex.Item(1), GetTesterType(0));
  // Room for 20 characters and a NUL; the zero fill ends the string even if all 20 are written.
  char serial[21] = {};
  PortMap[port].Controller->GetSerialNumber(serial, 20);

  toolkit::ModalAnswers answers;
  std::string shownSerial;
  // The text is copied while the dialog is open and compared after it has closed.
  answers.Next().Inspect([&](toolkit::ModalTarget&) { shownSerial = FM_DeviceInfomation->EDT_SN.Text(); }).Close();
  // Called directly, as no control leads here.
  form.idTablePage.JumpDeviceInformationDialog(port);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "Device Infomation");
  EXPECT_EQ(FM_DeviceInfomation->Port(), port);
  EXPECT_EQ(shownSerial, std::string(serial));
}

TEST_F(DeviceDataWindowsTest, CtrlShiftMRevealsTheMpInfoButtonThatReadsTheChosenDrive) {
  UseBench(test_support::kNoFixture);
  TMainForm& form = CreateForms();
  ShowMainForm();
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
  // The operator cannot click a hidden control, so false is the expected answer. The same click
  // succeeds after the key press, which shows that the key made the difference.
  EXPECT_FALSE(Operator::Click(form.Button_GetMPInfo)) << "hidden";
  ASSERT_TRUE(Operator::PressKey(form, 'M', toolkit::kCtrl | toolkit::kShift));
  ASSERT_TRUE(Operator::Click(form.Button_GetMPInfo));
  // The button fills the page's own list with the MP info, so the page must know which content it
  // shows.
  EXPECT_EQ(form.idTablePage.IDTableShownPage, kShownMpInfo);
  EXPECT_EQ(form.idTablePage.ListView_IDTable.ItemCount(), 77);
}

}  // namespace
