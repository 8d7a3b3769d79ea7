#pragma once
// The base of everything a window holds. A component has a name that is unique in its form
// and by which code finds it; a control is a component that is drawn, with a position
// relative to its parent's client area, a caption, colours and input events.
//
// Event semantics: a setter that code calls runs the control's click or change handler
// exactly where an operator's change would (each control's header says which); a handler
// that code runs this way passes its exceptions on to that code. Input from the operator
// arrives through the message loop, where an exception that escapes a handler is shown by the
// application and the station goes on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Color.h"

class QEvent;
class QFont;
class QPainter;
class QWidget;

namespace toolkit {

class Form;
class PopupMenu;
class PropertyReader;

enum class MouseButton { Left, Right, Middle };

// Modifier keys held with a key or a mouse button.
using ShiftState = unsigned;
inline constexpr ShiftState kShift = 1;
inline constexpr ShiftState kAlt = 2;
inline constexpr ShiftState kCtrl = 4;

class Component;
using NotifyEvent = std::function<void(Component& sender)>;
// The character typed; a handler may change it, or set it to 0 to swallow the key.
using KeyPressEvent = std::function<void(Component& sender, char& key)>;
// A virtual key code (13 Enter, 27 Escape, 'A' to 'Z', '0' to '9', ...); 0 swallows the key.
using KeyEvent = std::function<void(Component& sender, uint16_t& key, ShiftState shift)>;
using MouseEvent = std::function<void(Component& sender, MouseButton button, ShiftState shift, int x, int y)>;

class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& Name() const { return name_; }
  // The kind as layout files name it ("Button").
  virtual const char* Kind() const = 0;
  // The form that holds the component; a form holds itself.
  Form& OwnerForm() const { return form_; }

  int Tag() const { return tag_; }

  // Reads the component's properties from its layout entry.
  virtual void Load(PropertyReader& properties);

 protected:
  Component(Form& form, std::string name);

 private:
  Form& form_;
  std::string name_;
  int tag_ = 0;
};

// Placement of a control in its parent: the free position of the layout, or along one side
// of the space that aligned siblings before it left over.
enum class AlignMode { None, Top, Bottom, Left, Right, Client };

// Sides of the parent that a control keeps its distance to when the parent is resized.
using Anchors = unsigned;
inline constexpr Anchors kAnchorLeft = 1;
inline constexpr Anchors kAnchorTop = 2;
inline constexpr Anchors kAnchorRight = 4;
inline constexpr Anchors kAnchorBottom = 8;

class Control : public Component {
 public:
  ~Control() override;

  // The container the control stands in; null for a form.
  Control* Parent() const { return parent_; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);
  // The control's top left corner on the screen.
  int ScreenLeft() const;
  int ScreenTop() const;
  // The area that child controls are placed in.
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;

  // The control's own flags: a visible control on a hidden parent is not seen, an enabled one
  // on a disabled parent takes no input; CanTakeInput tells whether an operator can reach it.
  bool Visible() const;
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);
  bool CanTakeInput() const;

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);

  Color BackColor() const { return backColor_; }
  void SetBackColor(Color color);
  // The default font colour reads as the desktop's window text colour.
  Color FontColor() const;
  void SetFontColor(Color color);
  void SetFontBold(bool bold);
  int FontSize() const;  // points
  void SetFontSize(int points);
  void SetFontName(const std::string& name);

  void SetAlign(AlignMode align);
  void SetAnchors(Anchors anchors) { anchors_ = anchors; }

  void SetPopupMenu(PopupMenu* menu);

  void SetFocus();
  // Paints the control now.
  void Repaint();
  void BringToFront();

  // The drawn widget (for screenshots and the toolkit's own classes).
  QWidget& Widget() const { return *widget_; }
  // The widget that child controls are placed on.
  virtual QWidget& ClientWidget() const { return *widget_; }
  const std::vector<Control*>& Controls() const { return children_; }

  void Load(PropertyReader& properties) override;

  // Input events. OnClick and OnDblClick of this base class come from the mouse; buttons, check
  // boxes and lists have clicks of their own.
  NotifyEvent OnClick;
  NotifyEvent OnDblClick;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  KeyEvent OnKeyDown;
  KeyPressEvent OnKeyPress;
  // The key released, after the control took its press (Enter that ends a scanned code).
  KeyEvent OnKeyUp;
  NotifyEvent OnEnter;
  NotifyEvent OnExit;

  // Runs the event handling of the control around the widget's own; used by the widgets.
  virtual bool HandleEvent(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent);
  // Draws the control's own content over what the widget painted; used by the widgets.
  void PaintOnTop();

 protected:
  // The parent is a container control or null for a form; the derived class creates its
  // widget and attaches it.
  Control(Form& form, std::string name, Control* parent);
  // Takes the widget, registered with the parent; a child widget is shown unless the parent's
  // widget shows its children itself (a page control's pages).
  void Attach(QWidget* widget, bool showWidget = true);
  // The container that a new control goes on: the form for null; raises std::invalid_argument
  // for a parent that is no control.
  static Control* Container(Form& form, Component* parent);
  // The widget a new control's widget is a child of.
  static QWidget* ParentWidget(Form& form, Component* parent);

  // The text of a caption with the station's line breaks ("\r", "\n", "\r\n", "\n\r") as the
  // widget draws them.
  static std::string DisplayText(const std::string& caption);

  // Hooks of the derived controls.
  virtual void PaintContent(QPainter& painter);
  virtual bool ClicksOnMouseRelease() const { return true; }
  // A typed character that the control refuses after the key handlers (an edit's length limit).
  virtual bool AcceptsCharacter(char) const { return true; }
  // False for containers whose children the Qt widget places itself (tab sheets).
  virtual bool PlacesChildren() const { return true; }
  // True for containers (panels, group boxes, pages, forms): their colours paint their own
  // background and text only, so the edits and buttons on them keep their field and face.
  virtual bool HoldsControls() const { return false; }
  // A key that the widget and the handlers left alone (Enter, Escape): the form's default and
  // cancel buttons take it.
  virtual void UnhandledKey(uint16_t key);
  // The child controls' placement after the client area changed size.
  void Realign();
  // Places the children again when the client area has a new size.
  void ClientResized();
  // Sets the palette from the back and font colours; disabled text keeps the desktop's colour
  // or, on a background of the control's own, is the control's text colour dimmed toward it as
  // far as it stays legible, halfway at most.
  void ApplyColors();
  // The colour and font properties of a layout entry.
  void LoadAppearance(PropertyReader& properties);

 private:
  void ChildAdded(Control& child);
  void ApplyFont(const std::function<void(QFont&)>& change);
  bool HandleKeyPress(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent);
  bool HandleKeyRelease(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent);

  Control* parent_;
  QWidget* widget_ = nullptr;
  std::vector<Control*> children_;
  std::string hint_;
  Color backColor_;
  Color fontColor_;
  AlignMode align_ = AlignMode::None;
  Anchors anchors_ = kAnchorLeft | kAnchorTop;
  PopupMenu* popupMenu_ = nullptr;
  int laidOutWidth_ = -1;  // client size at the last placement of the children
  int laidOutHeight_ = -1;
  bool realigning_ = false;
};

}  // namespace toolkit
