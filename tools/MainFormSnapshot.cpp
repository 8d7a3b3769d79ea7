// Draws the main window with the program folder's sample options and configuration on one of
// its pages, or one of its settings dialogs over it, and saves a picture of that window, to look
// at it as an operator sees it:
//   mainform_snapshot <picture.png> [page or dialog] [configuration name] [program folder]
// The page is a tab sheet's name (TS_Parameter by default), the dialog a form's name
// (TFM_RDTSetting, TFM_VDTSetting, TFM_ManualDriving, TFM_FWAuthentication), shown as its
// button opens it; the configuration one of Config/. Another program folder brings its own
// System.ini (the options decide which optional rows a dialog shows) and Config/.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>
#include <utility>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TFM_FWAuthentication.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"
#include "device/CommonServices.h"
#include "platform/Paths.h"
#include "station/StationForms.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "ui/TMainForm.h"

namespace {

// The window as drawn, with its frame where a window manager draws one.
QPixmap Picture(toolkit::Form& form) {
  QWidget& window = form.Widget();
  const QRect frame = window.frameGeometry();
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  // Without a window manager (or off screen) the window itself.
  if (shot.isNull() || frame.size() == window.size()) shot = window.grab();
  return shot;
}

toolkit::Form* Dialog(const std::string& name) {
  const std::pair<const char*, toolkit::Form*> dialogs[] = {
      {"TFM_RDTSetting", FM_RDTSetting},
      {"TFM_VDTSetting", FM_VDTSetting},
      {"TFM_ManualDriving", FM_ManualDriving},
      {"TFM_FWAuthentication", FM_FWAuthentication},
  };
  for (const auto& [dialogName, form] : dialogs) {
    if (name == dialogName) return form;
  }
  return nullptr;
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
  toolkit::SetLayoutFolder(STATION_PROGRAM_FOLDER "/ui/");
  platform::SetProgramFolder(folder);
  AppDir = GetExeFolder();
  bool failed = false;
  application.SetTestMode([&failed](const std::string& failure) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    failed = true;
  });

  ReadSystemIni();
  CreateStationForms();
  TMainForm& form = *MainForm;
  form.ParameterPageInit();
  if (!LoadConfigIni(AppDir + "Config/" + configuration + ".ini")) {
    std::fprintf(stderr, "no configuration %s\n", configuration.c_str());
    return 1;
  }
  if (form.CMB_ConfigList.IndexOf(configuration) < 0) form.CMB_ConfigList.AddItem(configuration);
  form.CMB_ConfigList.SetText(configuration);
  form.UpdateParameterPageUI(form);
  toolkit::Form* dialog = Dialog(page);
  form.PC_Main.SetActivePage(dialog != nullptr ? form.TS_Parameter : form.Find<toolkit::TabSheet>(page));
  form.Show();
  if (dialog != nullptr) dialog->Show();
  for (int i = 0; i < 20; ++i) application.ProcessMessages();

  const bool saved = Picture(dialog != nullptr ? *dialog : form).save(QString::fromStdString(picture));
  if (!saved) std::fprintf(stderr, "cannot save %s\n", picture.c_str());
  application.DestroyForms();
  return saved && !failed ? 0 : 1;
}
