#include "toolkit/FontFamilies.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>

#include "toolkit/QtText.h"

namespace toolkit {

namespace {

struct StandIn {
  const char* name;
  const char* family;
  double widthPerEm;  // the named font's advance of a character, in ems
  int stretch = 0;    // measured when first used
};

// Consolas: every character 1126 units of its 2048-unit em.
StandIn standIns[] = {{"Consolas", "DejaVu Sans Mono", 1126.0 / 2048}};

// The stretch, in percent, that gives the stand-in family the named font's width.
int StretchOf(const StandIn& standIn) {
  constexpr int kMeasuredPixels = 1000;
  QFont font(QString::fromLatin1(standIn.family));
  font.setPixelSize(kMeasuredPixels);
  const double widthPerEm = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) / kMeasuredPixels;
  return static_cast<int>(std::lround(100 * standIn.widthPerEm / widthPerEm));
}

}  // namespace

void SetFontFamily(QFont& font, std::string_view name) {
  const QString family = ToQt(name);
  for (StandIn& standIn : standIns) {
    if (family.compare(QLatin1String(standIn.name), Qt::CaseInsensitive) != 0 || QFontDatabase::hasFamily(family)) continue;
    if (standIn.stretch == 0) standIn.stretch = StretchOf(standIn);
    font.setFamily(QString::fromLatin1(standIn.family));
    font.setStretch(standIn.stretch);
    return;
  }
  font.setFamily(family);
  font.setStretch(QFont::Unstretched);
}

}  // namespace toolkit
