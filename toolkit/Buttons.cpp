/*
 * Push buttons, speed buttons, check boxes and radio buttons, each a toolkit control wrapped round
 * a Qt widget. A constructor creates the widget, attaches it and connects its signal, so an
 * operator's press travels from Qt through RunFromLoop to the control's OnClick. State set from
 * code is shown with the widget's signals blocked, and the setter itself decides whether OnClick
 * runs. Load passes most properties through the same setters, so the setters' rules hold for
 * loaded forms too.
 */
#include "toolkit/Buttons.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Indicators.h"
#include "toolkit/Layout.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

// The style's drawing of a button without its raised face.
void DrawFaceless(QStylePainter& painter, QStyleOptionButton option) {
  // The option is a copy, so the button's own flat setting is untouched.
  option.features |= QStyleOptionButton::Flat;
  painter.drawControl(QStyle::CE_PushButton, option);
}

void DrawFaceless(QStylePainter& painter, QStyleOptionToolButton option) {
  option.state |= QStyle::State_AutoRaise;
  option.state &= ~QStyle::State_Raised;
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

// Lets the one paintEvent below serve both widget types: it picks the option that initStyleOption
// fills, and with it the DrawFaceless overload.
template <class QtButton>
struct StyleOptionOf;
template <>
struct StyleOptionOf<QPushButton> {
  using type = QStyleOptionButton;
};
template <>
struct StyleOptionOf<QToolButton> {
  using type = QStyleOptionToolButton;
};

bool HasFace(const QPushButton& button) { return !button.isFlat(); }
bool HasFace(const QToolButton& button) { return !button.autoRaise(); }

// A disabled button is drawn flat, as the other disabled controls show the window's colour in
// their field: no raised face, its outline and caption in the disabled palette's text colour.
// The style draws an enabled one as it is.
template <class QtButton>
class FlatWhenDisabled : public QtButton {
 public:
  using QtButton::QtButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // A button that is already flat has no face to take away, so it keeps Qt's drawing even when
    // disabled.
    if (this->isEnabled() || !HasFace(*this)) return QtButton::paintEvent(event);
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(this->palette().color(QPalette::Disabled, QPalette::ButtonText));
    // The half-pixel inset puts the one-pixel line on pixel centres: an 80 by 24 button is
    // outlined from 0.5 to 79.5 across and 0.5 to 23.5 down, so no edge is blurred or cut off.
    painter.drawRoundedRect(QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    typename StyleOptionOf<QtButton>::type option;
    this->initStyleOption(&option);
    DrawFaceless(painter, option);
  }
};

}  // namespace

Button::Button(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  button_ = new Hosted<FlatWhenDisabled<QPushButton>>(*this, ParentWidget(form, parent));
  // In a dialog Qt would otherwise let a focused push button become the default one by itself;
  // here default_ holds that choice.
  button_->setAutoDefault(false);
  Attach(button_);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { RunFromLoop(*this, [this] { Click(); }); });
}

void Button::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  button_->setText(ToQt(DisplayText(caption_)));
}

void Button::Click() {
  // Set before OnClick, so the form already has its result when the handler runs. Zero leaves the
  // form's result alone.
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
  button_ = new Hosted<FlatWhenDisabled<QToolButton>>(*this, ParentWidget(form, parent));
  button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Attach(button_);
  QObject::connect(button_, &QToolButton::clicked, button_, [this] { RunFromLoop(*this, [this] { PressedByOperator(); }); });
}

void SpeedButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  button_->setText(ToQt(DisplayText(caption_)));
}

void SpeedButton::ShowDown() {
  // setCheckable comes before setChecked because Qt ignores setChecked on a button that is not
  // checkable.
  QSignalBlocker blocker(button_);
  button_->setCheckable(groupIndex_ > 0);
  button_->setChecked(down_);
}

void SpeedButton::SetDown(bool down) {
  // A button outside a group cannot be down, so a request for it counts as a request for up.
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
      // Cleared directly, since SetDown(false) would refuse while the sibling's allowAllUp_ is
      // off. With A down in group 1, B.SetDown(true) sets B first and then releases A here.
      other->down_ = false;
      other->ShowDown();
    }
  }
}

void SpeedButton::SetGroupIndex(int groupIndex) {
  groupIndex_ = groupIndex;
  // Leaving the group releases the button whatever allowAllUp_ says, which SetDown would not do.
  if (groupIndex_ == 0) down_ = false;
  ShowDown();
}

void SpeedButton::SetFlat(bool flat) { button_->setAutoRaise(flat); }

void SpeedButton::SetGlyph(const Picture& picture) {
  glyphName_ = picture.PictureName();
  button_->setIcon(QIcon(picture.Pixmap()));
  // Without this Qt would shrink a larger picture to the button's current icon size.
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
  // Qt has already toggled a checkable button when clicked arrives, so the widget must be set back
  // to down_. Pressing the down button of a group that may not be all up unchecks it in Qt, down_
  // stays true, and this checks it again; OnClick still runs.
  ShowDown();
  Click();
}

void SpeedButton::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto group = properties.Int("groupIndex")) SetGroupIndex(*group);
  if (auto allow = properties.Bool("allowAllUp")) SetAllowAllUp(*allow);
  // Must follow groupIndex: with group 2 and down true, SetDown called first would still see group
  // 0 and drop the request.
  if (auto down = properties.Bool("down")) SetDown(*down);
  if (auto flat = properties.Bool("flat")) SetFlat(*flat);
  if (auto glyph = properties.Text("glyph")) {
    const QPixmap pixmap = StockPixmap(*glyph, 32);
    if (pixmap.isNull()) properties.Fail("glyph", "unknown picture '" + *glyph + "'");
    glyphName_ = *glyph;
    button_->setIcon(QIcon(pixmap));
  }
}

CheckMark::CheckMark(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {}

// Each derived constructor must call this before anything else uses mark_, which is null until
// then.
void CheckMark::AttachMark(QAbstractButton* mark, bool clicksWhenCleared) {
  mark_ = mark;
  Attach(mark_);
  QObject::connect(mark_, &QAbstractButton::toggled, mark_, [this, clicksWhenCleared](bool checked) {
    // Checking radio button B makes Qt uncheck A, whose toggled(false) arrives here and is
    // dropped, so only B's OnClick runs.
    if (!checked && !clicksWhenCleared) return;
    RunFromLoop(*this, [this] {
      if (OnClick) OnClick(*this);
    });
  });
}

void CheckMark::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  mark_->setText(ToQt(DisplayText(caption_)));
}

bool CheckMark::Checked() const { return mark_->isChecked(); }

void CheckMark::ShowChecked(bool checked) {
  QSignalBlocker blocker(mark_);
  // An exclusive radio button cannot be unchecked by itself.
  const bool exclusive = mark_->autoExclusive();
  // Exclusion stays on when checking, so that Qt clears the sibling radio buttons, and is lifted
  // only while clearing. A mark that was not exclusive is unaffected.
  mark_->setAutoExclusive(exclusive && checked);
  mark_->setChecked(checked);
  mark_->setAutoExclusive(exclusive);
}

void CheckMark::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  // A virtual call, so a handler already assigned runs during loading by the rule of the derived
  // class.
  if (auto checked = properties.Bool("checked")) SetChecked(*checked);
}

CheckBox::CheckBox(Form& form, std::string name, Component* parent) : CheckMark(form, std::move(name), parent) {
  AttachMark(new Hosted<QCheckBox>(*this, ParentWidget(form, parent)), true);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  ShowChecked(checked);
  // ShowChecked blocks the toggled signal, so the handler is called here, once for each change.
  if (OnClick) OnClick(*this);
}

RadioButton::RadioButton(Form& form, std::string name, Component* parent) : CheckMark(form, std::move(name), parent) {
  AttachMark(new Hosted<QRadioButton>(*this, ParentWidget(form, parent)), false);
}

void RadioButton::SetChecked(bool checked) {
  if (checked == Checked()) return;
  ShowChecked(checked);
  // Clearing from code leaves the whole group unchecked and runs no handler.
  if (checked && OnClick) OnClick(*this);
}

}  // namespace toolkit
