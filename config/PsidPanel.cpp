// The PSID panel's handlers and its save into the configuration file.

#include "config/PsidPanel.h"

#include <string>

#include "config/ConfigList.h"
#include "config/ParameterPage.h"
#include "config/SettingsDialogKeys.h"
#include "config/TestProcedure.h"
#include "device/MessageFunctions.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace {

// Both lengths are exact and counted in bytes of the edit's text; BTN_PsidSetClick refuses a
// shorter or a longer entry alike.
constexpr size_t kPsidLength = 32;
constexpr size_t kMsidLength = 16;

}  // namespace

// The handlers capture this, so the object has to stay at its address for as long as the window
// can raise these events.
PsidPanel::PsidPanel(toolkit::Form& window) : window_(window) {
  BTN_SetPSID.OnClick = [this](toolkit::Component& sender) { BTN_SetPSIDClick(sender); };
  CB_PsidSet.OnClick = [this](toolkit::Component& sender) { CB_PsidSetClick(sender); };
  EDT_PsidSet.OnChange = [this](toolkit::Component& sender) { EDT_PsidSetChange(sender); };
  EDT_MsidSet.OnChange = [this](toolkit::Component& sender) { EDT_MsidSetChange(sender); };
  BTN_PsidSet.OnClick = [this](toolkit::Component& sender) { BTN_PsidSetClick(sender); };
  BTN_PsidSetClose.OnClick = [this](toolkit::Component& sender) { BTN_PsidSetCloseClick(sender); };
}

void PsidPanel::BTN_SetPSIDClick(toolkit::Component&) {
  PL_PsidSet.SetTop(304);
  PL_PsidSet.SetLeft(404);
  // The handlers are called directly so that the enabled states and the length captions match the
  // fields before the panel shows, even if nothing has been changed yet.
  CB_PsidSetClick(CB_PsidSet);
  EDT_PsidSetChange(EDT_PsidSet);
  EDT_MsidSetChange(EDT_MsidSet);
  PsidPanelSavedCheck = CB_PsidSet.Checked() ? 1 : 0;
  PsidPanelSavedPsid = EDT_PsidSet.Text();
  PsidPanelSavedMsid = EDT_MsidSet.Text();
  // Blocks the page behind the panel. Both ways out, BTN_PsidSetClick and BTN_PsidSetCloseClick,
  // have to enable it again.
  PL_FormBase.SetEnabled(false);
  PL_PsidSet.Show();
  PL_PsidSet.BringToFront();
}

// CB_PsidSet itself is not in the list, so it can still be ticked again after it has disabled the
// rest.
void PsidPanel::CB_PsidSetClick(toolkit::Component&) {
  EnableAll({&CB_PsidFromFile, &LB_PsidSet, &EDT_PsidSet, &LB_PsidSet2, &LB_MsidSet, &EDT_MsidSet, &LB_MsidSet2},
            CB_PsidSet.Checked());
}

void PsidPanel::EDT_PsidSetChange(toolkit::Component&) {
  LB_PsidSet2.SetCaption(platform::Format("(%d)", static_cast<int>(EDT_PsidSet.Text().size())));
}

void PsidPanel::EDT_MsidSetChange(toolkit::Component&) {
  LB_MsidSet2.SetCaption(platform::Format("(%d)", static_cast<int>(EDT_MsidSet.Text().size())));
}

// The lengths matter only while the box is ticked; unticked, the texts are saved as they stand.
// Both are tested before the message, so 31 and 15 characters give one message naming both, and
// the panel stays open.
void PsidPanel::BTN_PsidSetClick(toolkit::Component&) {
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
  // The panel closes before the save, so an exception from the file write cannot leave the main
  // window disabled.
  PL_PsidSet.Hide();
  PL_FormBase.SetEnabled(true);
  SavePSIDtoCnfg(CMB_ConfigList.Text());
}

void PsidPanel::BTN_PsidSetCloseClick(toolkit::Component&) {
  CB_PsidSet.SetChecked(PsidPanelSavedCheck != 0);
  EDT_PsidSet.SetText(PsidPanelSavedPsid);
  EDT_MsidSet.SetText(PsidPanelSavedMsid);
  PL_PsidSet.Hide();
  PL_FormBase.SetEnabled(true);
}

// A refused name returns before the record or the file is touched. The unlock has to precede the
// writes, which fail on a read-only file, and Commit has to follow the last key.
void PsidPanel::SavePSIDtoCnfg(const std::string& name) {
  if (!AcceptConfigName(name)) return;
  const std::string path = ConfigFilePath(name);
  UnlockConfigFileWhenAllowed(path);
  MPParameter.PSIDCheck = CB_PsidSet.Checked() ? 1 : 0;
  MPParameter.PSIDInfo = EDT_PsidSet.Text();
  MPParameter.MSIDInfo = EDT_MsidSet.Text();
  MPParameter.PSIDFromFile = CB_PsidFromFile.Checked() ? 1 : 0;
  platform::IniFile file(path);
  platform::IniFile::DeferredWrites writes(file);
  file.WriteBool("PSID", "PSIDCheck", MPParameter.PSIDCheck != 0);
  file.WriteString("PSID", "PSIDInfo", MPParameter.PSIDInfo);
  file.WriteString("PSID", "MSIDInfo", MPParameter.MSIDInfo);
  file.WriteBool("PSID", "PSIDFromFile", MPParameter.PSIDFromFile != 0);
  writes.Commit();
}
