#pragma once
// Track bars, progress gauges and pictures. Code that sets a track bar's position runs its
// OnChange when the position changes, as the operator's sliding does.

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/Component.h"

class QPixmap;
class QSlider;

namespace toolkit {

// The toolkit's own pictures, drawn from the desktop style's standard icons: "error",
// "warning", "information", "question", "drive" and "noDrive"; a null pixmap for another name.
QPixmap StockPixmap(std::string_view name, int size);

class TrackBar : public Control {
 public:
  TrackBar(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "TrackBar"; }

  int Min() const;
  int Max() const;
  void SetRange(int min, int max);
  int Position() const;
  // Kept within the range; runs OnChange when the position changes.
  void SetPosition(int position);
  void SetFrequency(int frequency);

  NotifyEvent OnChange;

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QSlider* slider_;
};

// A bar that fills from the left with the fore colour as the progress goes from Min to Max,
// with the percentage in its middle.
class Gauge : public Control {
 public:
  Gauge(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Gauge"; }

  void SetRange(int min, int max);
  int Progress() const { return progress_; }
  // Kept within the range.
  void SetProgress(int progress);
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color color);
  int PercentDone() const;

  void Load(PropertyReader& properties) override;

 protected:
  void PaintContent(QPainter& painter) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
  Color foreColor_ = colors::Navy;
};

class Picture : public Control {
 public:
  Picture(Form& form, std::string name, Component* parent);
  ~Picture() override;
  const char* Kind() const override { return "Picture"; }

  // The name of the stock picture shown, empty for none.
  const std::string& PictureName() const { return pictureName_; }
  void SetStockPicture(std::string_view name);
  // A picture file (PNG, JPEG) of the window layouts' folder, as a layout names it; raises
  // std::invalid_argument when it cannot be read.
  void LoadPictureFile(const std::string& fileName);
  void CopyPicture(const Picture& other);
  const QPixmap& Pixmap() const { return *pixmap_; }
  // A stretched picture fills the control; otherwise it stands at the top left, or in the
  // middle when centred.
  void SetStretch(bool stretch);
  void SetCenter(bool center);

  void Load(PropertyReader& properties) override;

 protected:
  void PaintContent(QPainter& painter) override;

 private:
  std::unique_ptr<QPixmap> pixmap_;
  std::string pictureName_;
  bool stretch_ = false;
  bool center_ = false;
};

}  // namespace toolkit
