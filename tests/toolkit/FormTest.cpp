// Forms: components by name, layout files, creation order, window events, keys and placement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/ToolkitTestForms.h"
#include "toolkit/Application.h"
#include "toolkit/Buttons.h"
#include "toolkit/Color.h"
#include "toolkit/Containers.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/Operator.h"
#include "toolkit/TextControls.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

// Component entries without enclosing brackets, because ShowForm puts them inside the components
// array of the layout it writes. Names count from 1 and tags from 0, so LB_Device3 carries tag 2.
constexpr const char* kPorts = R"(
  {"kind": "Label", "name": "LB_Device1", "caption": "[Port0]", "tag": 0},
  {"kind": "Label", "name": "LB_Device2", "caption": "[Port1]", "tag": 1},
  {"kind": "Label", "name": "LB_Device3", "caption": "[Port2]", "tag": 2}
)";

using FormTest = LayoutTest;

TEST_F(FormTest, FindsComponentsByNameAndByNumberedName) {
  auto form = ShowForm("Ports", kPorts);
  for (int n = 1; n <= 3; ++n) {
    // The number is formatted into the name before the lookup: n = 2 asks for LB_Device2, whose
    // tag must be 1.
    auto& label = form->Find<Label>("LB_Device%d", n);
    EXPECT_EQ(label.Name(), "LB_Device" + std::to_string(n));
    EXPECT_EQ(label.Tag(), n - 1);
  }
  // The lookup ignores case. Comparing addresses shows that both calls lead to the same component,
  // not to an equal one.
  EXPECT_EQ(form->FindComponent("lb_device2"), &form->Find<Label>("LB_Device2"));
  // FindComponent answers an unknown name with null, so a caller can ask whether a component
  // exists. Find throws in that case.
  EXPECT_EQ(form->FindComponent("LB_Device4"), nullptr);
}

TEST_F(FormTest, AMissingNameOrAnotherKindIsAnError) {
  auto form = ShowForm("Ports", kPorts);
  // A row pairs a failing lookup with the exact text of its error. The first name does not exist;
  // the second exists but is a Label where a Button is asked for.
  struct Miss {
    std::function<void()> find;
    const char* message;
  } misses[] = {
      {[&] { form->Find<Label>("LB_Device%d", 4); }, "Ports has no component 'LB_Device4'"},
      {[&] { form->Find<Button>("LB_Device1"); }, "'LB_Device1' of Ports is a Label"},
  };
  for (const Miss& miss : misses) {
    try {
      miss.find();
      // ADD_FAILURE records the failure and carries on, so a lookup that wrongly succeeds does not
      // hide the result of the next row.
      ADD_FAILURE() << "no error for " << miss.message;
    } catch (const ComponentNotFound& error) {
      EXPECT_STREQ(error.what(), miss.message);
    }
  }
}

// Every row breaks one layout rule, and building a form from it must throw LayoutError. The row
// with 'L' and 'l' shows that names which differ in case alone count as duplicates.
TEST_F(FormTest, LayoutFaultsAreErrors) {
  struct Fault {
    const char* layout;
    const char* message;
  } faults[] = {
      {R"({"name": "Bad", "components": [{"kind": "Label", "name": "L", "colour": "red"}]})", "unknown property 'colour'"},
      {R"({"name": "Bad", "components": [{"kind": "Slider", "name": "S"}]})", "unknown kind 'Slider'"},
      {R"({"name": "Bad", "components": [{"kind": "Label", "name": "L", "parent": "P"}]})", "'P' is not defined before it"},
      {R"({"name": "Bad", "components": [{"kind": "Label", "name": "L"}, {"kind": "Edit", "name": "l"}]})",
       "the name 'l' is taken"},
      {R"({"name": "Bad", "components": [{"kind": "Label", "name": "L", "left": "10"}]})", "a whole number expected"},
      {R"({"name": "Bad", "components": [{"kind": "TabSheet", "name": "T"}]})", "must stand on a page control"},
      {R"({"name": "Other"})", "the layout must be named 'Bad'"},
      {R"({"name": "Bad", )", "parse error"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.layout);
    // The same file is overwritten on each pass, so the form name stays Bad and the content alone
    // decides the error.
    WriteLayout("Bad", fault.layout);
    try {
      // The layout is read while the form is constructed, so the error has to come from this line.
      ProbeForm form("Bad");
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& error) {
      // Part of the message is enough here. The full text is printed when the expected words are
      // not in it.
      EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
    }
  }
  // No layout of this name is written in this test, and an absent file must give the same error
  // type as a faulty one.
  EXPECT_THROW(ProbeForm("Missing"), LayoutError);
}

// Forms that note, in their constructor body, what their form variable holds.
struct FirstForm;
struct SecondForm;
// Both variables are declared ahead of the classes so that the constructor bodies can compare them
// with this.
FirstForm* FM_First = nullptr;
SecondForm* FM_Second = nullptr;
// Collects the notes in the order in which constructors and handlers run. It outlives a single
// test, so a test that compares it has to clear it first.
std::vector<std::string> creation;

struct FirstForm : ProbeForm {
  FirstForm() : ProbeForm("First", BuiltInCode{}) {
    creation.push_back(FM_First == this ? "First set" : "First unset");
    // Assigned in the constructor body, which is early enough: Application::Adopt calls OnCreate
    // on a form that is already constructed.
    OnCreate = [](Component&) { creation.push_back("First created"); };
  }
};

struct SecondForm : ProbeForm {
  SecondForm() : ProbeForm("Second", BuiltInCode{}) {
    // The note says "set" if this form's own variable is filled and the earlier form is still
    // there. No OnCreate is assigned, so this form leaves a single entry.
    creation.push_back(FM_Second == this && FM_First != nullptr ? "Second set" : "Second unset");
  }
};

TEST_F(FormTest, FormsAreCreatedInOrderIntoTheirVariablesBeforeTheirConstructorBodies) {
  creation.clear();
  Application& application = Application::Instance();
  application.CreateForm(FM_First);
  application.CreateForm(FM_Second);
  // OnCreate of the first form runs before the second form is constructed, which is why its entry
  // stands in the middle.
  EXPECT_EQ(creation, (std::vector<std::string>{"First set", "First created", "Second set"}));
  // The first form that the application takes over becomes the main form, and creating a second
  // one does not change that.
  EXPECT_EQ(application.MainForm(), FM_First);
  // Destroying the forms also has to reset the variables they were created into, otherwise these
  // would keep dangling pointers for later tests.
  application.DestroyForms();
  EXPECT_EQ(FM_First, nullptr);
  EXPECT_EQ(FM_Second, nullptr);
}

TEST_F(FormTest, ShowPaintAndCloseEvents) {
  auto form = ShowForm("Events", "");
  // ShowForm returns a form that is already visible. Hiding it makes the later Show a real change,
  // which is what fires OnShow.
  form->Hide();
  std::vector<std::string> events;
  bool allowClose = false;
  int paints = 0;
  form->OnShow = [&](Component&) { events.push_back("show"); };
  form->OnPaint = [&](Component&) { ++paints; };
  form->OnCloseQuery = [&](Component&, bool& canClose) {
    events.push_back("query");
    canClose = allowClose;
  };
  form->OnClose = [&](Component&, CloseAction& action) {
    events.push_back("close");
    // The action arrives as Hide and the handler leaves it so, which is why the form is still
    // there to be asked for its visibility afterwards.
    EXPECT_EQ(action, CloseAction::Hide);
  };
  form->Show();
  // Paint events from showing the form are delivered here, before the count is taken, so they
  // cannot be mixed up with the one from Repaint.
  Application::Instance().ProcessMessages();
  const int shownPaints = paints;
  form->Repaint();
  // Repaint draws at once, without a turn of the message loop, and exactly one time.
  EXPECT_EQ(paints, shownPaints + 1);
  // The call returns true although the form refuses to close and stays visible, so its result must
  // not be read as "the window is closed".
  EXPECT_TRUE(Operator::CloseWindow(*form));
  EXPECT_TRUE(form->Visible());
  allowClose = true;
  form->Close();
  EXPECT_FALSE(form->Visible());
  // Two queries stand for the refused and the allowed attempt. OnClose follows the allowed one
  // alone.
  EXPECT_EQ(events, (std::vector<std::string>{"show", "query", "query", "close"}));
}

TEST_F(FormTest, ClosingTheMainFormEndsTheApplication) {
  Application& application = Application::Instance();
  // No other form exists at this point, so FM_First becomes the main form.
  application.CreateForm(FM_First);
  FM_First->Show();
  FM_First->Close();
  // Closing the main form sets the terminated flag even though no message loop is running here.
  EXPECT_TRUE(application.Terminated());
  application.DestroyForms();
  // The flag has to fall with the forms. RunLoop returns at once while it is set, so a leftover
  // flag would stop the loops of later tests.
  EXPECT_FALSE(application.Terminated());
}

TEST_F(FormTest, KeysPassTheFormsPreviewAndTheControlsFilter) {
  auto form = ShowForm("Keys", R"(
    {"kind": "Edit", "name": "EDT_Hex", "left": 10, "top": 10, "width": 100, "height": 22, "maxLength": 4},
    {"kind": "Edit", "name": "EDT_Password", "left": 10, "top": 40, "width": 100, "height": 22, "passwordChar": "*"})");
  // With the preview on, the form's OnKeyDown sees keys that are meant for the control on it.
  form->SetKeyPreview(true);
  auto& hex = form->Find<Edit>("EDT_Hex");
  std::vector<std::string> keys;
  form->OnKeyDown = [&](Component&, uint16_t& key, ShiftState shift) {
    // The shift state must be exactly Ctrl and Shift, so the plain typing below adds nothing to
    // the list.
    if (shift == (kCtrl | kShift)) keys.push_back(std::string("ctrl+shift+") + static_cast<char>(key));
  };
  // Hexadecimal digits pass, turned into upper case; other keys are swallowed.
  hex.OnKeyPress = [](Component&, char& key) {
    // Changing the key by reference changes what the edit receives: 'b' becomes 'B', and 0
    // swallows the key. Backspace is let through because it is no hexadecimal digit but is needed
    // to delete.
    if (key >= 'a' && key <= 'f') key = static_cast<char>(key - 'a' + 'A');
    else if (!std::isxdigit(static_cast<unsigned char>(key)) && key != '\b') key = 0;
  };
  struct Typing {
    const char* typed;
    const char* text;
  } typings[] = {{"a1g", "A1"}, {"bcdef", "A1BC"}, {"\b\b9", "A19"}};
  // The rows build on each other. "a1g" gives A1 since g is swallowed; "bcdef" adds B and C until
  // the limit of 4; two backspaces take these away again and 9 makes A19.
  for (const Typing& typing : typings) {
    Operator::Type(hex, typing.typed);
    EXPECT_EQ(hex.Text(), typing.text) << typing.typed;
  }
  // The length limit holds for typing, not for code.
  hex.SetText("123456");
  // Six characters remain in spite of a maxLength of 4.
  EXPECT_EQ(hex.Text(), "123456");
  // The key code of a letter key equals its upper-case character, which lets the handler turn it
  // back into "D".
  Operator::PressKey(hex, 'D', kCtrl | kShift);
  EXPECT_EQ(keys, std::vector<std::string>{"ctrl+shift+D"});
  auto& password = form->Find<Edit>("EDT_Password");
  Operator::Type(password, "secret");
  // The password character changes what is displayed, while Text still returns what was typed.
  EXPECT_EQ(password.Text(), "secret");
  EXPECT_EQ(password.PasswordChar(), '*');
}

TEST_F(FormTest, AKeysReleaseFollowsItsPressOnceForTheFormsPreviewAndOnceForTheControl) {
  auto form = ShowForm("KeyUp", R"(
    {"kind": "Panel", "name": "PL_Base", "left": 0, "top": 0, "width": 200, "height": 60},
    {"kind": "Edit", "name": "EDT_Code", "parent": "PL_Base", "left": 10, "top": 10, "width": 100, "height": 22})");
  // Needed for the "form:" entries: the second half of the test shows that the form hears nothing
  // of the release without it.
  form->SetKeyPreview(true);
  auto& edit = form->Find<Edit>("EDT_Code");
  std::vector<std::string> released;
  form->OnKeyUp = [&](Component&, uint16_t& key, ShiftState) { released.push_back("form:" + std::to_string(key)); };
  edit.OnKeyUp = [&](Component&, uint16_t& key, ShiftState) {
    // The text is noted at the moment of the release. "edit:55:7" therefore proves that the press
    // of key 55, the digit 7, had already changed the edit.
    released.push_back("edit:" + std::to_string(key) + ":" + edit.Text());
  };
  Operator::Type(edit, "7\r");
  // For each key the form comes first and the control second, once each, although the edit sits on
  // a panel between them. Enter, code 13, leaves the text as it was.
  EXPECT_EQ(released, (std::vector<std::string>{"form:55", "edit:55:7", "form:13", "edit:13:7"}));
  released.clear();
  // Without the preview the control's release does not travel up to the form.
  form->SetKeyPreview(false);
  // With no handler on the edit, an entry in the list could come from the form alone.
  edit.OnKeyUp = nullptr;
  Operator::PressKey(edit, 13);
  EXPECT_TRUE(released.empty());
}

TEST_F(FormTest, EnterPressesTheFocusedOrElseTheDefaultButtonAndEscapeTheCancelButton) {
  auto form = ShowForm("Dialog", R"(
    {"kind": "Edit", "name": "EDT_Name", "left": 10, "top": 10, "width": 100, "height": 22},
    {"kind": "Button", "name": "BTN_OK", "left": 10, "top": 40, "width": 80, "height": 25, "default": true},
    {"kind": "Button", "name": "BTN_Cancel", "left": 100, "top": 40, "width": 80, "height": 25, "cancel": true})");
  std::vector<std::string> pressed;
  for (const char* name : {"BTN_OK", "BTN_Cancel"}) {
    // Both buttons share one handler body, and the sender's name tells which of them was pressed.
    form->Find<Button>(name).OnClick = [&](Component& sender) { pressed.push_back(sender.Name()); };
  }
  // The edit cannot be pressed itself, so Enter (13) goes to the button marked default and Escape
  // (27) to the one marked cancel.
  Operator::PressKey(form->Find<Edit>("EDT_Name"), 13);
  Operator::PressKey(form->Find<Edit>("EDT_Name"), 27);
  // A button that has the focus takes Enter itself.
  form->Find<Button>("BTN_Cancel").SetFocus();
  // The key is given to the form rather than to a control. The focused BTN_Cancel receives it
  // although BTN_OK is the default button.
  Operator::PressKey(*form, 13);
  EXPECT_EQ(pressed, (std::vector<std::string>{"BTN_OK", "BTN_Cancel", "BTN_Cancel"}));
}

TEST_F(FormTest, AlignedAndAnchoredControlsFollowTheirParent) {
  auto form = ShowForm("Placement", R"(
    {"kind": "Panel", "name": "PL_Top", "align": "top", "height": 50},
    {"kind": "StatusBar", "name": "SB_Status"},
    {"kind": "Panel", "name": "PL_Left", "align": "left", "width": 80},
    {"kind": "Panel", "name": "PL_Body", "align": "client"},
    {"kind": "Label", "name": "LB_Right", "parent": "PL_Top", "left": 300, "top": 5, "width": 90, "height": 20,
     "anchors": ["top", "right"]},
    {"kind": "Edit", "name": "EDT_Wide", "parent": "PL_Top", "left": 10, "top": 25, "width": 380, "height": 20,
     "anchors": ["left", "top", "right"]})");
  struct Expect {
    const char* name;
    int left, top, width, height;
  };
  // Compares a whole rectangle at once, so a failure prints all four numbers together with the
  // control's name.
  auto check = [&](std::initializer_list<Expect> expected) {
    for (const Expect& e : expected) {
      auto& control = form->Find<Control>(e.name);
      EXPECT_EQ((std::vector<int>{control.Left(), control.Top(), control.Width(), control.Height()}),
                (std::vector<int>{e.left, e.top, e.width, e.height}))
          << e.name;
    }
  };
  // The client area is 400 by 300. The status bar takes 19 at the bottom, so its top is 281;
  // PL_Left fills 50 to 281, which is 231 high; PL_Body gets the remaining 400 - 80 = 320 in
  // width.
  check({{"PL_Top", 0, 0, 400, 50},
         {"SB_Status", 0, 281, 400, 19},
         {"PL_Left", 0, 50, 80, 231},
         {"PL_Body", 80, 50, 320, 231},
         {"LB_Right", 300, 5, 90, 20},
         {"EDT_Wide", 10, 25, 380, 20}});
  // The parent grows by 100 in both directions, which makes each shift in the second table easy to
  // trace.
  form->SetClientWidth(500);
  form->SetClientHeight(400);
  // LB_Right is anchored to the right edge alone and moves from 300 to 400 at the same width.
  // EDT_Wide holds both edges and grows from 380 to 480. The body height becomes 400 - 19 - 50 =
  // 331.
  check({{"PL_Top", 0, 0, 500, 50},
         {"SB_Status", 0, 381, 500, 19},
         {"PL_Left", 0, 50, 80, 331},
         {"PL_Body", 80, 50, 420, 331},
         {"LB_Right", 400, 5, 90, 20},
         {"EDT_Wide", 10, 25, 480, 20}});
}

TEST_F(FormTest, ListsAndPagesKeepTheirItems) {
  auto form = ShowForm("Lists", R"(
    {"kind": "ListView", "name": "ListView_LightSwitch", "left": 0, "top": 0, "width": 400, "height": 150,
     "gridLines": true, "columns": [{"caption": "Table Name", "width": 105}, {"caption": "Item Name", "width": 365}]},
    {"kind": "PageControl", "name": "PC_Main", "left": 0, "top": 150, "width": 400, "height": 150},
    {"kind": "TabSheet", "name": "TS_MultiDevice", "parent": "PC_Main", "caption": "Main"},
    {"kind": "TabSheet", "name": "TS_Parameter", "parent": "PC_Main", "caption": "Parameter"},
    {"kind": "TabSheet", "name": "TS_OrvelKMB", "parent": "PC_Main", "caption": "Operator"})");
  auto& list = form->Find<ListView>("ListView_LightSwitch");
  // Columns are counted from 0, in the order in which the layout lists them.
  EXPECT_EQ(list.ColumnWidth(0), 105);
  EXPECT_EQ(list.ColumnCaption(1), "Item Name");
  EXPECT_TRUE(list.GridLines());
  list.AddItem("Group", {});
  list.AddItem("", {"Vendor", "0h"});
  // Item 0 was added without sub-items, so writing to position 0 creates the first one.
  list.SetSubItem(0, 0, "Name");
  EXPECT_EQ(list.SubItem(1, 1), "0h");
  EXPECT_EQ(list.SubItemCount(0), 1);
  // Reading past the last sub-item throws, whereas writing past it extends the list, as the next
  // step does.
  EXPECT_THROW(list.SubItem(0, 1), std::out_of_range);
  // Sub-items beyond the columns are kept, unseen.
  list.SetSubItem(1, 5, "hidden");
  // Item 1 had sub-items 0 and 1 before. Writing to index 5 must not add columns, so the column
  // count stays 2.
  EXPECT_EQ(list.SubItem(1, 5), "hidden");
  EXPECT_EQ(list.ColumnCount(), 2);
  // The grid lines are drawn between the rows.
  const QImage withLines = list.Widget().grab().toImage();
  list.SetGridLines(false);
  EXPECT_NE(list.Widget().grab().toImage(), withLines);
  int doubleClicked = -1;
  // Reading the selection inside the handler shows that the row is already selected when the
  // double click is reported. The start value of -1 would survive if the handler did not run.
  list.OnDblClick = [&](Component&) { doubleClicked = list.SelectedIndex(); };
  EXPECT_TRUE(Operator::DoubleClickRow(list, 1));
  EXPECT_EQ(doubleClicked, 1);

  // The operator page becomes the first page, the main page's tab is hidden.
  auto& pages = form->Find<PageControl>("PC_Main");
  auto& kmb = form->Find<TabSheet>("TS_OrvelKMB");
  pages.SetActivePage(kmb);
  form->Find<TabSheet>("TS_MultiDevice").SetTabVisible(false);
  // Moving a page to the front shifts the others back: TS_MultiDevice goes from index 0 to 1.
  // Hidden tabs keep their place in this count.
  kmb.SetPageIndex(0);
  EXPECT_EQ(&pages.Page(0), &kmb);
  // The active page is tied to the page itself and not to its index, so it survives the move.
  EXPECT_EQ(pages.ActivePage(), &kmb);
  EXPECT_EQ(form->Find<TabSheet>("TS_MultiDevice").PageIndex(), 1);
  // An operator cannot choose a page whose tab is hidden, and the helper reports this with false.
  EXPECT_FALSE(Operator::ChoosePage(pages, form->Find<TabSheet>("TS_MultiDevice")));
}


// A disabled button is drawn flat in the disabled palette, whether its own flag or its container
// disables it: the window's colour where an enabled one shows its raised face, and nothing darker
// than the disabled text colour.
TEST_F(FormTest, ADisabledButtonIsDrawnFlatInTheDisabledPalette) {
  // Enabled and disabled buttons of a pair have the same caption and size. Their drawings can
  // therefore be compared pixel by pixel, whatever their position.
  auto form = ShowForm("Buttons", R"(
    {"kind": "Panel", "name": "PL_Base", "left": 0, "top": 0, "width": 400, "height": 300, "bevelOuter": "none"},
    {"kind": "Button", "name": "BTN_On", "parent": "PL_Base", "caption": "Set", "left": 8, "top": 8, "width": 80, "height": 23},
    {"kind": "Button", "name": "BTN_Off", "parent": "PL_Base", "caption": "Set", "left": 8, "top": 40, "width": 80, "height": 23,
     "enabled": false},
    {"kind": "SpeedButton", "name": "SB_On", "parent": "PL_Base", "caption": "Read", "left": 100, "top": 8, "width": 80, "height": 23},
    {"kind": "SpeedButton", "name": "SB_Off", "parent": "PL_Base", "caption": "Read", "left": 100, "top": 40, "width": 80,
     "height": 23, "enabled": false})");
  auto& base = form->Find<Panel>("PL_Base");
  auto drawing = [](Control& control) { return control.Widget().grab().toImage(); };
  for (const auto& [on, off] : {std::pair{"BTN_On", "BTN_Off"}, std::pair{"SB_On", "SB_Off"}}) {
    SCOPED_TRACE(on);
    // Find accepts the base type Control, which lets one loop handle both Button and SpeedButton.
    Control& enabled = form->Find<Control>(on);
    Control& disabled = form->Find<Control>(off);
    const QImage enabledDrawing = drawing(enabled);
    const QImage disabledDrawing = drawing(disabled);
    // A point 4 pixels from the left edge at half height, 23 / 2 = 11, lies on the face of the
    // button, beside the centred caption.
    const QPoint face(4, disabled.Height() / 2);
    const QString window = disabled.Widget().palette().color(QPalette::Window).name();
    EXPECT_NE(enabledDrawing.pixelColor(face).name(), window);
    EXPECT_EQ(disabledDrawing.pixelColor(face).name(), window);
    const int disabledText = disabled.Widget().palette().color(QPalette::Disabled, QPalette::ButtonText).lightness();
    // Starts at the highest lightness, so the first pixel can already lower it.
    int darkest = 255;
    for (int y = 0; y < disabledDrawing.height(); ++y) {
      for (int x = 0; x < disabledDrawing.width(); ++x) darkest = std::min(darkest, disabledDrawing.pixelColor(x, y).lightness());
    }
    EXPECT_GE(darkest, disabledText);

    base.SetEnabled(false);
    // The button's own flag is still set here. Its drawing must nevertheless equal that of the
    // button disabled by itself, in every pixel.
    EXPECT_EQ(drawing(enabled), disabledDrawing) << "disabled by its container";
    // The container has to be enabled again before the next pair, whose first drawing is taken as
    // the enabled look.
    base.SetEnabled(true);
    EXPECT_EQ(drawing(enabled), enabledDrawing);
  }
}

// The text of a disabled label with colours of its own stands apart from its background, on each
// background and in each text colour that a port's run-mode label takes; it is disabled by its
// container, as the page area is during a run.
TEST_F(FormTest, ADisabledLabelWithItsOwnColoursDrawsItsTextApartFromItsBackground) {
  auto form = ShowForm("Modes", R"(
    {"kind": "Panel", "name": "PL_Base", "left": 0, "top": 0, "width": 400, "height": 300, "bevelOuter": "none"},
    {"kind": "Label", "name": "LB_Mode", "parent": "PL_Base", "left": 8, "top": 8, "width": 80, "height": 23,
     "alignment": "center", "layout": "center", "font": {"size": 14}})");
  auto& mode = form->Find<Label>("LB_Mode");
  // The label's own flag is left alone. Disabling the panel once covers all the rows below.
  form->Find<Panel>("PL_Base").SetEnabled(false);
  const struct {
    const char* caption;
    Color back, text;
  } modes[] = {
      {"ROM", colors::Gray, colors::White},  // "MPISP" too
      {"RDT", colors::Blue, colors::White},
      {"ISP", colors::Black, colors::White},
      {"No Card", colors::ButtonFace, colors::Red},
      {"Other", colors::ButtonFace, colors::WindowText},
  };
  for (const auto& [caption, back, text] : modes) {
    SCOPED_TRACE(caption);
    mode.SetCaption(caption);
    // Both colours are set on each pass, so no row depends on what the previous one left behind.
    mode.SetBackColor(back);
    mode.SetFontColor(text);
    const QImage drawing = mode.Widget().grab().toImage();
    const QColor background = back.ToQColor();
    // The caption is centred in both directions, which leaves the corner pixel to the background.
    EXPECT_EQ(drawing.pixelColor(0, 0), background);
    // 1 is the contrast ratio of two equal colours and thus the lowest possible value.
    double strongest = 1;
    for (int y = 0; y < drawing.height(); ++y) {
      // The strongest pixel counts, because smoothed edges of the letters lie between text and
      // background and would pull down an average.
      for (int x = 0; x < drawing.width(); ++x) strongest = std::max(strongest, ContrastRatio(drawing.pixelColor(x, y), background));
    }
    EXPECT_GE(strongest, kLegibleContrast);
  }
}

// Desktop text on a container's own colour, as the disabled labels on the silver PSID panel, is
// drawn halfway between the desktop's text colour and that colour.
TEST_F(FormTest, DisabledDesktopTextOnAContainersOwnColourStandsHalfwayToIt) {
  // The label sets no colour of its own, so its text starts from the desktop's colour while the
  // background comes from the panel.
  auto form = ShowForm("Silver", R"(
    {"kind": "Panel", "name": "PL_Silver", "left": 0, "top": 0, "width": 400, "height": 300, "color": "silver"},
    {"kind": "Label", "name": "LB_Psid", "parent": "PL_Silver", "caption": "PSID", "left": 8, "top": 8, "width": 80,
     "height": 23, "font": {"size": 14}, "enabled": false})");
  const QImage drawing = form->Find<Label>("LB_Psid").Widget().grab().toImage();
  // The search begins with white, the lightest colour. The darkest pixel found is taken as the
  // full text colour, free of edge smoothing.
  QColor darkest = Qt::white;
  for (int y = 0; y < drawing.height(); ++y) {
    for (int x = 0; x < drawing.width(); ++x) {
      if (drawing.pixelColor(x, y).lightness() < darkest.lightness()) darkest = drawing.pixelColor(x, y);
    }
  }
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  const QColor silver = colors::Silver.ToQColor();
  // The halfway point is computed per channel with whole-number division: a text channel of 0
  // against a background channel of 192 gives 96.
  EXPECT_EQ(darkest, QColor((text.red() + silver.red()) / 2, (text.green() + silver.green()) / 2, (text.blue() + silver.blue()) / 2));
}

}  // namespace
}  // namespace toolkit_test
