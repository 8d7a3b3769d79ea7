#pragma once
// Labels and text entry. Code that sets an edit's or a memo's text runs its OnChange when
// the text changes, as the operator's typing does. The length limit and the password
// character of an edit apply to typing only, as does OnKeyPress, which sees each typed
// character first and may change or swallow it.

#include <string>
#include <string_view>

#include "toolkit/Component.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace toolkit {

enum class TextAlign { Left, Center, Right };
enum class TextLayout { Top, Center, Bottom };
// A memo's scroll bars: shown while the text needs them (the toolkit's default), or the named
// ones always.
enum class ScrollBars { AsNeeded, None, Horizontal, Vertical, Both };

class Label : public Control {
 public:
  Label(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Label"; }

  // The caption as set; "\r", "\n", "\r\n" and "\n\r" each break the line when drawn.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  void SetAlignment(TextAlign alignment);
  void SetLayout(TextLayout layout);
  void SetWordWrap(bool wrap);
  // An auto-sized label takes the size of its caption.
  void SetAutoSize(bool autoSize);

  void Load(PropertyReader& properties) override;

 private:
  void ApplyAlignment();
  void Fit();

  QLabel* label_;
  std::string caption_;
  TextAlign alignment_ = TextAlign::Left;
  TextLayout layout_ = TextLayout::Top;
  bool autoSize_ = false;
};

class Edit : public Control {
 public:
  Edit(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Edit"; }

  std::string Text() const;
  // Runs OnChange when the text changes; a read-only edit then shows the text from its start.
  void SetText(std::string_view text);
  void Clear() { SetText(""); }
  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length; }
  // 0: the text is shown.
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char character);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // The selection: its start (a character position) and length.
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  void SelectAll();

  NotifyEvent OnChange;

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }
  bool AcceptsCharacter(char character) const override;

 private:
  void EditedByOperator();

  QLineEdit* edit_;
  std::string text_;  // the text as OnChange last saw it
  int maxLength_ = 0;
  char passwordChar_ = 0;
};

class Memo : public Control {
 public:
  Memo(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Memo"; }

  // The text with CR LF line ends.
  std::string Text() const;
  // Runs OnChange when the text changes; any line break ("\r\n", "\n", "\r") ends a line.
  void SetText(std::string_view text);
  void Clear() { SetText(""); }
  int LineCount() const;
  std::string Line(int index) const;
  void AddLine(std::string_view line);
  void SetReadOnly(bool readOnly);
  void SetWordWrap(bool wrap);
  ScrollBars ScrollBarStyle() const { return scrollBars_; }
  void SetScrollBars(ScrollBars bars);

  NotifyEvent OnChange;

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QPlainTextEdit* memo_;
  ScrollBars scrollBars_ = ScrollBars::AsNeeded;
};

}  // namespace toolkit
