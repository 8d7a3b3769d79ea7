/*
 * Runs a top-level window: it owns the components and finds them by name, fits the window around a
 * client area below the menu bar, and handles closing, modal showing and the Enter and Escape
 * keys. Size changes by code go through ResizeWindow and those by the operator through the Resize
 * event; both end in PlaceChildren. The frame's close box reaches Close through HandleEvent. For a
 * modal form Close only sets a result, which ends the nested loop, and ShowModal then asks
 * CloseModal whether the form may go.
 */
#include "toolkit/Form.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cctype>

#include "platform/DebugOutput.h"
#include "toolkit/Application.h"
#include "toolkit/Buttons.h"
#include "toolkit/Hosted.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"
#include "toolkit/TextControls.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// What the seam sees of a form shown modally: its controls, pressed and typed into as an
// operator would.
class FormTarget final : public ModalTarget {
 public:
  explicit FormTarget(Form& form) : form_(form) {}

  std::string Name() const override { return form_.Name(); }
  std::string Caption() const override { return form_.Caption(); }
  std::string Text() const override {
    std::string text;
    for (Component* component : form_.Components()) {
      auto* label = dynamic_cast<Label*>(component);
      // Asks whether the label would show within the form, so one on a hidden panel is left out.
      if (label == nullptr || !label->Widget().isVisibleTo(&form_.Widget())) continue;
      if (!text.empty()) text += "\n";
      text += label->Caption();
    }
    return text;
  }
  Form* AsForm() override { return &form_; }
  bool Press(std::string_view control) override {
    // An unknown name and a component that is no control both give null here, and the press is
    // reported as failed.
    auto* target = dynamic_cast<Control*>(form_.FindComponent(control));
    return target != nullptr && Operator::Click(*target);
  }
  bool Type(std::string_view control, std::string_view text) override {
    Component* target = form_.FindComponent(control);
    if (auto* edit = dynamic_cast<Edit*>(target)) return Operator::Type(*edit, text);
    if (auto* memo = dynamic_cast<Memo*>(target)) return Operator::Type(*memo, text);
    return false;
  }
  void Close() override { Operator::CloseWindow(form_); }
  void ForceClose() override { form_.EndModalShowing(); }

 private:
  Form& form_;
};

}  // namespace

// The window is complete before the layout is read. As the delegated constructor has finished by
// then, an exception from LoadLayout still runs the destructor.
Form::Form(std::string_view layoutName) : Form(std::string(layoutName), BuiltInCode{}) {
  LoadLayout(*this, layoutName);
}

Form::Form(std::string name, BuiltInCode) : Control(*this, std::move(name), nullptr) {
  auto* window = new Hosted<QWidget>(*this, nullptr, Qt::Window);
  // The client area must exist before ResizeWindow places it, and Attach must come before
  // ApplyWindowFlags, which works through Widget().
  client_ = new QWidget(window);
  Attach(window);
  ApplyWindowFlags();
  ResizeWindow(300, 200);
}

Form::~Form() {
  // Set before the window is deleted, so that HandleEvent passes the events of the teardown to the
  // widget without running the form's handlers.
  destroying_ = true;
  if (modalLoop_ != nullptr) modalLoop_->quit();
  // Qt deletes the child widgets along with the window. The form's members are destroyed only
  // after this body, so a component's destructor must not count on its widget.
  delete &Widget();
}

Component& Form::Register(std::unique_ptr<Component> component) {
  const std::string key = UpperCase(component->Name());
  if (key.empty()) throw std::invalid_argument("a component needs a name");
  // Names are compared without regard to case and the form's own name is taken too, so "btnOk" and
  // "BTNOK" cannot stand on one form. A refused component is destroyed with its pointer.
  if (key == UpperCase(Name()) || byName_.contains(key)) {
    throw std::invalid_argument("the name '" + component->Name() + "' is taken");
  }
  Component& registered = *component;
  // The map only points at the component; components_ owns it. The address stays good when the
  // vector grows, since only the unique_ptr moves.
  byName_.emplace(key, component.get());
  components_.push_back(std::move(component));
  return registered;
}

Component* Form::FindComponent(std::string_view name) const {
  auto it = byName_.find(UpperCase(name));
  return it == byName_.end() ? nullptr : it->second;
}

// Hands out a copy of the list, in order of registration, so a caller's loop survives a component
// being added meanwhile.
std::vector<Component*> Form::Components() const {
  std::vector<Component*> components;
  components.reserve(components_.size());
  for (const auto& component : components_) components.push_back(component.get());
  return components;
}

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Widget().setWindowTitle(ToQt(caption_));
}

void Form::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  switch (borderStyle_) {
    case BorderStyle::Sizeable:
      flags |= Qt::WindowMinMaxButtonsHint;
      break;
    case BorderStyle::Single:
      flags |= Qt::WindowMinimizeButtonHint;
      break;
    case BorderStyle::Dialog:
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case BorderStyle::None:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
  }
  // Qt hides a window whose flags change, so its visibility is read first and restored afterwards.
  const bool visible = Widget().isVisible();
  Widget().setWindowFlags(flags);
  if (visible) Widget().show();
}

void Form::SetBorderStyle(BorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
  // The new style may switch between a fixed and a free size, so the limits are set again for the
  // same client area.
  ResizeWindow(ClientWidth(), ClientHeight());
}

void Form::ResizeWindow(int clientWidth, int clientHeight) {
  const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
  const QSize size(std::max(clientWidth, 0), std::max(clientHeight, 0) + menuHeight);
  if (borderStyle_ == BorderStyle::Sizeable) {
    // An earlier fixed style left minimum and maximum at one size; both must be lifted or the
    // resize would be held to it.
    Widget().setMinimumSize(0, 0);
    Widget().setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Widget().resize(size);
  } else {
    Widget().setFixedSize(size);
  }
  // Qt holds back the resize event of a hidden window until it is shown, so the children are
  // placed directly.
  PlaceChildren();
}

void Form::PlaceChildren() {
  const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
  if (menuBar_ != nullptr) menuBar_->setGeometry(0, 0, Widget().width(), menuHeight);
  client_->setGeometry(0, menuHeight, Widget().width(), std::max(Widget().height() - menuHeight, 0));
  ClientResized();
}

void Form::SetBounds(int left, int top, int width, int height) {
  Widget().move(left, top);
  const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
  // The height given here includes the menu bar, while ResizeWindow takes the client height and
  // adds the bar again.
  ResizeWindow(width, height - menuHeight);
}

int Form::ClientWidth() const { return client_->width(); }
int Form::ClientHeight() const { return client_->height(); }
void Form::SetClientWidth(int width) { ResizeWindow(width, ClientHeight()); }
void Form::SetClientHeight(int height) { ResizeWindow(ClientWidth(), height); }

QMenuBar& Form::MenuBar() {
  if (menuBar_ == nullptr) {
    // Read before the bar exists, so that the window grows by the bar's height and the client area
    // keeps its size.
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();
    menuBar_ = new QMenuBar(&Widget());
    menuBar_->show();
    ResizeWindow(clientWidth, clientHeight);
  }
  return *menuBar_;
}

void Form::ApplyPosition() {
  QWidget& window = Widget();
  QRect area;
  if (position_ == FormPosition::ScreenCenter) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    area = screen->geometry();
  } else if (position_ == FormPosition::MainFormCenter) {
    Form* main = Application::Instance().MainForm();
    // Without a main form to centre on, or when this is the main form, the window stays where it
    // is.
    if (main == nullptr || main == this) return;
    area = main->Widget().frameGeometry();
  } else {
    return;
  }
  // On a screen 1920 wide that starts at 0, a window 300 wide gets left = (1920 - 300) / 2 = 810.
  window.move(area.left() + (area.width() - window.width()) / 2, area.top() + (area.height() - window.height()) / 2);
}

void Form::SetVisible(bool visible) {
  if (visible == Widget().isVisible()) return;
  if (visible) {
    // Runs at each showing, so a centred form that was moved and hidden comes back to the centre.
    ApplyPosition();
    Widget().show();
  } else {
    Widget().hide();
  }
}

bool Form::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
  return canClose;
}

void Form::Close() {
  if (Modal()) {
    // Neither OnCloseQuery nor OnClose runs here; ShowModal asks them through CloseModal once its
    // loop has ended.
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(*this, action);
  if (action == CloseAction::None) return;
  Application& application = Application::Instance();
  // Comes before the switch, so closing the main form ends the application for Minimize and Free
  // as well as Hide.
  if (application.MainForm() == this) {
    SetVisible(false);
    application.Terminate();
    return;
  }
  switch (action) {
    case CloseAction::Minimize:
      Widget().showMinimized();
      break;
    case CloseAction::Free:
      SetVisible(false);
      application.Release(*this);
      break;
    default:
      SetVisible(false);
      break;
  }
}

// False keeps the form open: ShowModal clears the result and waits again. Minimize and Free count
// as a plain close here.
bool Form::CloseModal() {
  if (!CloseQuery()) return false;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(*this, action);
  return action != CloseAction::None;
}

void Form::EndModalShowing() {
  if (!Modal()) return;
  // Makes ShowModal skip CloseModal, so no handler can refuse this end.
  forceClose_ = true;
  SetModalResult(mrCancel);
}

void Form::SetModalResult(int result) {
  modalResult_ = result;
  // mrNone is stored but does not end the loop, as it stands for no answer yet.
  if (modalLoop_ != nullptr && result != mrNone) modalLoop_->quit();
}

int Form::ShowModal() {
  if (Modal()) throw std::logic_error(Name() + " is shown modally already");
  Application& application = Application::Instance();
  // Nobody could answer the window: it ends at once, as a close by its frame would end it.
  if (application.Unattended()) {
    platform::WriteUnattendedMessage(Caption(), "closed, nobody can answer it");
    SetVisible(false);
    return mrCancel;
  }
  // Qt applies a changed modality only when the window is shown anew, and SetVisible(true) does
  // nothing for a visible form, so it is hidden first.
  SetVisible(false);
  QEventLoop loop;
  FormTarget target(*this);
  modalResult_ = mrNone;
  forceClose_ = false;
  modalLoop_ = &loop;
  struct EndOfShowing {
    Form& form;
    Application& application;
    FormTarget& target;
    // Runs on exceptions too. It is declared after the target and the loop, so both are still
    // alive when ModalClosed gets the target and the loop pointer is cleared.
    ~EndOfShowing() {
      application.ModalClosed(target);
      form.modalLoop_ = nullptr;
      form.SetVisible(false);
      form.Widget().setWindowModality(Qt::NonModal);
    }
  } end{*this, application, target};
  Widget().setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  application.ModalOpened(target);
  for (;;) {
    // OnShow may already have set a result while SetVisible ran. A quit before the loop starts has
    // no effect, so the loop must not be entered then.
    if (modalResult_ == mrNone) application.RunLoop(loop);
    // A loop that ended without a result, for instance because the application is ending, counts
    // as a cancel.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    // The order matters: a forced close or an ending application leaves without asking the
    // handlers.
    if (forceClose_ || application.Terminated() || CloseModal()) break;
    modalResult_ = mrNone;
  }
  // The value is copied before the guard hides the form, so an OnHide handler that sets another
  // result does not change what the caller gets.
  return modalResult_;
}

Control* Form::ActiveControl() const {
  // The focus may be on an inner widget of a control, so the search below accepts ancestors as
  // well as the widget itself.
  QWidget* focus = Widget().focusWidget();
  if (focus == nullptr) return nullptr;
  Control* found = nullptr;
  for (const auto& component : components_) {
    auto* control = dynamic_cast<Control*>(component.get());
    if (control == nullptr) continue;
    QWidget& widget = control->Widget();
    // The innermost control that holds the focus widget.
    if ((&widget == focus || widget.isAncestorOf(focus)) && (found == nullptr || found->Widget().isAncestorOf(&widget))) {
      found = control;
    }
  }
  return found;
}

void Form::SelectNext(Control& from, bool forward) {
  QWidget* start = &from.Widget();
  QWidget* next = start;
  do {
    next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    // The chain also holds widgets that cannot take the Tab key and the inner widgets of the
    // starting control; all are passed over. If the walk comes back to the start, the focus stays.
    if (next->window() == &Widget() && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
        !start->isAncestorOf(next)) {
      next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (next != start);
}

void Form::Dispatch(Message&) {}

void Form::UnhandledKey(uint16_t key) {
  if (key != VK_RETURN && key != VK_ESCAPE) return;
  // A button that has the focus is the one Enter presses.
  if (auto* focused = dynamic_cast<Button*>(ActiveControl()); key == VK_RETURN && focused && focused->CanTakeInput()) {
    focused->Click();
    return;
  }
  // Goes in order of registration, so the first reachable default or cancel button wins. Escape
  // comes here even when a button has the focus.
  for (const auto& component : components_) {
    auto* button = dynamic_cast<Button*>(component.get());
    if (button == nullptr || !button->CanTakeInput()) continue;
    if ((key == VK_RETURN && button->Default()) || (key == VK_ESCAPE && button->Cancel())) {
      button->Click();
      return;
    }
  }
}

void Form::PaintContent(QPainter&) {
  if (OnPaint) OnPaint(*this);
}

bool Form::HandleEvent(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent) {
  if (Destroying()) return widgetEvent(event);
  try {
    switch (event->type()) {
      case QEvent::Show: {
        const bool result = widgetEvent(event);
        // Spontaneous events come from the window system, as when the window is minimized or
        // restored, and run no handler.
        if (!event->spontaneous() && OnShow) OnShow(*this);
        return result;
      }
      case QEvent::Hide: {
        const bool result = widgetEvent(event);
        if (!event->spontaneous() && OnHide) OnHide(*this);
        return result;
      }
      case QEvent::Close:
        // The frame's close box: the form decides.
        event->ignore();
        // The event is already ignored, so Qt does not hide the window itself; it stays open if a
        // handler refuses.
        Close();
        return true;
      case QEvent::WindowActivate: {
        const bool result = widgetEvent(event);
        if (OnActivate) OnActivate(*this);
        return result;
      }
      case QEvent::Resize: {
        const bool result = widgetEvent(event);
        PlaceChildren();
        return result;
      }
      default:
        break;
    }
  } catch (...) {
    // Exceptions must not travel through Qt's event dispatch, so they end here and the event
    // counts as handled.
    Application::Instance().HandleException(std::current_exception());
    return true;
  }
  return Control::HandleEvent(event, widgetEvent);
}

void Form::Load(PropertyReader& properties) {
  Component::Load(properties);
  LoadAppearance(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto style = properties.Choice("borderStyle", {"sizeable", "single", "dialog", "none"})) {
    // Set before the size is read, since ResizeWindow fixes or frees the size by the style. The
    // words must keep the order of the BorderStyle enumerators.
    SetBorderStyle(static_cast<BorderStyle>(*style));
  }
  if (auto position = properties.Choice("position", {"designed", "screenCenter", "mainFormCenter"})) {
    SetPosition(static_cast<FormPosition>(*position));
  }
  if (auto preview = properties.Bool("keyPreview")) SetKeyPreview(*preview);
  // A size missing from the layout keeps the present one, 300 by 200 for a new form.
  const int width = properties.Int("clientWidth").value_or(ClientWidth());
  const int height = properties.Int("clientHeight").value_or(ClientHeight());
  ResizeWindow(width, height);
  const int left = properties.Int("left").value_or(Left());
  const int top = properties.Int("top").value_or(Top());
  Widget().move(left, top);
}

}  // namespace toolkit
