/*
 * Puts a common control model over Qt widgets: a tree of controls with bounds, alignment, anchors,
 * colours, fonts and events. Attach ties a control to its widget and enters it in its parent, and
 * Load then applies the layout's properties. A size change runs through ClientResized, which moves
 * anchored children and calls Realign for aligned ones, and so on down the tree. Widget events
 * come in through HandleEvent together with a callback for the widget's own handling, and the
 * control's handlers run before or after that callback depending on the event. Exceptions from
 * handlers end at the Application.
 */
#include "toolkit/Component.h"

#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/FontFamilies.h"
#include "toolkit/Form.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/Layout.h"
#include "toolkit/Menus.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

// A disabled text on a background of the control's own: the text colour moved toward that
// background, halfway at most and only as far as it stays legible there. A text that reads no
// better than that keeps its colour.
QColor DisabledText(const QColor& text, const QColor& back) {
  // The share of the background falls from 32/64 to 1/64 until the contrast suffices. Black on
  // white stops at the first step: 127 grey has a contrast of about 4 to white.
  constexpr int kSteps = 64;
  for (int share = kSteps / 2; share > 0; --share) {
    auto toward = [share](int from, int to) { return (from * (kSteps - share) + to * share) / kSteps; };
    const QColor dimmed(toward(text.red(), back.red()), toward(text.green(), back.green()),
                        toward(text.blue(), back.blue()));
    if (ContrastRatio(dimmed, back) >= kLegibleContrast) return dimmed;
  }
  return text;
}

}  // namespace

Component::Component(Form& form, std::string name) : form_(form), name_(std::move(name)) {}

Component::~Component() = default;

void Component::Load(PropertyReader& properties) {
  if (auto tag = properties.Int("tag")) tag_ = *tag;
}

Control::Control(Form& form, std::string name, Control* parent) : Component(form, std::move(name)), parent_(parent) {}

Control::~Control() = default;

// No parent means the form itself. A component that is not a control, such as a non-visual one, is
// refused with an exception.
Control* Control::Container(Form& form, Component* parent) {
  if (parent == nullptr) return &form;
  auto* control = dynamic_cast<Control*>(parent);
  if (control == nullptr) throw std::invalid_argument("'" + parent->Name() + "' cannot hold controls");
  return control;
}

QWidget* Control::ParentWidget(Form& form, Component* parent) { return &Container(form, parent)->ClientWidget(); }

// Must run before anything that uses widget_, such as bounds, colours or fonts. The explicit show
// is needed because Qt does not show a child added to a parent that is already visible.
void Control::Attach(QWidget* widget, bool showWidget) {
  widget_ = widget;
  widget_->setObjectName(QString::fromStdString(Name()));
  if (parent_ != nullptr) {
    parent_->ChildAdded(*this);
    if (showWidget) widget_->show();
  }
}

// The order of attaching is kept, as Realign stacks the controls of one side in it.
void Control::ChildAdded(Control& child) { children_.push_back(&child); }

int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }
void Control::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void Control::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void Control::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Control::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

// Negative sizes become 0. ClientResized is called directly because Qt can hold back the resize
// event of a hidden widget; when the event does come, the size is already recorded and nothing is
// done twice. An aligned control is put back in its place by the parent: one aligned to the top
// keeps a new height but not a new left or width.
void Control::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  ClientResized();
  if (parent_ != nullptr && align_ != AlignMode::None) parent_->Realign();
}

// A window's own position is already in screen coordinates and includes its frame; a child's has
// to be mapped.
int Control::ScreenLeft() const { return widget_->isWindow() ? widget_->x() : widget_->mapToGlobal(QPoint(0, 0)).x(); }
int Control::ScreenTop() const { return widget_->isWindow() ? widget_->y() : widget_->mapToGlobal(QPoint(0, 0)).y(); }

int Control::ClientWidth() const { return ClientWidget().width(); }
int Control::ClientHeight() const { return ClientWidget().height(); }

// Tells the control's own setting: one that was shown stays visible here while its container is
// hidden.
bool Control::Visible() const { return !widget_->isHidden(); }

void Control::SetVisible(bool visible) {
  widget_->setVisible(visible);
  // Realign skips hidden controls, so the aligned neighbours close the gap or make room again.
  if (parent_ != nullptr && align_ != AlignMode::None) parent_->Realign();
}

// Tells the control's own setting too: a control disabled only through its container still counts
// as enabled here. CanTakeInput asks for the effective state instead.
bool Control::Enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }

void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

bool Control::CanTakeInput() const {
  QWidget* window = widget_->window();
  if (!window->isVisible() || !widget_->isVisible() || !widget_->isEnabled()) return false;
  QWidget* modal = QApplication::activeModalWidget();
  // While a modal window is open, only controls in that window take input.
  return modal == nullptr || modal == window;
}

void Control::SetHint(std::string hint) {
  hint_ = std::move(hint);
  widget_->setToolTip(ToQt(hint_));
}

void Control::SetBackColor(Color color) {
  backColor_ = color;
  ApplyColors();
}

Color Control::FontColor() const { return fontColor_.IsDefault() ? colors::WindowText : fontColor_; }

void Control::SetFontColor(Color color) {
  fontColor_ = color;
  ApplyColors();
}

void Control::ApplyColors() {
  // The roles set here pass to the controls on this one; a container's go no further than
  // its background and text.
  const std::vector<QPalette::ColorRole> backRoles =
      HoldsControls() ? std::vector{QPalette::Window} : std::vector{QPalette::Window, QPalette::Button, QPalette::Base};
  const std::vector<QPalette::ColorRole> textRoles =
      HoldsControls() ? std::vector{QPalette::WindowText}
                      : std::vector{QPalette::WindowText, QPalette::ButtonText, QPalette::Text};
  // Starts from a fresh palette rather than the widget's current one, so a colour set back to the
  // default leaves no trace of the earlier one.
  QPalette palette;
  const QColor text =
      fontColor_.IsDefault() ? palette.color(QPalette::Active, QPalette::WindowText) : fontColor_.ToQColor();
  if (!backColor_.IsDefault()) {
    const QColor back = backColor_.ToQColor();
    // Without a group this sets the active, inactive and disabled colours alike, so the background
    // stays the same when the control is disabled.
    for (auto role : backRoles) palette.setColor(role, back);
    // The desktop's disabled grey can vanish on a colour of the control's own: there disabled
    // text is the control's text colour dimmed toward that colour.
    const QColor disabled = DisabledText(text, back);
    for (auto role : textRoles) palette.setColor(QPalette::Disabled, role, disabled);
  }
  if (!fontColor_.IsDefault()) {
    // Disabled text has its colour above on a background of the control's own; on any other it
    // is the desktop's or the container's disabled text colour.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      for (auto role : textRoles) palette.setColor(group, role, text);
    }
  }
  widget_->setPalette(palette);
  // Qt leaves a plain child widget's background to its parent unless this is on.
  widget_->setAutoFillBackground(!backColor_.IsDefault());
}

// Changes a copy of the font in effect, so setting one attribute keeps the others.
void Control::ApplyFont(const std::function<void(QFont&)>& change) {
  QFont font = widget_->font();
  change(font);
  widget_->setFont(font);
}

void Control::SetFontBold(bool bold) {
  ApplyFont([bold](QFont& font) { font.setBold(bold); });
}
int Control::FontSize() const { return widget_->font().pointSize(); }
void Control::SetFontSize(int points) {
  // Qt needs a point size above 0; other values leave the font as it is.
  if (points > 0) ApplyFont([points](QFont& font) { font.setPointSize(points); });
}
void Control::SetFontName(const std::string& name) {
  ApplyFont([&name](QFont& font) { SetFontFamily(font, name); });
}

// The parent realigns for None as well: this control then stays where it is, and the others take
// the space it held.
void Control::SetAlign(AlignMode align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void Control::SetPopupMenu(PopupMenu* menu) { popupMenu_ = menu; }

void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

void Control::Repaint() { widget_->repaint(); }

void Control::BringToFront() { widget_->raise(); }

// Makes every line break a single "\n". Only two different break characters merge, so "a\r\nb" has
// one break while "a\n\nb" keeps its empty line.
std::string Control::DisplayText(const std::string& caption) {
  std::string text;
  text.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '\r' || c == '\n') {
      // One break for "\r", "\n", "\r\n" and "\n\r".
      if (i + 1 < caption.size() && (caption[i + 1] == '\r' || caption[i + 1] == '\n') && caption[i + 1] != c) ++i;
      text += '\n';
    } else {
      text += c;
    }
  }
  return text;
}

void Control::PaintContent(QPainter&) {}

// Passes the key on to the form. For the form itself this does nothing, which ends the chain. The
// key is 0 when the pressed key has no virtual key code.
void Control::UnhandledKey(uint16_t key) {
  if (&OwnerForm() != this) static_cast<Control&>(OwnerForm()).UnhandledKey(key);
}

void Control::ClientResized() {
  const int width = ClientWidth();
  const int height = ClientHeight();
  if (width == laidOutWidth_ && height == laidOutHeight_) return;
  // The first size a container has is the one its children were laid out for.
  const bool first = laidOutWidth_ < 0;
  const int dw = width - laidOutWidth_;
  const int dh = height - laidOutHeight_;
  // Recorded before any child moves, so a call that comes back here with the same size returns at
  // once.
  laidOutWidth_ = width;
  laidOutHeight_ = height;
  if (!PlacesChildren()) return;
  if (!first) {
    for (Control* child : children_) {
      if (child->align_ != AlignMode::None) continue;
      QRect r = child->widget_->geometry();
      const Anchors a = child->anchors_;
      // If the container grows from 400 to 460, a child anchored only right moves from 300 to 360,
      // and one 80 wide anchored left and right becomes 140 wide. Without the right anchor it
      // keeps its left and width. Bottom and top work the same way.
      if (a & kAnchorRight) {
        if (a & kAnchorLeft) r.setWidth(std::max(r.width() + dw, 0)); else r.moveLeft(r.left() + dw);
      }
      if (a & kAnchorBottom) {
        if (a & kAnchorTop) r.setHeight(std::max(r.height() + dh, 0)); else r.moveTop(r.top() + dh);
      }
      if (r != child->widget_->geometry()) {
        child->widget_->setGeometry(r);
        // Passes the change down at once instead of waiting for the child's resize event.
        child->ClientResized();
      }
    }
  }
  // Also runs for the first size, when anchored children stay put but aligned ones still need
  // their places.
  Realign();
}

void Control::Realign() {
  // Placing a child can lead back here through its events; such a nested call is dropped, as the
  // pass under way is already placing the children.
  if (realigning_ || !PlacesChildren()) return;
  realigning_ = true;
  // The rectangle still free, which each placed control shrinks. In 400 by 300, a top control 30
  // high, a bottom one 20 high and a left one 100 wide leave the client-aligned control 300 by 250
  // at (100, 30).
  int left = 0;
  int top = 0;
  int right = ClientWidth();
  int bottom = ClientHeight();
  auto place = [](Control& child, int x, int y, int w, int h) {
    QRect r(x, y, std::max(w, 0), std::max(h, 0));
    if (r != child.widget_->geometry()) child.widget_->setGeometry(r);
    child.ClientResized();
  };
  // Sides in a fixed order, each in creation order; the client-aligned control takes the rest.
  for (AlignMode side : {AlignMode::Top, AlignMode::Bottom, AlignMode::Left, AlignMode::Right, AlignMode::Client}) {
    for (Control* child : children_) {
      if (child->align_ != side || child->widget_->isHidden()) continue;
      // Only the size across the side is kept: the height at top and bottom, the width at left and
      // right. The other is stretched to the free space.
      const int w = child->Width();
      const int h = child->Height();
      switch (side) {
        case AlignMode::Top:
          place(*child, left, top, right - left, h);
          top += h;
          break;
        case AlignMode::Bottom:
          place(*child, left, bottom - h, right - left, h);
          bottom -= h;
          break;
        case AlignMode::Left:
          place(*child, left, top, w, bottom - top);
          left += w;
          break;
        case AlignMode::Right:
          place(*child, right - w, top, w, bottom - top);
          right -= w;
          break;
        case AlignMode::Client:
          // The free rectangle does not shrink here, so several client-aligned controls lie on top
          // of each other.
          place(*child, left, top, right - left, bottom - top);
          break;
        case AlignMode::None:
          break;
      }
    }
  }
  realigning_ = false;
}

// A property that the layout leaves out keeps its present value. The bounds are set before the
// alignment because Realign takes the height or width of an aligned control from them.
void Control::Load(PropertyReader& properties) {
  Component::Load(properties);
  int left = properties.Int("left").value_or(Left());
  int top = properties.Int("top").value_or(Top());
  int width = properties.Int("width").value_or(Width());
  int height = properties.Int("height").value_or(Height());
  SetBounds(left, top, width, height);
  if (auto visible = properties.Bool("visible")) SetVisible(*visible);
  if (auto enabled = properties.Bool("enabled")) SetEnabled(*enabled);
  if (auto hint = properties.Text("hint")) SetHint(*hint);
  LoadAppearance(properties);
  if (auto align = properties.Choice("align", {"none", "top", "bottom", "left", "right", "client"})) {
    // The choice is cast straight to the enum, so the list of names must keep the order of
    // AlignMode.
    SetAlign(static_cast<AlignMode>(*align));
  }
  if (auto anchors = properties.Texts("anchors")) {
    // The list replaces the whole set: "right" alone also drops left and top, and an empty list
    // leaves the control in place when its container resizes.
    Anchors set = 0;
    for (const std::string& side : *anchors) {
      if (side == "left") set |= kAnchorLeft;
      else if (side == "top") set |= kAnchorTop;
      else if (side == "right") set |= kAnchorRight;
      else if (side == "bottom") set |= kAnchorBottom;
      else properties.Fail("anchors", "unknown side '" + side + "'");
    }
    SetAnchors(set);
  }
  if (auto menu = properties.Text("popupMenu")) {
    // Looked up during loading, so the menu must already be on the form.
    SetPopupMenu(&OwnerForm().Find<PopupMenu>(*menu));
  }
}

void Control::LoadAppearance(PropertyReader& properties) {
  if (auto color = properties.ColorValue("color")) SetBackColor(*color);
  properties.WithObject("font", [this](PropertyReader& font) {
    if (auto name = font.Text("name")) SetFontName(*name);
    if (auto size = font.Int("size")) SetFontSize(*size);
    if (auto bold = font.Bool("bold")) SetFontBold(*bold);
    if (auto color = font.ColorValue("color")) SetFontColor(*color);
  });
}

// widgetEvent is the widget's own handling of the event, and the result tells Qt whether the event
// was handled. While the form is being destroyed only that handling runs, with no handlers of the
// control.
bool Control::HandleEvent(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent) {
  if (OwnerForm().Destroying()) return widgetEvent(event);
  try {
    switch (event->type()) {
      case QEvent::KeyPress:
        // A disabled control runs no key or mouse handlers; the widget alone decides what becomes
        // of the event.
        if (!widget_->isEnabled()) return widgetEvent(event);
        return HandleKeyPress(event, widgetEvent);
      case QEvent::KeyRelease:
        if (!widget_->isEnabled()) return widgetEvent(event);
        return HandleKeyRelease(event, widgetEvent);
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        if (!widget_->isEnabled()) return widgetEvent(event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A button other than right and middle counts as left.
        const MouseButton button = mouse->button() == Qt::RightButton    ? MouseButton::Right
                                   : mouse->button() == Qt::MiddleButton ? MouseButton::Middle
                                                                         : MouseButton::Left;
        // The state, position and hit test are taken before the widget reacts, so a widget that
        // moves or resizes itself on the click does not change what the handlers are told.
        const ShiftState shift = ShiftStateOf(mouse->modifiers());
        const QPoint at = widget_->mapFromGlobal(mouse->globalPosition().toPoint());
        const QEvent::Type type = event->type();
        const bool inside = widget_->rect().contains(at);
        widgetEvent(event);
        if (type == QEvent::MouseButtonPress) {
          if (OnMouseDown) OnMouseDown(*this, button, shift, at.x(), at.y());
        } else if (type == QEvent::MouseButtonRelease) {
          // A click needs the release inside the control, and OnClick runs before OnMouseUp. Qt
          // sends a double click in place of the second press, so its handlers run as OnClick,
          // OnDblClick, OnClick, with no second OnMouseDown.
          if (ClicksOnMouseRelease() && button == MouseButton::Left && inside && OnClick) OnClick(*this);
          if (OnMouseUp) OnMouseUp(*this, button, shift, at.x(), at.y());
        } else if (ClicksOnMouseRelease() && button == MouseButton::Left && OnDblClick) {
          OnDblClick(*this);
        }
        // The control under the mouse takes the button alone: a press that the widget ignores
        // (a label's) does not reach the control it stands on.
        event->accept();
        return true;
      }
      case QEvent::FocusIn: {
        const bool result = widgetEvent(event);
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that comes back with the window or after a popup closes is not a move between
        // controls, so OnEnter does not run; OnExit follows the same rule.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && OnEnter) OnEnter(*this);
        return result;
      }
      case QEvent::FocusOut: {
        const bool result = widgetEvent(event);
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && OnExit) OnExit(*this);
        return result;
      }
      case QEvent::ContextMenu:
        // Without a menu of its own, the control leaves the request to the widget; if that ignores
        // it, Qt offers it to the parent.
        if (popupMenu_ != nullptr && widget_->isEnabled()) {
          auto* menu = static_cast<QContextMenuEvent*>(event);
          popupMenu_->Popup(menu->globalPos().x(), menu->globalPos().y());
          event->accept();
          return true;
        }
        return widgetEvent(event);
      case QEvent::Resize: {
        const bool result = widgetEvent(event);
        // After the widget's own handling, so that the client area is measured once the widget has
        // adjusted to its new size.
        ClientResized();
        return result;
      }
      default:
        return widgetEvent(event);
    }
  } catch (...) {
    // An exception must not travel through Qt's event dispatch, so it is handed over here and the
    // event counts as handled.
    Application::Instance().HandleException(std::current_exception());
    return true;
  }
}

void Control::PaintOnTop() {
  // A scroll area paints its viewport through its own paint handler; nothing goes on top.
  if (OwnerForm().Destroying() || !widget_->testAttribute(Qt::WA_WState_InPaintEvent)) return;
  // Qt lets a painter work on a widget only during that widget's paint event, which the attribute
  // tested above confirms.
  try {
    QPainter painter(widget_);
    PaintContent(painter);
  } catch (...) {
    Application::Instance().HandleException(std::current_exception());
  }
}

// A key passes through OnKeyDown, then OnKeyPress if it types a character, then the widget, and
// last UnhandledKey if the widget ignored it. With key preview the form's handler comes before the
// control's at both of the first two stages. Handlers get the key by reference and can take it by
// setting it to 0.
bool Control::HandleKeyPress(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent) {
  auto* key = static_cast<QKeyEvent*>(event);
  Form& form = OwnerForm();
  // A key pressed on the form itself is not previewed, or its handlers would run twice.
  const bool preview = &form != this && form.KeyPreview();
  const ShiftState shift = ShiftStateOf(key->modifiers());
  uint16_t code = VirtualKeyOf(*key);
  if (code != 0) {
    if (preview && form.OnKeyDown) form.OnKeyDown(form, code, shift);
    if (code != 0 && OnKeyDown) OnKeyDown(*this, code, shift);
    // Taken by a handler, so neither OnKeyPress nor the widget sees it. A code changed to another
    // key reaches only the later handler and UnhandledKey; the widget still gets the original
    // event.
    if (code == 0) {
      event->accept();
      return true;
    }
  }
  char typed = 0;
  if (CharacterOf(*key, typed)) {
    char character = typed;
    if (preview && form.OnKeyPress) form.OnKeyPress(form, character);
    if (character != 0 && OnKeyPress) OnKeyPress(*this, character);
    if (character == 0 || !AcceptsCharacter(character)) {
      event->accept();
      return true;
    }
    // A handler put another character in place of the typed one, for example 'A' for 'a', so the
    // widget gets a new event made for it instead of the original.
    if (character != typed) {
      QKeyEvent replaced = KeyEventFor(character, key->modifiers());
      widgetEvent(&replaced);
      if (!replaced.isAccepted()) UnhandledKey(static_cast<uint16_t>(VirtualKeyOf(replaced)));
      event->accept();
      return true;
    }
  }
  widgetEvent(event);
  if (!event->isAccepted()) UnhandledKey(code);
  // Accepted even if the widget ignored it: Qt would otherwise pass the event to the parent
  // widget, and the key would be handled a second time there.
  event->accept();
  return true;
}

bool Control::HandleKeyRelease(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent) {
  auto* key = static_cast<QKeyEvent*>(event);
  widgetEvent(event);
  // Taken here, so that the parents do not see the release again.
  event->accept();
  uint16_t code = VirtualKeyOf(*key);
  // Qt sends a release for each repeat of a held key; only the real one at the end runs OnKeyUp.
  if (key->isAutoRepeat() || code == 0) return true;
  Form& form = OwnerForm();
  const bool preview = &form != this && form.KeyPreview();
  const ShiftState shift = ShiftStateOf(key->modifiers());
  if (preview && form.OnKeyUp) form.OnKeyUp(form, code, shift);
  // Skipped when the form's preview handler set the code to 0.
  if (code != 0 && OnKeyUp) OnKeyUp(*this, code, shift);
  return true;
}

}  // namespace toolkit
