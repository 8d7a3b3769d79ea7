/*
 * Connects the parameter page's buttons to the settings dialogs, which are reached through the FM_
 * pointers. A click goes through the bound lambda to its handler, which returns once the dialog
 * closes and ignores the modal result.
 */
#include "config/SettingsDialogButtons.h"

#include "config/TFM_FWAuthentication.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"

// The lambdas hold this, so the object must outlive the buttons' clicks.
SettingsDialogButtons::SettingsDialogButtons(toolkit::Form& window) : window_(window) {
  Button_RDTSet.OnClick = [this](toolkit::Component& sender) { Button_RDTSetClick(sender); };
  Button_SetManualDriving.OnClick = [this](toolkit::Component& sender) { Button_SetManualDrivingClick(sender); };
  Button_SetVDT.OnClick = [this](toolkit::Component& sender) { Button_SetVDTClick(sender); };
  Button_FWAuthentication.OnClick = [this](toolkit::Component& sender) { Button_FWAuthenticationClick(sender); };
}

// FM_RDTSetting is dereferenced directly, so the dialog has to exist before the first click.
void SettingsDialogButtons::Button_RDTSetClick(toolkit::Component&) { FM_RDTSetting->ShowModal(); }

void SettingsDialogButtons::Button_SetManualDrivingClick(toolkit::Component&) { FM_ManualDriving->ShowModal(); }

void SettingsDialogButtons::Button_SetVDTClick(toolkit::Component&) { FM_VDTSetting->ShowModal(); }

void SettingsDialogButtons::Button_FWAuthenticationClick(toolkit::Component&) { FM_FWAuthentication->ShowModal(); }
