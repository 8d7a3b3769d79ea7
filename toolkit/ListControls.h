#pragma once
// Lists. Setting a combo box's selection or text from code runs no handler; the operator's
// choice of an item runs OnChange. A radio group set from code runs OnClick when its index
// changes, as the operator's click does.

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Component.h"

class QComboBox;
class QGroupBox;
class QRadioButton;
class QTreeWidget;

namespace toolkit {

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public Control {
 public:
  ComboBox(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "ComboBox"; }

  // A drop-down list takes only its items; a drop-down also takes free text.
  ComboStyle Style() const { return style_; }
  void SetStyle(ComboStyle style);

  int ItemCount() const;
  std::string Item(int index) const;
  void AddItem(std::string_view text);
  void SetItems(const std::vector<std::string>& items);
  void ClearItems();
  int IndexOf(std::string_view text) const;

  // -1 for no selection; an index outside the list selects nothing.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The selected item's text, or the typed text of a drop-down.
  std::string Text() const;
  // A drop-down shows the text; a drop-down list selects the item of that text, or none.
  void SetText(std::string_view text);

  // The list of items opened below the box, as the operator's click on its arrow opens it,
  // so that the operator picks one; it opens only while the box is on screen, and choosing an
  // item closes it.
  bool DroppedDown() const;
  void SetDroppedDown(bool dropped);

  NotifyEvent OnChange;

  // The operator's choice of an item (also what a mouse choice does).
  void ChosenByOperator(int index);

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QComboBox* combo_;
  ComboStyle style_ = ComboStyle::DropDown;
};

// A list in report style: rows of a caption and sub-items, one column each.
class ListView : public Control {
 public:
  ListView(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "ListView"; }

  void AddColumn(std::string_view caption, int width);
  int ColumnCount() const;
  std::string ColumnCaption(int column) const;
  int ColumnWidth(int column) const;

  // Rows: the caption is column 0, sub-item i stands in column i + 1.
  int AddItem(std::string_view caption, const std::vector<std::string>& subItems = {});
  int ItemCount() const;
  std::string ItemCaption(int row) const;
  int SubItemCount(int row) const;
  std::string SubItem(int row, int index) const;
  void SetSubItem(int row, int index, std::string_view text);
  void ClearItems();

  // The selected row, -1 for none.
  int SelectedIndex() const;
  void SetSelectedIndex(int row);

  // Lines between the rows and columns.
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool gridLines);

  // OnClick and OnDblClick come from clicks on rows.
  void ClickedByOperator(int row);
  void DoubleClickedByOperator(int row);

  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }

 private:
  QTreeWidget* list_;
  std::vector<int> subItemCounts_;
  bool gridLines_ = false;
};

// A group box of radio buttons made from a list of items.
class RadioGroup : public Control {
 public:
  RadioGroup(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "RadioGroup"; }

  void SetCaption(std::string caption);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  std::string Item(int index) const;
  void SetItems(const std::vector<std::string>& items);
  void SetColumns(int columns);

  // -1 for none; below -1 counts as -1, past the end as the last item. Runs OnClick when the
  // index changes.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  void ChosenByOperator(int index);

  void SetBounds(int left, int top, int width, int height) override;
  void Load(PropertyReader& properties) override;

 protected:
  bool ClicksOnMouseRelease() const override { return false; }
  bool HoldsControls() const override { return true; }

 private:
  void ArrangeButtons();
  void ShowIndex();

  QGroupBox* box_;
  std::string caption_;
  std::vector<std::string> items_;
  std::vector<QRadioButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

}  // namespace toolkit
