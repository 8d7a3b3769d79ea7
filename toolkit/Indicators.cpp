/*
 * Builds three controls on Qt widgets: a slider, a percentage bar that paints itself and a picture
 * box. Each constructor wraps its widget in Hosted and attaches it, so Qt's events pass through
 * the control first. The slider itself holds the track bar's range and position, while the gauge
 * and the picture keep their own state and ask for a repaint after a change. Each Load goes
 * through the same setters that code uses, and a range is set before the value that must fit in
 * it.
 */
#include "toolkit/Indicators.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <array>
#include <utility>

#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"

namespace toolkit {

// Names match exactly, case included. SetStockPicture relies on the null pixmap to reject an
// unknown name.
QPixmap StockPixmap(std::string_view name, int size) {
  static constexpr std::array<std::pair<std::string_view, QStyle::StandardPixmap>, 6> kStock{{
      {"error", QStyle::SP_MessageBoxCritical},
      {"warning", QStyle::SP_MessageBoxWarning},
      {"information", QStyle::SP_MessageBoxInformation},
      {"question", QStyle::SP_MessageBoxQuestion},
      {"drive", QStyle::SP_DriveHDIcon},
      {"noDrive", QStyle::SP_DialogCancelButton},
  }};
  for (const auto& [known, standard] : kStock) {
    if (known == name) return QApplication::style()->standardIcon(standard).pixmap(size, size);
  }
  return QPixmap();
}

TrackBar::TrackBar(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  slider_ = new Hosted<QSlider>(*this, Qt::Horizontal, ParentWidget(form, parent));
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setRange(0, 10);
  Attach(slider_);
  // Only changes made through the slider itself arrive here, since SetRange and SetPosition block
  // the signal and call OnChange themselves.
  QObject::connect(slider_, &QSlider::valueChanged, slider_, [this] {
    RunFromLoop(*this, [this] {
      if (OnChange) OnChange(*this);
    });
  });
}

int TrackBar::Min() const { return slider_->minimum(); }
int TrackBar::Max() const { return slider_->maximum(); }

// A maximum below the minimum is raised to it, so (20, 10) gives 20 to 20. QSlider pulls its value
// into the new range by itself: at position 8, a range of 0 to 5 leaves 5 and OnChange runs once.
void TrackBar::SetRange(int min, int max) {
  const int before = Position();
  {
    // Without the blocker a moved value would run OnChange through the signal and then again
    // below.
    QSignalBlocker blocker(slider_);
    slider_->setRange(min, std::max(min, max));
  }
  if (Position() != before && OnChange) OnChange(*this);
}

int TrackBar::Position() const { return slider_->value(); }

// Clamping comes before the comparison, so asking for 15 at position 10 of the range 0 to 10 runs
// no handler. An exception from OnChange reaches the caller, with the new position already set.
void TrackBar::SetPosition(int position) {
  position = std::clamp(position, Min(), Max());
  if (position == Position()) return;
  {
    QSignalBlocker blocker(slider_);
    slider_->setValue(position);
  }
  if (OnChange) OnChange(*this);
}

void TrackBar::SetFrequency(int frequency) { slider_->setTickInterval(frequency); }

void TrackBar::Load(PropertyReader& properties) {
  Control::Load(properties);
  // The range goes first because SetPosition clamps: with max 100 and position 50 in the entry,
  // the default range of 0 to 10 would cut the position to 10. A bound the entry lacks keeps its
  // current value.
  const int min = properties.Int("min").value_or(Min());
  const int max = properties.Int("max").value_or(Max());
  SetRange(min, max);
  if (auto frequency = properties.Int("frequency")) SetFrequency(*frequency);
  if (auto position = properties.Int("position")) SetPosition(*position);
}

Gauge::Gauge(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  auto* widget = new Hosted<QWidget>(*this, ParentWidget(form, parent));
  Attach(widget);
  SetBackColor(colors::Silver);
}

// Keeps min_ <= progress_ <= max_, which holds PercentDone between 0 and 100.
void Gauge::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  progress_ = std::clamp(progress_, min_, max_);
  Widget().update();
}

void Gauge::SetProgress(int progress) {
  progress_ = std::clamp(progress, min_, max_);
  Widget().update();
}

void Gauge::SetForeColor(Color color) {
  foreColor_ = color;
  Widget().update();
}

// Rounds down: progress 2 of 0 to 3 gives 66. An empty range counts as 0 percent, which also
// avoids dividing by zero, and the product is taken in 64 bits because a large progress times 100
// would overflow an int.
int Gauge::PercentDone() const {
  return max_ == min_ ? 0 : static_cast<int>(int64_t{progress_ - min_} * 100 / (int64_t{max_} - min_));
}

void Gauge::PaintContent(QPainter& painter) {
  const QRect area = Widget().rect();
  // The bar follows the rounded percentage, not the raw progress: 25 percent of a width of 200
  // fills 50 pixels.
  const int filled = area.width() * PercentDone() / 100;
  painter.fillRect(area, BackColor().ToQColor());
  painter.fillRect(QRect(area.left(), area.top(), filled, area.height()), foreColor_.ToQColor());
  const QString text = QString::number(PercentDone()) + QLatin1Char('%');
  // The percentage reads on both parts of the bar.
  painter.setPen(foreColor_.ToQColor());
  // The same text is drawn twice at the same place, each time clipped to one part of the bar and
  // in the other part's colour, so a digit across the edge changes colour there.
  painter.setClipRect(QRect(filled, area.top(), area.width() - filled, area.height()));
  painter.drawText(area, Qt::AlignCenter, text);
  painter.setPen(BackColor().ToQColor());
  painter.setClipRect(QRect(area.left(), area.top(), filled, area.height()));
  painter.drawText(area, Qt::AlignCenter, text);
  // The clip still covers only the filled part, and would cut the frame off.
  painter.setClipping(false);
  painter.setPen(Widget().palette().color(QPalette::Dark));
  // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
  // by one to stay visible.
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void Gauge::Load(PropertyReader& properties) {
  Control::Load(properties);
  const int min = properties.Int("min").value_or(min_);
  const int max = properties.Int("max").value_or(max_);
  SetRange(min, max);
  if (auto progress = properties.Int("progress")) SetProgress(*progress);
  if (auto color = properties.ColorValue("foreColor")) SetForeColor(*color);
}

Picture::Picture(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)), pixmap_(std::make_unique<QPixmap>()) {
  auto* widget = new Hosted<QWidget>(*this, ParentWidget(form, parent));
  Attach(widget);
}

// Defined here because the header only declares QPixmap, and deleting it needs the complete type.
Picture::~Picture() = default;

void Picture::SetStockPicture(std::string_view name) {
  QPixmap pixmap = StockPixmap(name, 64);
  // Checked before anything is stored, so a failure leaves the old picture and its name in place.
  if (pixmap.isNull()) throw std::invalid_argument("unknown picture '" + std::string(name) + "'");
  *pixmap_ = std::move(pixmap);
  pictureName_ = name;
  Widget().update();
}

void Picture::LoadPictureFile(const std::string& fileName) {
  QPixmap pixmap;
  // LayoutFolder ends in a slash, so the name is simply appended. As above, a failure keeps the
  // old picture.
  if (!pixmap.load(QString::fromStdString(LayoutFolder() + fileName))) {
    throw std::invalid_argument("picture file '" + fileName + "' cannot be read");
  }
  *pixmap_ = std::move(pixmap);
  pictureName_ = fileName;
  Widget().update();
}

// Stretch and centre stay as they are; only the picture and its name are taken over.
void Picture::CopyPicture(const Picture& other) {
  *pixmap_ = *other.pixmap_;
  pictureName_ = other.pictureName_;
  Widget().update();
}

void Picture::SetStretch(bool stretch) {
  stretch_ = stretch;
  Widget().update();
}

void Picture::SetCenter(bool center) {
  center_ = center;
  Widget().update();
}

void Picture::PaintContent(QPainter& painter) {
  if (pixmap_->isNull()) return;
  const QRect area = Widget().rect();
  // Stretching takes precedence over centring and does not keep the picture's proportions.
  if (stretch_) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(area, *pixmap_);
    return;
  }
  // The size in pixels is converted to the painter's units: 128 pixels at a device ratio of 2
  // cover 64.
  QRect target(QPoint(0, 0), pixmap_->size() / pixmap_->devicePixelRatio());
  if (center_) target.moveCenter(area.center());
  painter.drawPixmap(target, *pixmap_);
}

void Picture::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto stretch = properties.Bool("stretch")) SetStretch(*stretch);
  if (auto center = properties.Bool("center")) SetCenter(*center);
  if (auto picture = properties.Text("picture")) SetStockPicture(*picture);
  // Read last, so a file replaces a stock picture when the entry names both.
  if (auto file = properties.Text("file")) LoadPictureFile(*file);
}

}  // namespace toolkit
