// The main window's side of the Linux tool's file set and of the per-port preparation: the
// parameter page's settings handed to the engine as data, and the "Gen Linux Bin" button.

#include "device/MessageFunctions.h"
#include "engine/LinuxFileSet.h"
#include "station/TMainForm.h"

// Copies the page's values at the moment of the call, so later edits on the page do not reach
// these inputs. The light-switch block is the exception: it is a callback.
RunFileInputs TMainForm::RunFileInputsFromPage() {
  RunFileInputs inputs;
  inputs.FlashPartName = flashSelection.CMB_FlashList.Text();
  // A ticked box counts only while it is visible; a hidden one gives false.
  inputs.DownloadEfuseKey = parameterPage.CB_DownloadEfuseKey.Visible() && parameterPage.CB_DownloadEfuseKey.Checked();
  inputs.Options = SystemIniSetting;
  inputs.MeasuredFirmwareFolder = FirmwareFolder;
  inputs.Config = MPParameter;
  // Runs when the engine calls it and uses this form, which must still exist then. The block is
  // built only if the table loaded.
  inputs.BuildLightSwitchBlock = [this] {
    return lightSwitchPage.LoadLightSwitchCSV() && lightSwitchPage.BuildLightSwitchBin();
  };
  return inputs;
}

MPInfoPageSettings TMainForm::MPInfoPageSettingsFromPage() {
  MPInfoPageSettings page;
  page.FwRevision = parameterPage.Edit_FWRevision.Text();
  // The order is fixed by index: 0 to 3 hold the PCI ids, 4 and 5 the NVMe ones.
  page.PciIds[0] = parameterPage.Edit_PciVID.Text();
  page.PciIds[1] = parameterPage.Edit_PciDID.Text();
  page.PciIds[2] = parameterPage.Edit_PciSSVID.Text();
  page.PciIds[3] = parameterPage.Edit_PciSSID.Text();
  page.PciIds[4] = parameterPage.Edit_NVMeVID.Text();
  page.PciIds[5] = parameterPage.Edit_NVMeSSVID.Text();
  page.ModelName = parameterPage.EDT_ModelName.Text();
  page.PsidText = parameterPage.EDT_PsidSet.Text();
  page.SerialStart = serialNumberFields.EDT_SNStart.Text();
  page.SerialMask = serialNumberFields.EDT_SNMask.Text();
  page.GuidText = parameterPage.EDT_Guid.Text();
  return page;
}

int TMainForm::SaveFileForLinuxBin(toolkit::Component&) {
  return WriteLinuxFileSet(MPFileStore, RunFileInputsFromPage(), MPInfoPageSettingsFromPage(), ShowOperatorMessage);
}

void TMainForm::Button_GenLinuxFileClick(toolkit::Component& Sender) {
  // Runs before the page is read, so whatever the handler changes there is included.
  flashSelection.CMB_FlashListChange(Sender);
  if (SaveFileForLinuxBin(Sender) == 1) ShowInformationMessage("Gen Linux Bin Success!");
}
