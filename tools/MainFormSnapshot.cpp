// Draws the main window on the program folder's bench with its sample options and configuration
// on one of its pages, or one of its settings dialogs over it, and saves a picture of that
// window, to look at it as an operator sees it:
//   mainform_snapshot <picture.png> [page or dialog] [configuration name] [program folder]
// The page is a tab sheet's name (TS_Parameter by default, TS_MultiDevice the main page), the
// dialog a form's name (TFM_RDTSetting, TFM_VDTSetting, TFM_ManualDriving, TFM_FWAuthentication,
// TFM_About, TFM_MPFinishPopChangeDevice, TFM_Barcode, TFM_ErrorCodeDefine, TFM_DeviceInfomation,
// TFM_DisplayAllFlashID), shown as its button opens it; the configuration one of Config/. The
// main page can show the end of a production run of the bench's drives (TS_MultiDevice:Run), or
// that run while it is under way, once the first port's gauge has passed halfway
// (TS_MultiDevice:Running).
// Another program folder brings its own bench,
// System.ini (the options decide which optional rows a dialog shows) and Config/. The
// light-switch page shows the configuration's table; a light-switch editor
// (TFM_LightSwitchEditOption, TFM_LightSwitchComboboxOption, TFM_LightSwtichCheckBoxOption)
// opens on the table's first row of its UI type, or on the row named after a colon
// (TFM_LightSwitchEditOption:Customer Tag). The error-code window shows the list that its
// button after a colon shows (TFM_ErrorCodeDefine:Button_ShowSubErrorCode); the device
// information is that of the first listed drive, with its card mode, and "Display All" opens
// TFM_DisplayAllFlashID over it. The ID-table page can show the flash map of the first drive
// (TS_IDTable:PL_FlashMap) or that drive's MP info (TS_IDTable:Button_GetMPInfo), or the message
// that ends a save of its Identify Controller page (TS_IDTable:Button_SaveFile, written into a
// folder of the system's temporary folder); the parameter page can show the PSID panel as its
// button opens it (TS_Parameter:PL_PsidSet).

// Before Qt's headers, whose keyword macros ("slots") the simulated machine's names would meet.
#include "sim/Bench.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/LightSwitchItem.h"
#include "config/LightSwitchPage.h"
#include "config/TFM_FWAuthentication.h"
#include "config/TFM_LightSwitchComboboxOption.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "config/TFM_LightSwtichCheckBoxOption.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"
#include "device/PortMap.h"
#include "device/VendorCommandBuilders.h"
#include "engine/MPInfoBlock.h"
#include "device/CommonServices.h"
#include "device/MessageBoxes.h"
#include "devinfo/TFM_DeviceInfomation.h"
#include "devinfo/TFM_DisplayAllFlashID.h"
#include "devinfo/TFM_ErrorCodeDefine.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "station/StationForms.h"
#include "station/TFM_About.h"
#include "station/TFM_Barcode.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "toolkit/Application.h"
#include "toolkit/Indicators.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"
#include "station/TMainForm.h"
#include "tools/WindowPicture.h"

namespace {

toolkit::Form* Dialog(const std::string& name) {
  const std::pair<const char*, toolkit::Form*> dialogs[] = {
      {"TFM_RDTSetting", FM_RDTSetting},
      {"TFM_VDTSetting", FM_VDTSetting},
      {"TFM_ManualDriving", FM_ManualDriving},
      {"TFM_FWAuthentication", FM_FWAuthentication},
      {"TFM_About", FM_About},
      {"TFM_MPFinishPopChangeDevice", FM_MPFinishPopChangeDevice},
      {"TFM_Barcode", FM_Barcode},
      {"TFM_ErrorCodeDefine", FM_ErrorCodeDefine},
      {"TFM_DeviceInfomation", FM_DeviceInfomation},
      {"TFM_DisplayAllFlashID", FM_DeviceInfomation},
  };
  for (const auto& [dialogName, form] : dialogs) {
    if (name == dialogName) return form;
  }
  return nullptr;
}

struct LightSwitchEditor {
  toolkit::Form* form;
  int uiType;
};

std::optional<LightSwitchEditor> LightSwitchDialog(const std::string& name) {
  if (name == "TFM_LightSwitchEditOption") return LightSwitchEditor{FM_LightSwitchEditOption, kLightSwitchEditBox};
  if (name == "TFM_LightSwitchComboboxOption") return LightSwitchEditor{FM_LightSwitchComboboxOption, kLightSwitchDropList};
  if (name == "TFM_LightSwtichCheckBoxOption") return LightSwitchEditor{FM_LightSwtichCheckBoxOption, kLightSwitchCheckBox};
  return std::nullopt;
}

// Fills the editors' record from the named row, or the first row of the editor's UI type.
bool ChooseLightSwitchRow(const LightSwitchEditor& editor, const std::string& itemName) {
  const toolkit::ListView& list = MainForm->lightSwitchPage.ListView_LightSwitch;
  for (int row = 0; row < list.ItemCount(); ++row) {
    FillLightSwitchItemFromRow(LightSwitchItemRecord, list, row);
    const bool wanted = itemName.empty() ? !IsLightSwitchGroupRow(LightSwitchItemRecord) &&
                                               GetLightSwitchUIType(LightSwitchItemRecord.UIType) == editor.uiType
                                         : LightSwitchItemRecord.ItemName == itemName;
    if (wanted) {
      MainForm->lightSwitchPage.ListView_LightSwitch.SetSelectedIndex(row);
      return true;
    }
  }
  return false;
}

// An MP info block with a few fields filled, written to the drive as a run writes it.
void WriteSampleMPInfo(QV5813RN& drive) {
  using namespace mpinfo;
  std::vector<uint8_t> block(kMPInfoBlockSize);
  auto put = [&block](BlockBytes field, std::string_view text) { std::ranges::copy(text, field.In(block).begin()); };
  WriteField(block, kKeepRdtResult, 1);
  WriteField(block, kRomRevision, kRomRevisionA1);
  put(kFlashPartName, "B47R_TLC_512Gb");
  put(kMpIspVersion, "MPISP-Q1000");
  put(kPretestDllVersion, "1.2.3");
  put(kToolVersion, "A00001");
  for (size_t i = 0; i < kGuid.size; ++i) kAreaGuid.In(block)[i] = static_cast<uint8_t>(0x10 + i);
  const std::string_view psid = "PSID0123456789ABCDEF0123456789AB";
  for (size_t i = 0; i < psid.size(); ++i) kPsid.In(block)[i] = static_cast<uint8_t>(psid[i] ^ kPsidScrambleMask);
  for (size_t i = 0; i < kDriveSettingTable.size; ++i) kDriveSettingTable.In(block)[i] = static_cast<uint8_t>(i);
  drive.SendVendorCommand(block.data(), kMPInfoBlockSize, BuildVendorCommand(0xC1, kMPInfoBlockSize, 0x58));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <picture.png> [page or dialog] [configuration name] [program folder]\n", argv[0]);
    return 2;
  }
  const std::string picture = argv[1];
  const std::string page = argc > 2 ? argv[2] : "TS_Parameter";
  const std::string configuration = argc > 3 ? argv[3] : "Default";
  std::string folder = argc > 4 ? argv[4] : STATION_PROGRAM_FOLDER;
  if (folder.back() != '/') folder += '/';

  toolkit::Application application(argc, argv);
  UseMessageBoxes();
  toolkit::SetLayoutFolder(STATION_PROGRAM_FOLDER "/ui/");
  platform::SetProgramFolder(folder);
  AppDir = GetExeFolder();
  bool failed = false;
  application.SetTestMode([&failed](const std::string& failure) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    failed = true;
  });

  // The devices are the program folder's bench, as the station's program entry installs them.
  if (platform::FileExists(folder + "Bench.ini")) platform::InstallDeviceBackend(sim::LoadBench(folder + "Bench.ini"));

  CreateStationForms();
  TMainForm& form = *MainForm;
  // The first show sets the station up with the configuration that System.ini names; the
  // picture's configuration is loaded over it.
  form.Show();
  if (!LoadConfigIni(AppDir + "Config/" + configuration + ".ini")) {
    std::fprintf(stderr, "no configuration %s\n", configuration.c_str());
    return 1;
  }
  if (form.configList.CMB_ConfigList.IndexOf(configuration) < 0) form.configList.CMB_ConfigList.AddItem(configuration);
  form.configList.CMB_ConfigList.SetText(configuration);
  form.parameterPage.UpdateParameterPageUI(form);
  const std::string dialogName = page.substr(0, page.find(':'));
  const std::string rowName = page.find(':') == std::string::npos ? "" : page.substr(page.find(':') + 1);
  const std::optional<LightSwitchEditor> editor = LightSwitchDialog(dialogName);
  toolkit::Form* dialog = editor ? editor->form : Dialog(dialogName);
  toolkit::TabSheet& shown = editor              ? form.TS_LightSwitch
                             : dialog != nullptr ? form.parameterPage.TS_Parameter
                                                 : form.Find<toolkit::TabSheet>(dialogName);
  form.PC_Main.SetActivePage(shown);
  if (&shown == &form.TS_IDTable) form.idTablePage.ShowIDTableInit();
  if (&shown == &form.TS_LightSwitch) form.lightSwitchPage.LoadLightSwitchCSV();
  // The RDT page reads the first port's drive as the operator turns to it.
  if (&shown == &form.TS_RDT) form.PC_MainChange(form);
  if (editor && !ChooseLightSwitchRow(*editor, rowName)) {
    std::fprintf(stderr, "no light switch row for %s\n", page.c_str());
    return 1;
  }
  // The device information and the flash map show the first port with a drive.
  int firstDrivePort = 0;
  while (firstDrivePort < kUiPortCount - 1 && !PortHasDrive(PortMap[firstDrivePort])) ++firstDrivePort;
  if (dialog == FM_DeviceInfomation) FM_DeviceInfomation->SetPort(firstDrivePort);
  // The barcode entry asks for the selected ports (all twelve when none is).
  if (dialog == FM_Barcode) FM_Barcode->GetDeviceList(SelectedPortMask != 0 ? SelectedPortMask : 0xFFF);
  if (dialog != nullptr) dialog->Show();
  if (dialog == FM_Barcode) {
    // The first port's codes, one for each column that the options show (a PSID of its whole
    // 32 characters), then the second port's serial number.
    for (int column = 1; column < FM_Barcode->ListView_Barcode.ColumnCount(); ++column) {
      const std::string caption = FM_Barcode->ListView_Barcode.ColumnCaption(column);
      FM_Barcode->UpdateStringToListView(caption == "PSID"   ? "PSID0123456789ABCDEF0123456789AB"
                                         : caption == "PPID" ? "PPID0123456789"
                                                             : "SN0000000001");
    }
    FM_Barcode->UpdateStringToListView("SN0000000002");
  }
  if (dialog == FM_ErrorCodeDefine && !rowName.empty()) FM_ErrorCodeDefine->Find<toolkit::Button>(rowName).Click();
  if (dialog == FM_DeviceInfomation) FM_DeviceInfomation->Button_GetCardMode.Click();
  if (&shown == &form.TS_IDTable && rowName == "PL_FlashMap") {
    form.Find<toolkit::SpeedButton>("SBT_Device%d", firstDrivePort + 1).SetDown(true);
    form.flashMapPanel.SpeedButton_FlashMap.Click();
  }
  if (&shown == &form.parameterPage.TS_Parameter && rowName == "PL_PsidSet") {
    form.psidPanel.BTN_SetPSIDClick(form.psidPanel.BTN_SetPSID);
  }
  if (&shown == &form.TS_MultiDevice && (rowName == "Run" || rowName == "Running")) {
    form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
    const toolkit::Gauge& firstGauge = form.Find<toolkit::Gauge>("CG_Device%d", firstDrivePort + 1);
    const bool underWay = rowName == "Running";
    while (form.TM_WaitInitializeCardFinish.Enabled() && !(underWay && firstGauge.Progress() > 50)) Delay(100);
  }
  if (&shown == &form.TS_IDTable && rowName == "Button_GetMPInfo") {
    WriteSampleMPInfo(*PortMap[firstDrivePort].Controller);
    form.Button_GetMPInfo.Show();
    form.Button_GetMPInfo.Click();
  }
  for (int i = 0; i < 20; ++i) application.ProcessMessages();

  QPixmap shot;
  auto pictureWhileShown = [&shot](toolkit::ModalTarget& window) { shot = WindowPicture(window.AsForm()->Widget()); };
  if (dialogName == "TFM_DisplayAllFlashID") {
    // Opened modally by "Display All"; pictured while it is shown.
    toolkit::ModalAnswers answers;
    answers.Next().Wait(100).Inspect(pictureWhileShown).Press("Button_Close");
    FM_DeviceInfomation->Button_DisplayAllFlashID.Click();
  } else if (&shown == &form.TS_IDTable && rowName == "Button_SaveFile") {
    // The save dialog takes the preset name; the message that follows is pictured.
    const std::filesystem::path saved = std::filesystem::temp_directory_path() / "mainform_snapshot";
    std::filesystem::create_directories(saved);
    form.idTableSave.SaveDialog_IDTable.SetInitialDir(saved.string() + "/");
    toolkit::ModalAnswers answers;
    answers.Next().Press("SaveDialog_IDTable");
    answers.Next().Wait(100).Inspect(pictureWhileShown).Press("BTN_OK");
    form.idTableSave.Button_SaveFile.Click();
  } else {
    shot = WindowPicture((dialog != nullptr ? *dialog : form).Widget());
  }
  const bool saved = shot.save(QString::fromStdString(picture));
  if (!saved) std::fprintf(stderr, "cannot save %s\n", picture.c_str());
  // A run pictured under way ends before the windows go.
  while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(100);
  application.DestroyForms();
  return saved && !failed ? 0 : 1;
}
