#pragma once
// A window. Its components come from its layout file (ui/<name>.json) when the form is
// constructed, so a derived window's members can refer to them by name
// (`Button& BTN_OK{Find<Button>("BTN_OK")}`) and its constructor body binds their handlers.
// A modal showing runs a message loop of its own: timers fire and posted calls run inside it,
// while other windows take no input.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Format.h"
#include "toolkit/Component.h"

class QEventLoop;
class QMenuBar;

namespace toolkit {

// Modal results; a button's ModalResult ends its form's modal showing with that value.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class CloseAction { None, Hide, Free, Minimize };
enum class BorderStyle { Sizeable, Single, Dialog, None };
enum class FormPosition { Designed, ScreenCenter, MainFormCenter };

using CloseEvent = std::function<void(Component& sender, CloseAction& action)>;
using CloseQueryEvent = std::function<void(Component& sender, bool& canClose)>;

// A window message as the form's dispatch receives it.
struct Message {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
inline constexpr uint32_t WM_USER = 0x0400;

// A name that the form lacks, or a component of another kind than asked for.
class ComponentNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Form : public Control {
 public:
  ~Form() override;
  const char* Kind() const override { return "Form"; }

  // The component of that name (names match without regard to case); null when there is none.
  Component* FindComponent(std::string_view name) const;
  // The component of that name and kind; raises ComponentNotFound otherwise.
  template <class T>
  T& Find(std::string_view name) const;
  // A name built from a pattern and a number ("LB_Device%d", 3).
  template <class T>
  T& Find(const char* pattern, int number) const {
    return Find<T>(platform::Format(pattern, number));
  }
  // Components in the order they were created.
  std::vector<Component*> Components() const;

  // Creates a component in code, as a layout entry would; the parent null means the form.
  template <class T>
  T& Add(std::string name, Component* parent = nullptr) {
    return static_cast<T&>(Register(std::make_unique<T>(*this, std::move(name), parent)));
  }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // Left and Top of a form are its position on the screen; Width and Height its size
  // without the frame that the desktop draws around it.
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  QWidget& ClientWidget() const override { return *client_; }

  void SetBorderStyle(BorderStyle style);
  void SetPosition(FormPosition position) { position_ = position; }

  // Showing and hiding run OnShow and OnHide.
  void SetVisible(bool visible) override;
  // Close asks OnCloseQuery, then runs OnClose; a modal form ends its showing with mrCancel,
  // the main form ends the application.
  void Close();
  // On an unattended application (Application::Unattended) a modal showing ends at once with
  // mrCancel, its caption noted on standard error.
  int ShowModal();
  bool Modal() const { return modalLoop_ != nullptr; }
  void SetModalResult(int result);
  // Ends a modal showing with mrCancel without asking OnCloseQuery (the test seam's last word).
  void EndModalShowing();

  // With the key preview the form's OnKeyDown, OnKeyPress and OnKeyUp see every key before the
  // control.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }

  // The control that has (or, in an inactive window, will get) the input focus.
  Control* ActiveControl() const;
  // Moves the focus to the next control of the tab order after the given one.
  void SelectNext(Control& from, bool forward = true);

  // The window message dispatch; the default does nothing.
  virtual void Dispatch(Message& message);

  void Load(PropertyReader& properties) override;

  NotifyEvent OnCreate;  // by Application::CreateForm, after the constructor
  NotifyEvent OnShow;
  NotifyEvent OnHide;
  NotifyEvent OnPaint;
  NotifyEvent OnActivate;
  CloseEvent OnClose;
  CloseQueryEvent OnCloseQuery;

  bool HandleEvent(QEvent* event, const std::function<bool(QEvent*)>& widgetEvent) override;
  // True from the start of the form's destruction: widgets then run no handlers.
  bool Destroying() const { return destroying_; }
  // The menu bar that a main menu component puts above the client area.
  QMenuBar& MenuBar();

 protected:
  // A window whose components come from the layout file of that name.
  explicit Form(std::string_view layoutName);
  // A window whose components the code creates itself.
  struct BuiltInCode {};
  Form(std::string name, BuiltInCode);

  void UnhandledKey(uint16_t key) override;
  void PaintContent(QPainter& painter) override;
  bool HoldsControls() const override { return true; }

 private:
  friend class Application;
  friend class LayoutReader;

  Component& Register(std::unique_ptr<Component> component);
  void PlaceChildren();
  bool CloseQuery();
  // OnCloseQuery and OnClose at the end of a modal showing; false keeps the form open.
  bool CloseModal();
  void ApplyPosition();
  void ApplyWindowFlags();
  void ResizeWindow(int clientWidth, int clientHeight);

  std::string caption_;
  QWidget* client_;
  QMenuBar* menuBar_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::map<std::string, Component*> byName_;  // upper-case names
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  FormPosition position_ = FormPosition::Designed;
  bool keyPreview_ = false;
  bool destroying_ = false;
  bool forceClose_ = false;
  int modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
  // Expires with the form: posted messages to a form that is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

template <class T>
T& Form::Find(std::string_view name) const {
  Component* component = FindComponent(name);
  if (component == nullptr) {
    throw ComponentNotFound(Name() + " has no component '" + std::string(name) + "'");
  }
  T* typed = dynamic_cast<T*>(component);
  if (typed == nullptr) {
    throw ComponentNotFound("'" + std::string(name) + "' of " + Name() + " is a " + component->Kind());
  }
  return *typed;
}

}  // namespace toolkit
