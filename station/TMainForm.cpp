#include "station/TMainForm.h"

#include "config/SystemIni.h"

TMainForm::TMainForm() : Form("TMainForm") {
  ClearMPFileStore();
  ReadSystemIni();
  lightSwitchPage.SaveANewIniFile = [this](toolkit::Component& sender) { configList.SaveANewIniFile(sender); };
  PC_Main.OnChange = [this](toolkit::Component& sender) { PC_MainChange(sender); };
}

void TMainForm::ReadSystemIni() {
  if (!::ReadSystemIni()) return;
  if (SystemIniSetting.UnLockReadOnly != 0) LB_UnlockReadOnly.Show();
  if (SystemIniSetting.ShowModifyISPCID == 0) parameterPage.GroupBox_CID.SetCaption(" CID(Lightswitch) Setting ");
}
