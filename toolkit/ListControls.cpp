/*
 * Wraps Qt's combo box, tree widget and group box as form controls. Each constructor creates a
 * hosted widget and attaches it, and the widgets' signals go through RunFromLoop to methods that
 * set the selection first and run the handler after it, so a handler reads the new state.
 * Selection changes made from code run under a signal blocker, so they do not come back as the
 * operator's. The combo box and the radio group load their items before the index, since an index
 * can only select an item that is already there.
 */
#include "toolkit/ListControls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <stdexcept>

#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

// Draws a cell and, while its list view shows grid lines, a line below and right of it, in a
// pixel row and column of their own that the cell's text leaves free.
class GridLineDelegate final : public QStyledItemDelegate {
 public:
  // Keeps a reference to the list view's own flag, not a copy, so a later change shows at the next
  // paint. The flag must outlive the delegate.
  GridLineDelegate(const bool& gridLines, QObject* parent) : QStyledItemDelegate(parent), gridLines_(gridLines) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The extra pixel each way makes up for the one paint takes from the cell, so a text that just
    // fitted still fits with grid lines on.
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return gridLines_ ? size + QSize(1, 1) : size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!gridLines_) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell(option);
    // The cell gives up its last pixel row and column. One 100 wide from x = 0 is painted in 0 to
    // 98, and its right line stands at x = 99.
    cell.rect.adjust(0, 0, -1, -1);
    QStyledItemDelegate::paint(painter, cell, index);
    // The pen is put back afterwards because the view goes on to draw other cells with the same
    // painter.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }

 private:
  const bool& gridLines_;
};

}  // namespace

ComboBox::ComboBox(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  combo_ = new Hosted<QComboBox>(*this, ParentWidget(form, parent));
  combo_->setInsertPolicy(QComboBox::NoInsert);
  Attach(combo_);
  // activated comes only from the operator's choice, unlike currentIndexChanged, and it also comes
  // when the item already selected is chosen again.
  QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
    RunFromLoop(*this, [this, index] { ChosenByOperator(index); });
  });
  // A new QComboBox is not editable, so this call installs the hosted edit although style_ already
  // says DropDown.
  SetStyle(ComboStyle::DropDown);
}

void ComboBox::SetStyle(ComboStyle style) {
  style_ = style;
  const bool editable = style == ComboStyle::DropDown;
  // Returns when the widget already has the wanted form. Going on would replace the line edit and
  // lose the text typed in it.
  if (editable == combo_->isEditable() && (combo_->lineEdit() != nullptr) == editable) return;
  QSignalBlocker blocker(combo_);
  combo_->setEditable(editable);
  if (!editable) return;
  // The edit of a drop-down passes its keys and mouse through this control's events.
  auto* edit = new Hosted<QLineEdit>(*this);
  // The combo box takes ownership of the edit and deletes the plain one that setEditable created,
  // so the edit must not be deleted here.
  combo_->setLineEdit(edit);
  // textEdited reports the operator's typing only. SetText and AddItem change the edit through
  // setEditText, which does not raise it, so they run no OnChange.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
    RunFromLoop(*this, [this] {
      if (OnChange) OnChange(*this);
    });
  });
}

int ComboBox::ItemCount() const { return combo_->count(); }

std::string ComboBox::Item(int index) const {
  if (index < 0 || index >= ItemCount()) throw std::out_of_range(Name() + ": no item " + std::to_string(index));
  return FromQt(combo_->itemText(index));
}

// Saves the index and the typed text, adds the item and puts both back, because Qt may select the
// first item added to an empty box. With nothing selected, the index stays -1.
void ComboBox::AddItem(std::string_view text) {
  QSignalBlocker blocker(combo_);
  const QString typed = combo_->currentText();
  const int index = combo_->currentIndex();
  combo_->addItem(ToQt(text));
  // The first item does not become selected by being added.
  combo_->setCurrentIndex(index);
  if (style_ == ComboStyle::DropDown) combo_->setEditText(typed);
}

void ComboBox::SetItems(const std::vector<std::string>& items) {
  ClearItems();
  for (const std::string& item : items) AddItem(item);
}

void ComboBox::ClearItems() {
  QSignalBlocker blocker(combo_);
  combo_->clear();
}

// Gives the first match when several items have the same text, and -1 when there is none.
int ComboBox::IndexOf(std::string_view text) const { return combo_->findText(ToQt(text), Qt::MatchExactly); }

int ComboBox::ItemIndex() const { return combo_->currentIndex(); }

void ComboBox::SetItemIndex(int index) {
  QSignalBlocker blocker(combo_);
  combo_->setCurrentIndex(index >= 0 && index < ItemCount() ? index : -1);
}

std::string ComboBox::Text() const {
  if (style_ == ComboStyle::DropDown) return FromQt(combo_->currentText());
  return ItemIndex() >= 0 ? FromQt(combo_->itemText(ItemIndex())) : std::string();
}

// The index is set before the text because setCurrentIndex overwrites the edit. In a drop-down, a
// text that matches no item leaves the index at -1 and still shows.
void ComboBox::SetText(std::string_view text) {
  QSignalBlocker blocker(combo_);
  if (style_ == ComboStyle::DropDown) {
    const int index = IndexOf(text);
    combo_->setCurrentIndex(index);
    combo_->setEditText(ToQt(text));
  } else {
    combo_->setCurrentIndex(IndexOf(text));
  }
}

bool ComboBox::DroppedDown() const { return combo_->view()->isVisible(); }

void ComboBox::SetDroppedDown(bool dropped) {
  if (!dropped) {
    combo_->hidePopup();
  } else if (combo_->isVisible()) {
    combo_->showPopup();
  }
}

// Closes the list before the handler runs. OnChange runs even if the index is the one already
// selected.
void ComboBox::ChosenByOperator(int index) {
  SetDroppedDown(false);
  SetItemIndex(index);
  if (OnChange) OnChange(*this);
}

void ComboBox::Load(PropertyReader& properties) {
  Control::Load(properties);
  // Choice gives the position of the name, which is cast straight to ComboStyle, so the names must
  // stay in the order of the enum.
  if (auto style = properties.Choice("style", {"dropDown", "dropDownList"})) SetStyle(static_cast<ComboStyle>(*style));
  if (auto items = properties.Texts("items")) SetItems(*items);
  // Needs the items loaded above, as an index outside the list selects nothing. The text comes
  // last, so it wins when the layout gives both.
  if (auto index = properties.Int("itemIndex")) SetItemIndex(*index);
  if (auto text = properties.Text("text")) SetText(*text);
}

ListView::ListView(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  list_ = new Hosted<QTreeWidget>(*this, ParentWidget(form, parent));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setItemsExpandable(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setAllColumnsShowFocus(true);
  // A QTreeWidget starts with one column. Removing it lets the first AddColumn fill column 0.
  list_->setColumnCount(0);
  list_->header()->setStretchLastSection(false);
  list_->setItemDelegate(new GridLineDelegate(gridLines_, list_));
  Attach(list_);
  QObject::connect(list_, &QTreeWidget::itemClicked, list_, [this](QTreeWidgetItem* item) {
    // The item is turned into its row number at once, so no item pointer is carried into the
    // handler call.
    const int row = list_->indexOfTopLevelItem(item);
    RunFromLoop(*this, [this, row] { ClickedByOperator(row); });
  });
  QObject::connect(list_, &QTreeWidget::itemDoubleClicked, list_, [this](QTreeWidgetItem* item) {
    const int row = list_->indexOfTopLevelItem(item);
    RunFromLoop(*this, [this, row] { DoubleClickedByOperator(row); });
  });
}

void ListView::AddColumn(std::string_view caption, int width) {
  const int column = list_->columnCount();
  list_->setColumnCount(column + 1);
  list_->headerItem()->setText(column, ToQt(caption));
  list_->setColumnWidth(column, width);
}

int ListView::ColumnCount() const { return list_->columnCount(); }

std::string ListView::ColumnCaption(int column) const { return FromQt(list_->headerItem()->text(column)); }

int ListView::ColumnWidth(int column) const { return list_->columnWidth(column); }

// Constructing the item with the list as parent appends it. subItemCounts_ gets one entry for each
// row in the same order, so the two must grow and be cleared together.
int ListView::AddItem(std::string_view caption, const std::vector<std::string>& subItems) {
  auto* item = new QTreeWidgetItem(list_);
  item->setText(0, ToQt(caption));
  for (size_t i = 0; i < subItems.size(); ++i) item->setText(static_cast<int>(i + 1), ToQt(subItems[i]));
  subItemCounts_.push_back(static_cast<int>(subItems.size()));
  return ItemCount() - 1;
}

int ListView::ItemCount() const { return list_->topLevelItemCount(); }

namespace {

// Finds a row or raises out_of_range with the control's name. Methods that index subItemCounts_
// call it first, which keeps that index in range.
QTreeWidgetItem& RowOf(QTreeWidget& list, const std::string& name, int row) {
  QTreeWidgetItem* item = row >= 0 ? list.topLevelItem(row) : nullptr;
  if (item == nullptr) throw std::out_of_range(name + ": no row " + std::to_string(row));
  return *item;
}

}  // namespace

std::string ListView::ItemCaption(int row) const { return FromQt(RowOf(*list_, Name(), row).text(0)); }

int ListView::SubItemCount(int row) const {
  RowOf(*list_, Name(), row);
  return subItemCounts_[static_cast<size_t>(row)];
}

std::string ListView::SubItem(int row, int index) const {
  if (index < 0 || index >= SubItemCount(row)) {
    throw std::out_of_range(Name() + ": row " + std::to_string(row) + " has no sub-item " + std::to_string(index));
  }
  return FromQt(RowOf(*list_, Name(), row).text(index + 1));
}

// Can add sub-items as well as change them. With a count of 1, setting index 3 raises the count to
// 4, and sub-items 1 and 2 then read as empty.
void ListView::SetSubItem(int row, int index, std::string_view text) {
  QTreeWidgetItem& item = RowOf(*list_, Name(), row);
  if (index < 0) throw std::out_of_range(Name() + ": no sub-item " + std::to_string(index));
  item.setText(index + 1, ToQt(text));
  int& count = subItemCounts_[static_cast<size_t>(row)];
  if (index >= count) count = index + 1;
}

void ListView::ClearItems() {
  list_->clear();
  subItemCounts_.clear();
}

// Asks for the selection and not the current item, since a row can stay current after its
// selection is cleared.
int ListView::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

// The old selection is cleared before the range check, so a row outside the list leaves none
// selected.
void ListView::SetSelectedIndex(int row) {
  QSignalBlocker blocker(list_);
  list_->clearSelection();
  if (row < 0 || row >= ItemCount()) return;
  list_->setCurrentItem(list_->topLevelItem(row));
  list_->topLevelItem(row)->setSelected(true);
}

void ListView::SetGridLines(bool gridLines) {
  gridLines_ = gridLines;
  list_->viewport()->update();
}

void ListView::ClickedByOperator(int row) {
  SetSelectedIndex(row);
  if (OnClick) OnClick(*this);
}

void ListView::DoubleClickedByOperator(int row) {
  SetSelectedIndex(row);
  if (OnDblClick) OnDblClick(*this);
}

void ListView::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto gridLines = properties.Bool("gridLines")) SetGridLines(*gridLines);
  properties.ForEachObject("columns", [this](PropertyReader& column) {
    // Columns are appended in the order of the array. One without a caption gets an empty heading,
    // one without a width gets 50.
    AddColumn(column.Text("caption").value_or(""), column.Int("width").value_or(50));
  });
}

RadioGroup::RadioGroup(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  box_ = new Hosted<QGroupBox>(*this, ParentWidget(form, parent));
  Attach(box_);
}

void RadioGroup::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  box_->setTitle(ToQt(caption_));
}

std::string RadioGroup::Item(int index) const {
  if (index < 0 || index >= ItemCount()) throw std::out_of_range(Name() + ": no item " + std::to_string(index));
  return items_[static_cast<size_t>(index)];
}

// Replaces the buttons but keeps the selected index if it still fits: index 1 survives a change
// from 5 items to 3, index 3 becomes -1. OnClick does not run.
void RadioGroup::SetItems(const std::vector<std::string>& items) {
  for (QRadioButton* button : buttons_) delete button;
  buttons_.clear();
  items_ = items;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(ToQt(items_[i]), box_);
    const int index = static_cast<int>(i);
    QObject::connect(button, &QRadioButton::toggled, button, [this, index](bool checked) {
      // The button that loses its check raises toggled too, and only the newly checked one counts
      // as a choice.
      if (checked) RunFromLoop(*this, [this, index] { ChosenByOperator(index); });
    });
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    buttons_.push_back(button);
  }
  if (itemIndex_ >= ItemCount()) itemIndex_ = -1;
  ShowIndex();
  ArrangeButtons();
}

void RadioGroup::SetColumns(int columns) {
  // ArrangeButtons divides by the column count, so it must be at least 1.
  columns_ = std::max(columns, 1);
  ArrangeButtons();
}

// Fills the columns from top to bottom. Five items in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so
// item 4 stands in column 4 / 3 = 1, row 4 % 3 = 1. Without items the row count would be 0, hence
// the early return.
void RadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const int count = ItemCount();
  const int rows = (count + columns_ - 1) / columns_;
  const int top = box_->fontMetrics().height() + 2;
  const int rowHeight = std::max((Height() - top - 4) / rows, 1);
  const int columnWidth = std::max((Width() - 16) / columns_, 1);
  for (int i = 0; i < count; ++i) {
    buttons_[static_cast<size_t>(i)]->setGeometry(8 + (i / rows) * columnWidth, top + (i % rows) * rowHeight, columnWidth,
                                                  rowHeight);
  }
}

// The buttons are placed from Width() and Height(), so the base class takes the new bounds first.
void RadioGroup::SetBounds(int left, int top, int width, int height) {
  Control::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void RadioGroup::ShowIndex() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    QSignalBlocker blocker(buttons_[i]);
    // An exclusive button refuses to be unchecked while it is the checked one, so exclusivity is
    // lifted for the change. Without this, index -1 could not clear the group.
    buttons_[i]->setAutoExclusive(false);
    buttons_[i]->setChecked(static_cast<int>(i) == itemIndex_);
    buttons_[i]->setAutoExclusive(true);
  }
}

void RadioGroup::SetItemIndex(int index) {
  // With 3 items, 7 becomes 2 and -5 becomes -1. With none, both limits are -1.
  index = std::clamp(index, -1, ItemCount() - 1);
  if (index == itemIndex_) return;
  itemIndex_ = index;
  ShowIndex();
  if (OnClick) OnClick(*this);
}

// Qt has already moved the check mark when this comes from a click. ShowIndex matters for a call
// from code, which has moved nothing yet.
void RadioGroup::ChosenByOperator(int index) {
  if (index == itemIndex_) return;
  itemIndex_ = index;
  ShowIndex();
  if (OnClick) OnClick(*this);
}

void RadioGroup::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto columns = properties.Int("columns")) SetColumns(*columns);
  if (auto items = properties.Texts("items")) SetItems(*items);
  if (auto index = properties.Int("itemIndex")) SetItemIndex(*index);
}

}  // namespace toolkit
