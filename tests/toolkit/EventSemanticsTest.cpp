// Which handlers run when code or the operator changes a control, a disabled container, and
// handlers that re-enter one another.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Convert.h"
#include "tests/toolkit/ToolkitTestForms.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"
#include "toolkit/TextControls.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

// The table of cases relies on these starting states: RB_1 is checked, CB_A is not, the edit is
// empty, the track bar stands at 0 and the lists with an itemIndex at their first item. Changing
// one turns a "set to its own state" case into a real change, or the reverse.
constexpr const char* kControls = R"(
  {"kind": "CheckBox", "name": "CB_A", "left": 10, "top": 10, "width": 120, "height": 20, "caption": "A"},
  {"kind": "RadioButton", "name": "RB_1", "left": 10, "top": 40, "width": 120, "height": 20, "checked": true},
  {"kind": "RadioButton", "name": "RB_2", "left": 10, "top": 60, "width": 120, "height": 20},
  {"kind": "Edit", "name": "EDT_Text", "left": 10, "top": 90, "width": 120, "height": 22},
  {"kind": "TrackBar", "name": "TB_Range", "left": 10, "top": 120, "width": 150, "height": 30, "min": 0, "max": 10},
  {"kind": "ComboBox", "name": "CMB_List", "left": 10, "top": 160, "width": 120, "height": 22,
   "style": "dropDownList", "items": ["a", "b", "c"], "itemIndex": 0},
  {"kind": "ComboBox", "name": "CMB_Free", "left": 140, "top": 160, "width": 50, "height": 22, "items": ["a"]},
  {"kind": "RadioGroup", "name": "RG_Mode", "left": 200, "top": 10, "width": 150, "height": 80,
   "items": ["x", "y"], "itemIndex": 0},
  {"kind": "PageControl", "name": "PC_Pages", "left": 200, "top": 100, "width": 180, "height": 90},
  {"kind": "TabSheet", "name": "TS_One", "parent": "PC_Pages", "caption": "One"},
  {"kind": "TabSheet", "name": "TS_Two", "parent": "PC_Pages", "caption": "Two"},
  {"kind": "Panel", "name": "PL_Base", "left": 10, "top": 200, "width": 180, "height": 60},
  {"kind": "Button", "name": "BTN_OnPanel", "parent": "PL_Base", "left": 10, "top": 10, "width": 80, "height": 25},
  {"kind": "CheckBox", "name": "CB_OnPanel", "parent": "PL_Base", "left": 100, "top": 10, "width": 70, "height": 20},
  {"kind": "Label", "name": "LB_OnPanel", "parent": "PL_Base", "left": 10, "top": 38, "width": 80, "height": 15, "caption": "on panel"}
)";

// Holds the probe form and counts handler runs by control name. Tests that need more than a count
// replace single handlers with their own.
class EventSemanticsTest : public LayoutTest {
 protected:
  EventSemanticsTest() { Rebuild(); }

  // A fresh form whose handlers count their runs.
  void Rebuild() {
    // The old form goes before the new one is made; a plain assignment would build the second
    // "Probe" while the first still exists.
    form.reset();
    form = ShowForm("Probe", kControls);
    runs.clear();
    // One handler serves every control, since the sender's name picks the counter.
    auto count = [this](Component& sender) { ++runs[sender.Name()]; };
    for (const char* name : {"CB_A", "RB_1", "RB_2", "BTN_OnPanel", "CB_OnPanel", "RG_Mode"}) {
      // OnClick is reached through the common Control type, while OnChange below is looked up on
      // each concrete type.
      form->Find<Control>(name).OnClick = count;
    }
    form->Find<Edit>("EDT_Text").OnChange = count;
    form->Find<TrackBar>("TB_Range").OnChange = count;
    form->Find<ComboBox>("CMB_List").OnChange = count;
    form->Find<ComboBox>("CMB_Free").OnChange = count;
    form->Find<PageControl>("PC_Pages").OnChange = count;
  }

  std::unique_ptr<ProbeForm> form;
  // Reading a name that never ran inserts it with 0, so a control without runs compares equal to
  // an expected 0.
  std::map<std::string, int> runs;
};

// One row of the table: act is done on a fresh form, then the runs of the named control are
// compared. The act receives the form and looks its controls up there, because every case has a
// new one.
struct Case {
  const char* what;
  std::function<void(Form&)> act;
  const char* control;
  int expectedRuns;
};

TEST_F(EventSemanticsTest, HandlersRunAsForAnOperatorsChangeExceptForListsSetFromCode) {
  // The counted control need not be the one acted on: a click on RB_2 unchecks RB_1, whose own
  // handler must stay at 0. Setting the track bar to -5 also counts 0, as the position stays at
  // its minimum of 0. Typing counts once a key, so "abc" gives 3.
  const Case cases[] = {
      {"check box checked by code", [](Form& f) { f.Find<CheckBox>("CB_A").SetChecked(true); }, "CB_A", 1},
      {"check box set to its state by code", [](Form& f) { f.Find<CheckBox>("CB_A").SetChecked(false); }, "CB_A", 0},
      {"check box clicked by the operator", [](Form& f) { Operator::Click(f.Find<CheckBox>("CB_A")); }, "CB_A", 1},
      {"radio button checked by code", [](Form& f) { f.Find<RadioButton>("RB_2").SetChecked(true); }, "RB_2", 1},
      {"radio button unchecked by code", [](Form& f) { f.Find<RadioButton>("RB_1").SetChecked(false); }, "RB_1", 0},
      {"checked radio button checked again", [](Form& f) { f.Find<RadioButton>("RB_1").SetChecked(true); }, "RB_1", 0},
      {"radio button clicked by the operator", [](Form& f) { Operator::Click(f.Find<RadioButton>("RB_2")); }, "RB_2", 1},
      {"the other radio button, unchecked by it", [](Form& f) { Operator::Click(f.Find<RadioButton>("RB_2")); }, "RB_1", 0},
      {"edit text set by code", [](Form& f) { f.Find<Edit>("EDT_Text").SetText("12"); }, "EDT_Text", 1},
      {"edit set to its text by code", [](Form& f) { f.Find<Edit>("EDT_Text").SetText(""); }, "EDT_Text", 0},
      {"edit typed into, one change a key", [](Form& f) { Operator::Type(f.Find<Edit>("EDT_Text"), "abc"); }, "EDT_Text", 3},
      {"track bar moved by code", [](Form& f) { f.Find<TrackBar>("TB_Range").SetPosition(4); }, "TB_Range", 1},
      {"track bar set to its position", [](Form& f) { f.Find<TrackBar>("TB_Range").SetPosition(0); }, "TB_Range", 0},
      {"track bar set below its range", [](Form& f) { f.Find<TrackBar>("TB_Range").SetPosition(-5); }, "TB_Range", 0},
      {"track bar slid by the operator", [](Form& f) { Operator::Slide(f.Find<TrackBar>("TB_Range"), 7); }, "TB_Range", 1},
      {"list selection set by code", [](Form& f) { f.Find<ComboBox>("CMB_List").SetItemIndex(2); }, "CMB_List", 0},
      {"list text set by code", [](Form& f) { f.Find<ComboBox>("CMB_List").SetText("b"); }, "CMB_List", 0},
      {"list item chosen by the operator", [](Form& f) { Operator::Choose(f.Find<ComboBox>("CMB_List"), 1); }, "CMB_List", 1},
      {"free-text list typed into", [](Form& f) { Operator::Type(f.Find<ComboBox>("CMB_Free"), "xy"); }, "CMB_Free", 2},
      {"radio group index set by code", [](Form& f) { f.Find<RadioGroup>("RG_Mode").SetItemIndex(1); }, "RG_Mode", 1},
      {"radio group set to its index", [](Form& f) { f.Find<RadioGroup>("RG_Mode").SetItemIndex(0); }, "RG_Mode", 0},
      {"radio group item chosen", [](Form& f) { Operator::Choose(f.Find<RadioGroup>("RG_Mode"), 1); }, "RG_Mode", 1},
      {"active page set by code", [](Form& f) { f.Find<PageControl>("PC_Pages").SetActivePage(f.Find<TabSheet>("TS_Two")); },
       "PC_Pages", 0},
      {"page chosen by the operator",
       [](Form& f) { Operator::ChoosePage(f.Find<PageControl>("PC_Pages"), f.Find<TabSheet>("TS_Two")); }, "PC_Pages", 1},
      {"button clicked by the operator", [](Form& f) { Operator::Click(f.Find<Button>("BTN_OnPanel")); }, "BTN_OnPanel", 1},
      {"button on a disabled panel",
       [](Form& f) {
         f.Find<Panel>("PL_Base").SetEnabled(false);
         // The operator's click reports that it did not get through, in addition to the handler
         // not running.
         EXPECT_FALSE(Operator::Click(f.Find<Button>("BTN_OnPanel")));
       },
       "BTN_OnPanel", 0},
      {"check box on a disabled panel",
       [](Form& f) {
         f.Find<Panel>("PL_Base").SetEnabled(false);
         Operator::Click(f.Find<CheckBox>("CB_OnPanel"));
       },
       "CB_OnPanel", 0},
      {"keys into a hidden edit",
       [](Form& f) {
         f.Find<Edit>("EDT_Text").Hide();
         EXPECT_FALSE(Operator::Type(f.Find<Edit>("EDT_Text"), "a"));
       },
       "EDT_Text", 0},
      {"code on a disabled panel", [](Form& f) {
         // A disabled panel holds back the operator only: a change by code still runs the handler,
         // hence 1 here against 0 for the click above.
         f.Find<Panel>("PL_Base").SetEnabled(false);
         f.Find<CheckBox>("CB_OnPanel").SetChecked(true);
       },
       "CB_OnPanel", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The acts leave controls checked, disabled or hidden, so each case needs its own form and
    // counters that start empty.
    Rebuild();
    c.act(*form);
    EXPECT_EQ(runs[c.control], c.expectedRuns);
  }
}

TEST_F(EventSemanticsTest, AListOpenedFromCodeRunsNothingAndClosesWithTheChoice) {
  ComboBox& list = form->Find<ComboBox>("CMB_List");
  list.SetDroppedDown(true);
  EXPECT_TRUE(list.DroppedDown());
  // Opening the list is no change of its selection, so the count is still 0 until the operator
  // chooses.
  EXPECT_EQ(runs["CMB_List"], 0);
  ASSERT_TRUE(Operator::Choose(list, 2));
  EXPECT_FALSE(list.DroppedDown());
  EXPECT_EQ(runs["CMB_List"], 1);
  // A list that is not on screen does not open.
  form->Hide();
  // The list was closed by the choice above, so DroppedDown tells whether this call opened it.
  list.SetDroppedDown(true);
  EXPECT_FALSE(list.DroppedDown());
}

TEST_F(EventSemanticsTest, ADisabledContainerKeepsItsControlsOwnFlags) {
  auto& panel = form->Find<Panel>("PL_Base");
  auto& button = form->Find<Button>("BTN_OnPanel");
  panel.SetEnabled(false);
  // Enabled gives the button's own flag, which the panel leaves alone; CanTakeInput also takes the
  // panel into account. Enabling the panel again therefore restores the button without touching
  // it.
  EXPECT_TRUE(button.Enabled());
  EXPECT_FALSE(button.CanTakeInput());
  panel.SetEnabled(true);
  EXPECT_TRUE(button.CanTakeInput());
  EXPECT_TRUE(Operator::Click(button));
  EXPECT_EQ(runs["BTN_OnPanel"], 1);
}

// A mouse button goes to the control under the mouse alone, also when its widget would let the
// press through (a label): the panel it stands on sees only presses on itself.
TEST_F(EventSemanticsTest, AMouseButtonReachesOnlyTheControlUnderTheMouse) {
  std::vector<std::string> pressed;
  // The same recorder hangs on the label's press and release but only on the panel's press. The
  // click on the label thus gives two entries and the click on the panel one; a press passed on
  // from the label would add another PL_Base.
  auto record = [&pressed](Component& sender, MouseButton, ShiftState, int, int) { pressed.push_back(sender.Name()); };
  form->Find<Panel>("PL_Base").OnMouseDown = record;
  form->Find<Label>("LB_OnPanel").OnMouseDown = record;
  form->Find<Label>("LB_OnPanel").OnMouseUp = record;
  EXPECT_TRUE(Operator::Click(form->Find<Label>("LB_OnPanel"), MouseButton::Right));
  EXPECT_TRUE(Operator::Click(form->Find<Panel>("PL_Base")));
  EXPECT_EQ(pressed, (std::vector<std::string>{"LB_OnPanel", "LB_OnPanel", "PL_Base"}));
}

TEST_F(EventSemanticsTest, HandlersReEnterOneAnother) {
  // The parameter page's pair: clearing "ISP" clears "RDT", checking "RDT" checks "ISP".
  auto& isp = form->Find<CheckBox>("CB_A");
  auto& rdt = form->Find<CheckBox>("CB_OnPanel");
  auto& edit = form->Find<Edit>("EDT_Text");
  std::vector<std::string> trace;
  // Each handler writes its trace entry before it changes another control, so the trace shows the
  // nesting: the caller's entry comes before those of the handlers it sets off.
  isp.OnClick = [&](Component&) {
    trace.push_back(isp.Checked() ? "isp on" : "isp off");
    if (!isp.Checked()) rdt.SetChecked(false);
  };
  rdt.OnClick = [&](Component&) {
    trace.push_back(rdt.Checked() ? "rdt on" : "rdt off");
    // The two boxes set each other in opposite directions only, on for this one and off for the
    // other, and setting a box to the state it has runs nothing. That ends the mutual calls.
    if (rdt.Checked()) isp.SetChecked(true);
    edit.SetText(rdt.Checked() ? "RDT" : "");
  };
  edit.OnChange = [&](Component&) { trace.push_back("edit " + edit.Text()); };

  // Checking rdt writes "rdt on", checks isp within the handler ("isp on") and only then sets the
  // text ("edit RDT"). Clearing isp writes "isp off", clears rdt ("rdt off"), and rdt's handler
  // empties the text, which leaves "edit " with nothing after it.
  Operator::Click(rdt);
  Operator::Click(isp);
  EXPECT_EQ(trace, (std::vector<std::string>{"rdt on", "isp on", "edit RDT", "isp off", "rdt off", "edit "}));
}

TEST_F(EventSemanticsTest, AnErrorEscapingAnOperatorsHandlerIsShownAndTheStationGoesOn) {
  auto& button = form->Find<Button>("BTN_OnPanel");
  int finished = 0;
  button.OnClick = [&](Component&) {
    // The conversion throws, so the increment after it must not be reached; finished staying 0
    // proves that the handler was left here.
    platform::StrToInt("12x");
    ++finished;
  };
  // The answer has to be ready before the click, because the message box is modal and in test mode
  // one without an answer fails the test.
  ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  // The click counts as delivered although its handler threw: the error ends in the message box
  // and does not reach the caller.
  EXPECT_TRUE(Operator::Click(button));
  EXPECT_EQ(finished, 0);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].text, "'12x' is not a valid integer value");

  // A second click with a handler that succeeds shows that the button still works after the error.
  button.OnClick = [&](Component&) { ++finished; };
  EXPECT_TRUE(Operator::Click(button));
  EXPECT_EQ(finished, 1);
}

// The counterpart of the operator's click: SetChecked runs the handler inside the caller's own
// call, so the exception passes through it to the caller. No answer is prepared, since no message
// box may appear.
TEST_F(EventSemanticsTest, AHandlerThatCodeRunsPassesItsErrorToThatCode) {
  auto& box = form->Find<CheckBox>("CB_A");
  box.OnClick = [](Component&) { platform::StrToInt("x"); };
  EXPECT_THROW(box.SetChecked(true), platform::ConvertError);
}

}  // namespace
}  // namespace toolkit_test
