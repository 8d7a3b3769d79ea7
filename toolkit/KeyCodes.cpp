/*
 * Translates between Qt key events and the toolkit's virtual key codes, shift states and 8-bit
 * characters, in both directions. Incoming events are taken apart by VirtualKeyOf and CharacterOf;
 * the two KeyEvent functions build events that carry both a key and the text it types. Letters,
 * digits and function keys are converted by arithmetic, and the remaining keys go through one
 * table that serves both directions.
 */
#include "toolkit/KeyCodes.h"

#include <cctype>

namespace toolkit {

namespace {

struct KeyPair {
  int qt;
  uint16_t code;
};

// Order matters where two Qt keys share a code: the search by code takes the first match, so
// VK_TAB becomes Key_Tab and VK_RETURN becomes Key_Return, not Key_Backtab or Key_Enter.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},      {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, 33},       {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},            {Qt::Key_Home, 36},         {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},             {Qt::Key_Right, 39},        {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},         {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

// Other modifiers, such as the keypad flag, are dropped, so a round trip through ModifiersOf does
// not bring them back.
ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  ShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kShift;
  if (modifiers & Qt::AltModifier) shift |= kAlt;
  if (modifiers & Qt::ControlModifier) shift |= kCtrl;
  return shift;
}

Qt::KeyboardModifiers ModifiersOf(ShiftState shift) {
  Qt::KeyboardModifiers modifiers;
  if (shift & kShift) modifiers |= Qt::ShiftModifier;
  if (shift & kAlt) modifiers |= Qt::AltModifier;
  if (shift & kCtrl) modifiers |= Qt::ControlModifier;
  return modifiers;
}

uint16_t VirtualKeyOf(const QKeyEvent& key) {
  const int qt = key.key();
  // Qt numbers these keys by their upper-case ASCII codes, which are the virtual codes too. The
  // function keys are consecutive in both schemes, so F5 gives 112 + 4 = 116.
  if ((qt >= Qt::Key_A && qt <= Qt::Key_Z) || (qt >= Qt::Key_0 && qt <= Qt::Key_9)) return static_cast<uint16_t>(qt);
  if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (qt - Qt::Key_F1));
  for (const KeyPair& pair : kKeys) {
    if (pair.qt == qt) return pair.code;
  }
  return 0;
}

bool CharacterOf(const QKeyEvent& key, char& character) {
  switch (key.key()) {
    // These keys are decided by key, whatever text the event carries; both Enter keys give a
    // carriage return.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      character = '\r';
      return true;
    case Qt::Key_Backspace:
      character = '\b';
      return true;
    case Qt::Key_Escape:
      character = 27;
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab must leave here, or a tab character in the event's text would be accepted below.
      return false;
    default:
      break;
  }
  const QString text = key.text();
  if (text.size() != 1 || text[0].unicode() == 0 || text[0].unicode() > 0xFF) return false;
  // Codes above 127 turn negative where char is signed; KeyEventFor goes back through unsigned
  // char for that reason.
  character = static_cast<char>(text[0].unicode());
  return true;
}

QKeyEvent KeyEventFor(char character, Qt::KeyboardModifiers modifiers) {
  switch (character) {
    case '\r':
      return QKeyEvent(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"));
    case '\b':
      return QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, modifiers, QStringLiteral("\b"));
    case 27:
      return QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, modifiers, QString(QChar(27)));
    default:
      break;
  }
  const auto byte = static_cast<unsigned char>(character);
  // Qt's key codes use upper case, so 'a' gives Key_A while the text stays "a". A byte from 128 up
  // has no key here and travels in the text alone, as the Latin-1 character of that value.
  const int qt = byte < 128 ? std::toupper(byte) : Qt::Key_unknown;
  return QKeyEvent(QEvent::KeyPress, qt, modifiers, QString(QChar(byte)));
}

QKeyEvent KeyEventForCode(uint16_t code, ShiftState shift, QEvent::Type type) {
  const Qt::KeyboardModifiers modifiers = ModifiersOf(shift);
  int qt = Qt::Key_unknown;
  QString text;
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    qt = code;
    // Only Shift gives a capital letter; Caps Lock plays no part. Digits type themselves even with
    // Shift. With Ctrl, 'C' types character 3.
    const char typed = (code >= 'A' && !(shift & kShift)) ? static_cast<char>(code - 'A' + 'a') : static_cast<char>(code);
    // Ctrl with a letter types the control character, as a keyboard does.
    text = (shift & kCtrl) && code >= 'A' ? QString(QChar(code - 'A' + 1)) : QString(QChar(typed));
  } else if (code >= VK_F1 && code < VK_F1 + 24) {
    qt = Qt::Key_F1 + (code - VK_F1);
  } else {
    // A code found nowhere leaves Key_unknown and no text. Of the table's keys only the four below
    // type a character.
    for (const KeyPair& pair : kKeys) {
      if (pair.code == code) {
        qt = pair.qt;
        break;
      }
    }
    if (code == VK_RETURN) text = QStringLiteral("\r");
    if (code == VK_BACK) text = QStringLiteral("\b");
    if (code == VK_ESCAPE) text = QString(QChar(27));
    if (code == VK_SPACE) text = QStringLiteral(" ");
  }
  return QKeyEvent(type, qt, modifiers, text);
}

}  // namespace toolkit
