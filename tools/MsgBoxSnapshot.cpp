// Draws the station's message box on the display (or off screen) and saves a picture of its
// window, to look at it as an operator sees it:
//   msgbox_snapshot <picture.png> [style] [text] [title]
// Under a window manager the picture takes in the frame and title bar that it draws.

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/MsgBox.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"
#include "tools/WindowPicture.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <picture.png> [style] [text] [title]\n", argv[0]);
    return 2;
  }
  const std::string picture = argv[1];
  const uint32_t style = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)) : 0x13;
  const std::string text = argc > 3 ? argv[3] : "No flash selected\n\r Please checking flash information before initial card";
  const std::string title = argc > 4 ? argv[4] : "WARNING";

  toolkit::Application application(argc, argv);
  toolkit::SetLayoutFolder(STATION_LAYOUT_FOLDER);
  bool failed = false;
  application.SetTestMode([&failed](const std::string& failure) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    failed = true;
  });
  bool saved = false;
  {
    toolkit::ModalAnswers answers;
    answers.Next()
        .Wait(500)
        .Inspect([&](toolkit::ModalTarget& target) {
          QWidget& window = target.AsForm()->Widget();
          saved = WindowPicture(window).save(QString::fromStdString(picture));
          std::printf("title \"%s\", window %dx%d at %d,%d\n", target.Caption().c_str(), window.width(),
                      window.height(), window.x(), window.y());
        })
        .Press("BTN_OK");
    TFM_MsgBox box;
    box.ShowMsgBox(nullptr, title, style, text);
  }
  if (!saved) std::fprintf(stderr, "cannot save %s\n", picture.c_str());
  return saved && !failed ? 0 : 1;
}
