#include "toolkit/Buttons.h"

#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Indicators.h"
#include "toolkit/Layout.h"

namespace toolkit {

Button::Button(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  button_ = new Hosted<QPushButton>(*this, ParentWidget(form, parent));
  button_->setAutoDefault(false);
  Attach(button_);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { RunFromLoop(*this, [this] { Click(); }); });
}

void Button::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  button_->setText(QString::fromStdString(DisplayText(caption_)));
}

void Button::Click() {
  if (modalResult_ != 0) OwnerForm().SetModalResult(modalResult_);
  if (OnClick) OnClick(*this);
}

void Button::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto isDefault = properties.Bool("default")) SetDefault(*isDefault);
  if (auto isCancel = properties.Bool("cancel")) SetCancel(*isCancel);
  if (auto result = properties.Int("modalResult")) SetModalResult(*result);
}

SpeedButton::SpeedButton(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  button_ = new Hosted<QToolButton>(*this, ParentWidget(form, parent));
  button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Attach(button_);
  QObject::connect(button_, &QToolButton::clicked, button_, [this] { RunFromLoop(*this, [this] { PressedByOperator(); }); });
}

void SpeedButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  button_->setText(QString::fromStdString(DisplayText(caption_)));
}

void SpeedButton::ShowDown() {
  QSignalBlocker blocker(button_);
  button_->setCheckable(groupIndex_ > 0);
  button_->setChecked(down_);
}

void SpeedButton::SetDown(bool down) {
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  // A button that is down stays down unless all may be up.
  if (down_ && !allowAllUp_) return;
  down_ = down;
  ShowDown();
  if (!down_ || Parent() == nullptr) return;
  for (Control* sibling : Parent()->Controls()) {
    auto* other = dynamic_cast<SpeedButton*>(sibling);
    if (other != nullptr && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
      other->down_ = false;
      other->ShowDown();
    }
  }
}

void SpeedButton::SetGroupIndex(int groupIndex) {
  groupIndex_ = groupIndex;
  if (groupIndex_ == 0) down_ = false;
  ShowDown();
}

bool SpeedButton::Flat() const { return button_->autoRaise(); }
void SpeedButton::SetFlat(bool flat) { button_->setAutoRaise(flat); }

void SpeedButton::SetGlyph(const Picture& picture) {
  glyphName_ = picture.PictureName();
  button_->setIcon(QIcon(picture.Pixmap()));
  button_->setIconSize(picture.Pixmap().size());
}

void SpeedButton::Click() {
  if (OnClick) OnClick(*this);
}

void SpeedButton::PressedByOperator() {
  if (groupIndex_ > 0) {
    if (!down_) {
      SetDown(true);
    } else if (allowAllUp_) {
      SetDown(false);
    }
  }
  ShowDown();
  Click();
}

void SpeedButton::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto group = properties.Int("groupIndex")) SetGroupIndex(*group);
  if (auto allow = properties.Bool("allowAllUp")) SetAllowAllUp(*allow);
  if (auto down = properties.Bool("down")) SetDown(*down);
  if (auto flat = properties.Bool("flat")) SetFlat(*flat);
  if (auto glyph = properties.Text("glyph")) {
    const QPixmap pixmap = StockPixmap(*glyph, 32);
    if (pixmap.isNull()) properties.Fail("glyph", "unknown picture '" + *glyph + "'");
    glyphName_ = *glyph;
    button_->setIcon(QIcon(pixmap));
  }
}

CheckBox::CheckBox(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  box_ = new Hosted<QCheckBox>(*this, ParentWidget(form, parent));
  Attach(box_);
  QObject::connect(box_, &QCheckBox::toggled, box_, [this] {
    RunFromLoop(*this, [this] {
      if (OnClick) OnClick(*this);
    });
  });
}

void CheckBox::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  box_->setText(QString::fromStdString(DisplayText(caption_)));
}

bool CheckBox::Checked() const { return box_->isChecked(); }

void CheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  {
    QSignalBlocker blocker(box_);
    box_->setChecked(checked);
  }
  if (OnClick) OnClick(*this);
}

void CheckBox::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto checked = properties.Bool("checked")) SetChecked(*checked);
}

RadioButton::RadioButton(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  button_ = new Hosted<QRadioButton>(*this, ParentWidget(form, parent));
  Attach(button_);
  QObject::connect(button_, &QRadioButton::toggled, button_, [this](bool checked) {
    if (!checked) return;
    RunFromLoop(*this, [this] {
      if (OnClick) OnClick(*this);
    });
  });
}

void RadioButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  button_->setText(QString::fromStdString(DisplayText(caption_)));
}

bool RadioButton::Checked() const { return button_->isChecked(); }

void RadioButton::SetChecked(bool checked) {
  if (checked == Checked()) return;
  {
    QSignalBlocker blocker(button_);
    // An exclusive radio button cannot be unchecked by itself.
    button_->setAutoExclusive(checked);
    button_->setChecked(checked);
    button_->setAutoExclusive(true);
  }
  if (checked && OnClick) OnClick(*this);
}

void RadioButton::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto checked = properties.Bool("checked")) SetChecked(*checked);
}

}  // namespace toolkit
