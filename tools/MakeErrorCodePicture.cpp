// Draws the error-code reference window's picture, which explains the two shapes of a port's
// compact failure text, and saves it as a PNG file (a format the toolkit decodes without a
// plugin library):
//   make_error_code_picture <picture.png>
// Runs at build time without a display (Qt's offscreen platform).

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 469;
constexpr int kHeight = 203;

struct Line {
  int indent;
  bool bold;
  QColor color;
  const char* text;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(15);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(0x00, 0x00, 0x80));
  painter.drawText(QRect(0, 6, kWidth, 20), Qt::AlignHCenter, QStringLiteral("Error Code Classification"));
  painter.drawLine(8, 27, kWidth - 9, 27);

  const QColor black(0, 0, 0), red(0xC0, 0, 0), gray(0x40, 0x40, 0x40);
  const Line lines[] = {
      {8, true, black, "1. Normal case:"},
      {20, false, black, "(Major Procedure)/(Sub Error/DLL API.Error Reason)"},
      {20, false, red, "Pretest Fail(30)/(06/05.01)GPIO Setting Fail"},
      {32, false, gray, "30 = Pretest, 06 = GPIO setting failed,"},
      {32, false, gray, "05 = library call, 01 = its return code"},
      {8, true, black, "2. QC or no library call:"},
      {20, false, black, "(Major Procedure/Sub Error)"},
      {20, false, red, "QC Fail(62)/(53)FW Version Fail"},
      {32, false, gray, "62 = QC, 53 = firmware version failed"},
  };
  QFont text(QStringLiteral("DejaVu Sans"));
  text.setPixelSize(12);
  int top = 32;
  for (const Line& line : lines) {
    if (line.bold && top > 32) top += 4;  // a gap before the second case
    text.setBold(line.bold);
    painter.setFont(text);
    painter.setPen(line.color);
    painter.drawText(QRect(line.indent, top, kWidth - line.indent - 4, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(line.text));
    top += 18;
  }
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
