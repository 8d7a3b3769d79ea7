// The PSID panel: a panel of the main window that edits the configuration's [PSID] section and
// saves it at once. While it is open the body of the main window takes no input, so it works
// as a small modal dialog.

#include <string>

#include "config/ConfigList.h"
#include "config/ParameterPage.h"
#include "device/MessageFunctions.h"
#include "platform/Format.h"
#include "station/TMainForm.h"

namespace {

constexpr size_t kPsidLength = 32;
constexpr size_t kMsidLength = 16;

}  // namespace

uint8_t PsidPanelSavedCheck = 0;
std::string PsidPanelSavedPsid;
std::string PsidPanelSavedMsid;

void TMainForm::BTN_SetPSIDClick(toolkit::Component&) {
  PL_PsidSet.SetTop(304);
  PL_PsidSet.SetLeft(404);
  CB_PsidSetClick(CB_PsidSet);
  EDT_PsidSetChange(EDT_PsidSet);
  EDT_MsidSetChange(EDT_MsidSet);
  PsidPanelSavedCheck = CB_PsidSet.Checked() ? 1 : 0;
  PsidPanelSavedPsid = EDT_PsidSet.Text();
  PsidPanelSavedMsid = EDT_MsidSet.Text();
  PL_FormBase.SetEnabled(false);
  PL_PsidSet.Show();
  PL_PsidSet.BringToFront();
}

void TMainForm::CB_PsidSetClick(toolkit::Component&) {
  EnableAll({&CB_PsidFromFile, &LB_PsidSet, &EDT_PsidSet, &LB_PsidSet2, &LB_MsidSet, &EDT_MsidSet, &LB_MsidSet2},
            CB_PsidSet.Checked());
}

void TMainForm::EDT_PsidSetChange(toolkit::Component&) {
  LB_PsidSet2.SetCaption(platform::Format("(%d)", static_cast<int>(EDT_PsidSet.Text().size())));
}

void TMainForm::EDT_MsidSetChange(toolkit::Component&) {
  LB_MsidSet2.SetCaption(platform::Format("(%d)", static_cast<int>(EDT_MsidSet.Text().size())));
}

void TMainForm::BTN_PsidSetClick(toolkit::Component&) {
  if (CB_PsidSet.Checked()) {
    std::string refusal;
    if (EDT_PsidSet.Text().size() != kPsidLength) refusal = "PSID have to be 32 characters";
    if (EDT_MsidSet.Text().size() != kMsidLength) {
      if (!refusal.empty()) refusal += " and \n\r";
      refusal += "MSID have to be 16 characters";
    }
    if (!refusal.empty()) {
      ShowErrorMessage(refusal);
      return;
    }
  }
  PL_PsidSet.Hide();
  PL_FormBase.SetEnabled(true);
  SavePSIDtoCnfg(CMB_ConfigList.Text());
}

void TMainForm::BTN_PsidSetCloseClick(toolkit::Component&) {
  CB_PsidSet.SetChecked(PsidPanelSavedCheck != 0);
  EDT_PsidSet.SetText(PsidPanelSavedPsid);
  EDT_MsidSet.SetText(PsidPanelSavedMsid);
  PL_PsidSet.Hide();
  PL_FormBase.SetEnabled(true);
}

void TMainForm::BindPsidPanelEvents() {
  BTN_SetPSID.OnClick = Handler(&TMainForm::BTN_SetPSIDClick);
  CB_PsidSet.OnClick = Handler(&TMainForm::CB_PsidSetClick);
  EDT_PsidSet.OnChange = Handler(&TMainForm::EDT_PsidSetChange);
  EDT_MsidSet.OnChange = Handler(&TMainForm::EDT_MsidSetChange);
  BTN_PsidSet.OnClick = Handler(&TMainForm::BTN_PsidSetClick);
  BTN_PsidSetClose.OnClick = Handler(&TMainForm::BTN_PsidSetCloseClick);
}
