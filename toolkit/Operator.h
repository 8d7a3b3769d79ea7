#pragma once
// What a person at the station does, for tests and for the modal seam: each action goes
// through the same path as real input (mouse and key events where the control takes them)
// and is refused, returning false, when the control cannot take input: hidden, disabled or
// on a disabled container, on a hidden window, or behind a modal window.

#include <cstdint>
#include <string_view>

#include "toolkit/Component.h"

namespace toolkit {

class ComboBox;
class Edit;
class Form;
class ListView;
class Memo;
class MenuItem;
class PageControl;
class RadioGroup;
class TabSheet;
class TrackBar;

struct Operator {
  // A click with the mouse in the middle of the control.
  static bool Click(Control& control, MouseButton button = MouseButton::Left);
  // Types the text key by key (key filters and length limits apply).
  static bool Type(Edit& edit, std::string_view text);
  static bool Type(Memo& memo, std::string_view text);
  static bool Type(ComboBox& combo, std::string_view text);
  // A key with its code ("D", 13, 27) and modifiers, to the control or, for a form, to the
  // control that has the focus.
  static bool PressKey(Control& control, uint16_t key, ShiftState shift = 0);
  static bool Choose(ComboBox& combo, int index);
  static bool Choose(RadioGroup& group, int index);
  static bool Slide(TrackBar& bar, int position);
  static bool ChoosePage(PageControl& pages, TabSheet& page);
  static bool DoubleClickRow(ListView& list, int row);
  static bool ChooseMenuItem(MenuItem& item);
  // The close box of the window's frame.
  static bool CloseWindow(Form& form);
};

}  // namespace toolkit
