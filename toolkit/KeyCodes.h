#pragma once
// The station's key codes and Qt's key events: virtual key codes (8 Backspace, 13 Enter,
// 27 Escape, 'A' to 'Z', '0' to '9', 112 F1, ...) and the 8-bit character a key types.
// Internal to the toolkit.

#include <QKeyEvent>
#include <cstdint>

#include "toolkit/Component.h"

namespace toolkit {

inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_F1 = 112;

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersOf(ShiftState shift);
// 0 for a key without a code.
uint16_t VirtualKeyOf(const QKeyEvent& key);
// False when the key types no 8-bit character (arrows, Tab, function keys, other scripts).
bool CharacterOf(const QKeyEvent& key, char& character);
// A key press that types the character, or one of the key with that code.
QKeyEvent KeyEventFor(char character, Qt::KeyboardModifiers modifiers);
QKeyEvent KeyEventForCode(uint16_t code, ShiftState shift, QEvent::Type type = QEvent::KeyPress);

}  // namespace toolkit
