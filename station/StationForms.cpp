/*
 * Hands each global form pointer to the application in turn, so the order of the calls is the
 * order in which the forms come into being. A pointer such as FM_About or FM_Barcode is null until
 * its own call has run, and code that can run earlier has to allow for that.
 */
#include "station/StationForms.h"

#include "config/TFM_FWAuthentication.h"
#include "config/TFM_LightSwitchComboboxOption.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "config/TFM_LightSwtichCheckBoxOption.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"
#include "devinfo/TFM_DeviceInfomation.h"
#include "devinfo/TFM_DisplayAllFlashID.h"
#include "devinfo/TFM_ErrorCodeDefine.h"
#include "devinfo/TFM_ReportStatus.h"
#include "config/TFM_Password.h"
#include "station/TFM_About.h"
#include "station/TFM_Barcode.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

void CreateStationForms() {
  toolkit::Application& application = toolkit::Application::Instance();
  // MainForm stays first: TFM_About reads its title from the application's main form, and
  // TFM_Barcode and the finish prompt use the MainForm pointer directly.
  application.CreateForm(MainForm);
  application.CreateForm(FM_About);
  application.CreateForm(FM_DisplayAllFlashID);
  application.CreateForm(FM_DeviceInfomation);
  application.CreateForm(FM_Password);
  application.CreateForm(FM_ManualDriving);
  application.CreateForm(FM_LightSwitchEditOption);
  application.CreateForm(FM_LightSwitchComboboxOption);
  application.CreateForm(FM_LightSwtichCheckBoxOption);
  application.CreateForm(FM_RDTSetting);
  application.CreateForm(FM_ReportStatus);
  application.CreateForm(FM_Barcode);
  application.CreateForm(FM_FWAuthentication);
  application.CreateForm(FM_MPFinishPopChangeDevice);
  application.CreateForm(FM_ErrorCodeDefine);
  application.CreateForm(FM_VDTSetting);
}
