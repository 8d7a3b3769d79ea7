/*
 * Wraps Qt's label, line edit and plain text widgets as toolkit controls, converting texts with
 * ToQt and FromQt on the way in and out. In edits and memos, a change by the operator arrives
 * through the widget's textChanged signal and RunFromLoop, while a change by code blocks that
 * signal and calls OnChange itself, so that one change is not reported twice. Edit also keeps the
 * last accepted text, to undo input that is too long. The Load methods apply properties through
 * the same setters, in an order that matters.
 */
#include "toolkit/TextControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

// Memo text as the widget keeps it: one "\n" for each line break.
QString MemoText(std::string_view text) {
  // "\r\n" counts as one break and a lone "\r" as another: "a\r\nb\rc" becomes "a\nb\nc". "\n\r"
  // gives two breaks.
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines += '\n';
    } else {
      lines += text[i];
    }
  }
  return ToQt(lines);
}

// The memo's text with every character as it was set (toPlainText gives no-break spaces as
// spaces); lines end in "\n".
QString MemoContent(const QPlainTextEdit& memo) {
  QString text = memo.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace

Label::Label(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  label_ = new Hosted<QLabel>(*this, ParentWidget(form, parent));
  // By default QLabel guesses whether a text is rich text; a caption with markup in it must appear
  // as written.
  label_->setTextFormat(Qt::PlainText);
  Attach(label_);
  // Needed at construction because QLabel centres vertically by default, while layout_ starts as
  // Top.
  ApplyAlignment();
}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  label_->setText(ToQt(DisplayText(caption_)));
  Fit();
}

void Label::ApplyAlignment() {
  Qt::Alignment alignment = alignment_ == TextAlign::Left     ? Qt::AlignLeft
                            : alignment_ == TextAlign::Center ? Qt::AlignHCenter
                                                              : Qt::AlignRight;
  alignment |= layout_ == TextLayout::Top ? Qt::AlignTop : layout_ == TextLayout::Center ? Qt::AlignVCenter : Qt::AlignBottom;
  label_->setAlignment(alignment);
}

void Label::SetAlignment(TextAlign alignment) {
  alignment_ = alignment;
  ApplyAlignment();
}

void Label::SetLayout(TextLayout layout) {
  layout_ = layout;
  ApplyAlignment();
}

void Label::SetWordWrap(bool wrap) { label_->setWordWrap(wrap); }

void Label::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

// Runs after a caption or auto-size change, since the size hint depends on the text. A wrapped
// label keeps the bounds it was given; SetWordWrap itself does not refit.
void Label::Fit() {
  if (!autoSize_ || label_->wordWrap()) return;
  const QSize size = label_->sizeHint();
  SetBounds(Left(), Top(), size.width(), size.height());
}

void Label::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto wrap = properties.Bool("wordWrap")) SetWordWrap(*wrap);
  // The cast takes the position in this list as the enum value, so both must keep the same order:
  // "right" is 2, as is TextAlign::Right.
  if (auto alignment = properties.Choice("alignment", {"left", "center", "right"})) {
    SetAlignment(static_cast<TextAlign>(*alignment));
  }
  if (auto layout = properties.Choice("layout", {"top", "center", "bottom"})) SetLayout(static_cast<TextLayout>(*layout));
  if (auto autoSize = properties.Bool("autoSize")) SetAutoSize(*autoSize);
  // Comes last so that the fit to the caption already knows the wrapping and auto-size settings.
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
}

Edit::Edit(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  edit_ = new Hosted<QLineEdit>(*this, ParentWidget(form, parent));
  Attach(edit_);
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { RunFromLoop(*this, [this] { EditedByOperator(); }); });
}

std::string Edit::Text() const { return FromQt(edit_->text()); }

// The length limit is not applied here, so code may set a text longer than the operator could
// type.
void Edit::SetText(std::string_view text) {
  if (Text() == text) return;
  {
    QSignalBlocker blocker(edit_);
    edit_->setText(ToQt(text));
    // A read-only edit is a line of output: it shows a text longer than itself from its start.
    // An edit the operator types in keeps the caret after the text.
    if (edit_->isReadOnly()) edit_->setCursorPosition(0);
  }
  // Read back from the widget, so that EditedByOperator later compares with what it really holds.
  text_ = Text();
  if (OnChange) OnChange(*this);
}

// Input that grows the text past the limit is undone as a whole, not cut: with a limit of 5,
// pasting "xyz" into "abcd" leaves "abcd" and OnChange does not run. The growth test lets the
// operator shorten a longer text set by code, say from 8 characters to 7.
void Edit::EditedByOperator() {
  std::string text = Text();
  // Pasted text stays within the length limit as typed text does.
  if (maxLength_ > 0 && text.size() > text_.size() && edit_->text().size() > maxLength_) {
    QSignalBlocker blocker(edit_);
    edit_->setText(ToQt(text_));
    return;
  }
  // Different Qt texts can convert to the same bytes, as when one character shown as "?" here
  // replaces another; that is no change to OnChange.
  if (text == text_) return;
  text_ = std::move(text);
  if (OnChange) OnChange(*this);
}

// Codes below 32, such as Backspace (8), pass even when the edit is full. Selected text is
// deducted because typing replaces it: with a limit of 4, "abcd" takes a character if 2 are
// selected (2 < 4) but not if none are.
bool Edit::AcceptsCharacter(char character) const {
  if (maxLength_ <= 0 || static_cast<unsigned char>(character) < 32) return true;
  return edit_->text().size() - edit_->selectedText().size() < maxLength_;
}

void Edit::SetPasswordChar(char character) {
  passwordChar_ = character;
  // Only whether the character is zero reaches the widget; Qt draws its own mask character.
  edit_->setEchoMode(character != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

bool Edit::ReadOnly() const { return edit_->isReadOnly(); }
void Edit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

// Qt gives -1 as the selection start when nothing is selected, so the caret position stands in.
int Edit::SelStart() const { return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition(); }
int Edit::SelLength() const { return static_cast<int>(edit_->selectedText().size()); }
void Edit::SetSelection(int start, int length) { edit_->setSelection(start, length); }
void Edit::SelectAll() { edit_->selectAll(); }


void Edit::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto length = properties.Int("maxLength")) SetMaxLength(*length);
  if (auto password = properties.Text("passwordChar")) {
    if (password->size() > 1) properties.Fail("passwordChar", "one character expected");
    SetPasswordChar(password->empty() ? 0 : (*password)[0]);
  }
  // Must precede the text, because SetText moves the caret to the start only if the edit is
  // already read-only.
  if (auto readOnly = properties.Bool("readOnly")) SetReadOnly(*readOnly);
  if (auto text = properties.Text("text")) SetText(*text);
}

Memo::Memo(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  memo_ = new Hosted<QPlainTextEdit>(*this, ParentWidget(form, parent));
  Attach(memo_);
  QObject::connect(memo_, &QPlainTextEdit::textChanged, memo_, [this] {
    RunFromLoop(*this, [this] {
      if (OnChange) OnChange(*this);
    });
  });
}

std::string Memo::Text() const {
  std::string text = FromQt(MemoContent(*memo_));
  std::string crlf;
  // Allows for about one line break in 16 characters; more breaks only make the string grow.
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

void Memo::SetText(std::string_view text) {
  const QString content = MemoText(text);
  // Compares after the line breaks are unified, so "a\r\nb" set over "a\nb" changes nothing and
  // does not run OnChange.
  if (content == MemoContent(*memo_)) return;
  {
    QSignalBlocker blocker(memo_);
    memo_->setPlainText(content);
  }
  if (OnChange) OnChange(*this);
}

// A break at the end opens no further line: "a\nb" and "a\nb\n" both count 2, "\n" counts 1 and an
// empty memo 0.
int Memo::LineCount() const {
  const QString text = MemoContent(*memo_);
  return text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

// Lines count from 0. An index past the end gives an empty string, the same as a blank line.
std::string Memo::Line(int index) const {
  const QTextBlock block = memo_->document()->findBlockByNumber(index);
  return block.isValid() ? FromQt(block.text()) : std::string();
}

// A break goes in only between existing text and the new line: "a" and "a\n" both become "a\nb"
// when "b" is added. The whole text is set again, which also clears the widget's undo history.
void Memo::AddLine(std::string_view line) {
  QString text = MemoContent(*memo_);
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += MemoText(line);
  {
    QSignalBlocker blocker(memo_);
    memo_->setPlainText(text);
  }
  if (OnChange) OnChange(*this);
}

void Memo::SetReadOnly(bool readOnly) { memo_->setReadOnly(readOnly); }
void Memo::SetWordWrap(bool wrap) { memo_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }

void Memo::SetScrollBars(ScrollBars bars) {
  scrollBars_ = bars;
  // Called once for each bar: Horizontal turns the horizontal bar on and the vertical off, and
  // None matches neither, so both are off.
  auto policy = [bars](ScrollBars shown) {
    if (bars == ScrollBars::AsNeeded) return Qt::ScrollBarAsNeeded;
    return bars == shown || bars == ScrollBars::Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  };
  memo_->setHorizontalScrollBarPolicy(policy(ScrollBars::Horizontal));
  memo_->setVerticalScrollBarPolicy(policy(ScrollBars::Vertical));
}

void Memo::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto readOnly = properties.Bool("readOnly")) SetReadOnly(*readOnly);
  if (auto wrap = properties.Bool("wordWrap")) SetWordWrap(*wrap);
  if (auto text = properties.Text("text")) SetText(*text);
}

}  // namespace toolkit
