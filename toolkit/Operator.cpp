/*
 * Turns operator actions into input for the toolkit's controls. Each method first checks that the
 * action is possible and returns false without side effects if not. Clicks and keys are then sent
 * as synthetic Qt events straight to the widget, so their handlers have run by the time the method
 * returns. Choices in lists, groups and pages call the control's own ByOperator methods through
 * RunFromLoop, while sliders, menu items and window closing use the Qt object's own call.
 */
#include "toolkit/Operator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Indicators.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/ListControls.h"
#include "toolkit/Menus.h"
#include "toolkit/TextControls.h"

namespace toolkit {

namespace {

// Near the left edge, where a check box has its mark, half way down.
QPointF ClickPoint(const QWidget& widget) { return QPointF(std::min(8, widget.width() / 2), widget.height() / 2); }

void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button) {
  // A widget 100 wide and 30 high is hit at (8, 15), one only 10 wide at x 5.
  const QPointF local = ClickPoint(widget);
  const QPointF global = widget.mapToGlobal(local);
  // Qt reports the buttons still down after the event, so a release carries none.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

void SendCharacter(QWidget& widget, char character) {
  QKeyEvent press = KeyEventFor(character, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
  QApplication::sendEvent(&widget, &release);
}

// Input is checked once, before the first character. True means that the keys were sent, not that
// the control kept them: a key filter or the length limit may still drop some.
bool TypeInto(Control& control, QWidget& widget, std::string_view text) {
  if (!control.CanTakeInput()) return false;
  for (char character : text) SendCharacter(widget, character);
  return true;
}

}  // namespace

bool Operator::Click(Control& control, MouseButton button) {
  if (!control.CanTakeInput()) return false;
  const Qt::MouseButton qtButton = button == MouseButton::Right    ? Qt::RightButton
                                   : button == MouseButton::Middle ? Qt::MiddleButton
                                                                   : Qt::LeftButton;
  QWidget& widget = control.Widget();
  SendMouse(widget, QEvent::MouseButtonPress, qtButton);
  SendMouse(widget, QEvent::MouseButtonRelease, qtButton);
  // Qt makes the context menu event from window system input, not from a mouse event sent directly
  // to a widget, so a right click has to send its own.
  if (button == MouseButton::Right) {
    const QPoint local = ClickPoint(widget).toPoint();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, widget.mapToGlobal(local));
    QApplication::sendEvent(&widget, &menu);
  }
  return true;
}

bool Operator::Type(Edit& edit, std::string_view text) { return TypeInto(edit, edit.Widget(), text); }

bool Operator::Type(Memo& memo, std::string_view text) { return TypeInto(memo, memo.Widget(), text); }

bool Operator::Type(ComboBox& combo, std::string_view text) {
  auto& box = static_cast<QComboBox&>(combo.Widget());
  // Only an editable combo box has a line edit, and that child takes the typing; otherwise the
  // keys go to the box itself. Either way the combo decides whether input is allowed.
  if (box.lineEdit() == nullptr) return TypeInto(combo, box, text);
  return TypeInto(combo, *box.lineEdit(), text);
}

bool Operator::PressKey(Control& control, uint16_t key, ShiftState shift) {
  if (!control.CanTakeInput()) return false;
  // The target is settled before the press, so the release goes to the same widget even if the
  // press moves the focus. A form without a focused child gets the key itself.
  QWidget* target = &control.Widget();
  if (auto* form = dynamic_cast<Form*>(&control)) {
    QWidget* focus = form->Widget().focusWidget();
    if (focus != nullptr) target = focus;
  }
  QKeyEvent press = KeyEventForCode(key, shift);
  QApplication::sendEvent(target, &press);
  QKeyEvent release = KeyEventForCode(key, shift, QEvent::KeyRelease);
  QApplication::sendEvent(target, &release);
  return true;
}

bool Operator::Choose(ComboBox& combo, int index) {
  // With 3 items, 0 to 2 are accepted; -1 and 3 are refused, so this cannot clear the choice.
  if (!combo.CanTakeInput() || index < 0 || index >= combo.ItemCount()) return false;
  RunFromLoop(combo, [&] { combo.ChosenByOperator(index); });
  return true;
}

bool Operator::Choose(RadioGroup& group, int index) {
  if (!group.CanTakeInput() || index < 0 || index >= group.ItemCount()) return false;
  RunFromLoop(group, [&] { group.ChosenByOperator(index); });
  return true;
}

bool Operator::Slide(TrackBar& bar, int position) {
  if (!bar.CanTakeInput()) return false;
  auto& slider = static_cast<QAbstractSlider&>(bar.Widget());
  // Qt bounds the value to the slider's range, so a position outside it moves the slider to the
  // nearest end and still returns true.
  slider.setValue(position);
  return true;
}

bool Operator::ChoosePage(PageControl& pages, TabSheet& page) {
  // The page must belong to this very page control, which is why the addresses are compared.
  if (!pages.CanTakeInput() || &page.Pages() != &pages || !page.TabVisible()) return false;
  RunFromLoop(pages, [&] { pages.ChosenByOperator(page); });
  return true;
}

bool Operator::DoubleClickRow(ListView& list, int row) {
  if (!list.CanTakeInput() || row < 0 || row >= list.ItemCount()) return false;
  // The row is clicked before it is double-clicked, so the click handling is done when the double
  // click arrives.
  RunFromLoop(list, [&] {
    list.ClickedByOperator(row);
    list.DoubleClickedByOperator(row);
  });
  return true;
}

bool Operator::ChooseMenuItem(MenuItem& item) {
  Form& form = item.OwnerForm();
  if (!form.CanTakeInput() || !item.CanBeChosen()) return false;
  item.Action().trigger();
  return true;
}

bool Operator::CloseWindow(Form& form) {
  if (!form.Widget().isVisible()) return false;
  // True means that the close was requested; the window's close event can still refuse it.
  form.Widget().close();
  return true;
}

}  // namespace toolkit
