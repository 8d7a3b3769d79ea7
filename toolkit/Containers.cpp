/*
 * Builds the container controls on Qt widgets: a constructor creates its Hosted widget and hands
 * it to Attach, and setters push their values into the widget or ask it to repaint. Panels and the
 * status bar draw their own text in PaintContent, while Qt draws the titles of group boxes and
 * tabs. A tab sheet works through the QTabWidget of its page control, which alone holds the page
 * order, so positions are looked up there each time. Page switches that must stay silent are
 * bracketed by a CodeChange, which the currentChanged handler checks before it runs OnChange.
 */
#include "toolkit/Containers.h"

#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <stdexcept>

#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

// A null parent fails here too, since dynamic_cast of null gives null.
PageControl& PagesOf(Component* parent) {
  auto* pages = dynamic_cast<PageControl*>(parent);
  if (pages == nullptr) throw std::invalid_argument("a tab sheet must stand on a page control");
  return *pages;
}

// Page changes made by code run no OnChange.
class CodeChange {
 public:
  // Counts instead of setting a flag, so guards can nest; the destructor lowers the count even
  // when an exception leaves the scope.
  explicit CodeChange(int& depth) : depth_(depth) { ++depth_; }
  ~CodeChange() { --depth_; }
  CodeChange(const CodeChange&) = delete;
  CodeChange& operator=(const CodeChange&) = delete;

 private:
  int& depth_;
};

// Shared by all page controls: while any guard lives, none of them runs OnChange.
int codeChangeDepth = 0;

}  // namespace

Panel::Panel(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  frame_ = new Hosted<QFrame>(*this, ParentWidget(form, parent));
  Attach(frame_);
  // The field already says Raised, but a new QFrame has no frame until its style is set.
  SetBevelOuter(Bevel::Raised);
}

void Panel::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // The frame knows nothing of the caption; the repaint brings PaintContent, which draws it.
  frame_->update();
}

void Panel::SetBevelOuter(Bevel bevel) {
  bevel_ = bevel;
  switch (bevel) {
    case Bevel::None:
      frame_->setFrameStyle(QFrame::NoFrame);
      break;
    case Bevel::Raised:
      frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case Bevel::Lowered:
      frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
}

void Panel::PaintContent(QPainter& painter) {
  if (caption_.empty()) return;
  painter.setPen(frame_->palette().color(QPalette::WindowText));
  painter.drawText(frame_->contentsRect(), Qt::AlignCenter, ToQt(DisplayText(caption_)));
}

void Panel::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  // The cast needs the words in the order of the Bevel enumerators: "lowered" is third, as Lowered
  // is.
  if (auto bevel = properties.Choice("bevelOuter", {"none", "raised", "lowered"})) SetBevelOuter(static_cast<Bevel>(*bevel));
}

GroupBox::GroupBox(Form& form, std::string name, Component* parent) : Control(form, std::move(name), Container(form, parent)) {
  box_ = new Hosted<QGroupBox>(*this, ParentWidget(form, parent));
  Attach(box_);
}

void GroupBox::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  box_->setTitle(ToQt(caption_));
}

void GroupBox::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
}

PageControl::PageControl(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  tabs_ = new Hosted<QTabWidget>(*this, ParentWidget(form, parent));
  Attach(tabs_);
  QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this] {
    if (codeChangeDepth > 0) return;
    RunFromLoop(*this, [this] {
      if (OnChange) OnChange(*this);
    });
  });
}

int PageControl::PageCount() const { return tabs_->count(); }

// The QTabWidget knows only widgets, so the control is found by comparing its widget. An index out
// of range gives a null widget, matches no child and ends in std::out_of_range.
TabSheet& PageControl::Page(int index) const {
  QWidget* widget = tabs_->widget(index);
  for (Control* child : Controls()) {
    if (&child->Widget() == widget && widget != nullptr) return static_cast<TabSheet&>(*child);
  }
  throw std::out_of_range(Name() + ": no page " + std::to_string(index));
}

TabSheet* PageControl::ActivePage() const {
  const int index = tabs_->currentIndex();
  // The current index is -1 while there are no pages.
  return index < 0 ? nullptr : &Page(index);
}

void PageControl::SetActivePage(TabSheet& page) {
  CodeChange change(codeChangeDepth);
  tabs_->setCurrentWidget(&page.Widget());
}

// Takes no CodeChange, unlike SetActivePage, so a real change of page runs OnChange as a click on
// the tab does.
void PageControl::ChosenByOperator(TabSheet& page) { tabs_->setCurrentWidget(&page.Widget()); }

TabSheet::TabSheet(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), &PagesOf(parent)), pages_(PagesOf(parent)) {
  auto* page = new Hosted<QWidget>(*this);
  {
    // The first page added becomes the current one, which emits currentChanged; the guard keeps
    // that from OnChange. addTab also makes the page a child of the tab widget, so it is created
    // without a parent.
    CodeChange change(codeChangeDepth);
    pages_.tabs_->addTab(page, QString());
  }
  // Not shown here, because the tab widget shows and hides its pages itself.
  Attach(page, false);
}

void TabSheet::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  pages_.tabs_->setTabText(PageIndex(), ToQt(caption_));
}

bool TabSheet::TabVisible() const { return pages_.tabs_->isTabVisible(PageIndex()); }

void TabSheet::SetTabVisible(bool visible) {
  // Hiding the current tab can make Qt switch to another page, which counts as a change by code.
  CodeChange change(codeChangeDepth);
  pages_.tabs_->setTabVisible(PageIndex(), visible);
}

int TabSheet::PageIndex() const { return pages_.tabs_->indexOf(&Widget()); }

void TabSheet::SetPageIndex(int index) {
  CodeChange change(codeChangeDepth);
  // An index outside the tabs goes to the nearest end: with three pages, 7 becomes 2 and -1
  // becomes 0.
  const int last = pages_.PageCount() - 1;
  pages_.tabs_->tabBar()->moveTab(PageIndex(), std::clamp(index, 0, last));
}

void TabSheet::Load(PropertyReader& properties) {
  // Goes past Control::Load and takes only the appearance, since the tab widget decides where its
  // page lies.
  Component::Load(properties);
  LoadAppearance(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto visible = properties.Bool("tabVisible")) SetTabVisible(*visible);
}

StatusBar::StatusBar(Form& form, std::string name, Component* parent)
    : Control(form, std::move(name), Container(form, parent)) {
  frame_ = new Hosted<QFrame>(*this, ParentWidget(form, parent));
  frame_->setFrameStyle(QFrame::NoFrame);
  Attach(frame_);
  SetBounds(0, 0, Parent()->ClientWidth(), 19);
  SetAlign(AlignMode::Bottom);
}

void StatusBar::SetSimpleText(std::string text) {
  simpleText_ = std::move(text);
  frame_->update();
}

void StatusBar::AddPanel(std::string text, int width) {
  panels_.push_back({std::move(text), width});
  frame_->update();
}

void StatusBar::PaintContent(QPainter& painter) {
  const QRect area = frame_->rect();
  painter.setPen(frame_->palette().color(QPalette::Mid));
  painter.drawLine(area.topLeft(), area.topRight());
  painter.setPen(frame_->palette().color(QPalette::WindowText));
  // One panel is enough to replace the simple text, which then stays stored but undrawn.
  if (panels_.empty()) {
    painter.drawText(area.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQt(simpleText_));
    return;
  }
  int left = 0;
  for (const StatusPanel& panel : panels_) {
    const QRect box(left, area.top(), panel.width, area.height());
    painter.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQt(panel.text));
    // Moves on before the separator is drawn, so the line falls on the panel's last pixel column:
    // widths 100 and 50 put lines at x 99 and 149.
    left += panel.width;
    painter.drawLine(left - 1, area.top() + 2, left - 1, area.bottom() - 2);
  }
}

void StatusBar::Load(PropertyReader& properties) {
  Control::Load(properties);
  if (auto text = properties.Text("simpleText")) SetSimpleText(*text);
  properties.ForEachObject("panels", [this](PropertyReader& panel) {
    // A panel entry without a text is blank, and one without a width gets 50 pixels.
    AddPanel(panel.Text("text").value_or(""), panel.Int("width").value_or(50));
  });
}

}  // namespace toolkit
