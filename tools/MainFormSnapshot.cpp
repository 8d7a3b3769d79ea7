// Draws the main window with the program folder's sample options and configuration on one of
// its pages and saves a picture of the window, to look at it as an operator sees it:
//   mainform_snapshot <picture.png> [page] [configuration name]
// The page is a tab sheet's name (TS_Parameter by default); the configuration one of Config/.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "platform/Paths.h"
#include "station/StationForms.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "ui/TMainForm.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <picture.png> [page] [configuration name]\n", argv[0]);
    return 2;
  }
  const std::string picture = argv[1];
  const std::string page = argc > 2 ? argv[2] : "TS_Parameter";
  const std::string configuration = argc > 3 ? argv[3] : "Default";

  toolkit::Application application(argc, argv);
  toolkit::SetLayoutFolder(STATION_PROGRAM_FOLDER "/ui/");
  platform::SetProgramFolder(STATION_PROGRAM_FOLDER "/");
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
  form.UpdateParameterPageUI(form);
  form.PC_Main.SetActivePage(form.Find<toolkit::TabSheet>(page));
  form.Show();
  for (int i = 0; i < 20; ++i) application.ProcessMessages();

  QWidget& window = form.Widget();
  const QRect frame = window.frameGeometry();
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  // Without a window manager (or off screen) the window itself.
  if (shot.isNull() || frame.size() == window.size()) shot = window.grab();
  const bool saved = shot.save(QString::fromStdString(picture));
  if (!saved) std::fprintf(stderr, "cannot save %s\n", picture.c_str());
  application.DestroyForms();
  return saved && !failed ? 0 : 1;
}
