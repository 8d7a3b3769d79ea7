#pragma once
// Buttons and check marks. Code that sets a check box's state runs its OnClick when the
// state changes, and code that checks a radio button runs its OnClick when the button was not
// checked before, just as the operator's click does; a speed button's Down set from code runs
// nothing.

#include <string>

#include "toolkit/Component.h"

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace toolkit {

class Picture;

class Button : public Control {
 public:
  Button(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Button"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // A non-zero modal result ends the form's modal showing with it when the button is pressed.
  void SetModalResult(int result) { modalResult_ = result; }
  // Enter presses the default button (or the button that has the focus), Escape the cancel
  // button of the form.
  bool Default() const { return default_; }
  void SetDefault(bool isDefault) { default_ = isDefault; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool isCancel) { cancel_ = isCancel; }

  // What a press does: the form's modal result, then OnClick.
  void Click();

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QPushButton* button_;
  std::string caption_;
  int modalResult_ = 0;
  bool default_ = false;
  bool cancel_ = false;
};

// A flat button that can stay down: with a group index above 0 it toggles, and the speed
// buttons of one parent with the same group index act as one radio group (all may be up when
// AllowAllUp is set).
class SpeedButton : public Control {
 public:
  SpeedButton(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "SpeedButton"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Down() const { return down_; }
  void SetDown(bool down);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int groupIndex);
  void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
  void SetFlat(bool flat);
  // The picture beside the caption, copied from a picture component.
  void SetGlyph(const Picture& picture);
  const std::string& GlyphName() const { return glyphName_; }

  // Runs OnClick without changing Down.
  void Click();

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  void PressedByOperator();
  void ShowDown();

  QToolButton* button_;
  std::string caption_;
  std::string glyphName_;
  bool down_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
};

// A check box or a radio button: a caption beside a mark.
class CheckMark : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Checked() const;
  virtual void SetChecked(bool checked) = 0;

  void Load(PropertyReader& properties) override;

 protected:
  CheckMark(Form& form, std::string name, Component* parent);
  // Takes the mark's widget; the operator's check runs OnClick (unchecking too when
  // clicksWhenCleared).
  void AttachMark(QAbstractButton* mark, bool clicksWhenCleared);
  // Sets the mark without running a handler.
  void ShowChecked(bool checked);
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QAbstractButton* mark_ = nullptr;
  std::string caption_;
};

class CheckBox : public CheckMark {
 public:
  CheckBox(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "CheckBox"; }
  // Runs OnClick when the state changes.
  void SetChecked(bool checked) override;
};

// Radio buttons of one parent exclude each other.
class RadioButton : public CheckMark {
 public:
  RadioButton(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "RadioButton"; }
  // Checking runs OnClick when the button was not checked; unchecking runs nothing.
  void SetChecked(bool checked) override;
};

}  // namespace toolkit
