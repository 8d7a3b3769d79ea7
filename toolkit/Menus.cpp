/*
 * Builds menus from Qt actions: each menu item owns one action and adds it to the menu bar, a
 * pop-up menu or the sub-menu of its parent item. Parents must therefore be constructed before
 * their items. Choosing an action goes through RunFromLoop to Click, which runs the item's
 * handler.
 */
#include "toolkit/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>

#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"
#include "toolkit/QtText.h"

namespace toolkit {

MainMenu::MainMenu(Form& form, std::string name, Component* parent) : Component(form, std::move(name)) {
  if (parent != nullptr) throw std::invalid_argument("a main menu belongs to the form itself");
  form.MenuBar();
}

PopupMenu::PopupMenu(Form& form, std::string name, Component* parent) : Component(form, std::move(name)) {
  if (parent != nullptr) throw std::invalid_argument("a pop-up menu belongs to the form itself");
  menu_ = new QMenu(&form.Widget());
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
    RunFromLoop(*this, [this] {
      if (OnPopup) OnPopup(*this);
    });
  });
}

void PopupMenu::Popup(int x, int y) { menu_->popup(QPoint(x, y)); }

// The type of the parent decides where the action goes, and a null parent matches no case and
// raises invalid_argument. parentItem_ is set only below another item, so it stays null at the top
// level, which is where CanBeChosen stops.
MenuItem::MenuItem(Form& form, std::string name, Component* parent) : Component(form, std::move(name)) {
  action_ = new QAction(&form.Widget());
  if (dynamic_cast<MainMenu*>(parent) != nullptr) {
    form.MenuBar().addAction(action_);
  } else if (auto* popup = dynamic_cast<PopupMenu*>(parent)) {
    popup->Menu().addAction(action_);
  } else if (auto* item = dynamic_cast<MenuItem*>(parent)) {
    parentItem_ = item;
    item->SubMenu().addAction(action_);
  } else {
    throw std::invalid_argument("a menu item stands in a main menu, a pop-up menu or another item");
  }
  QObject::connect(action_, &QAction::triggered, action_, [this] { RunFromLoop(*this, [this] { Click(); }); });
}

// Creates the sub-menu when the first child item asks for it, so an item without children stays a
// plain action. The title is copied here because the caption may have been set earlier; SetCaption
// updates it from then on.
QMenu& MenuItem::SubMenu() {
  if (subMenu_ == nullptr) {
    subMenu_ = new QMenu(&OwnerForm().Widget());
    subMenu_->setTitle(action_->text());
    action_->setMenu(subMenu_);
  }
  return *subMenu_;
}

void MenuItem::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // Set on each change, so a caption other than "-" turns a separator back into an ordinary item.
  action_->setSeparator(caption_ == "-");
  action_->setText(ToQt(caption_));
  if (subMenu_ != nullptr) subMenu_->setTitle(action_->text());
}

bool MenuItem::Enabled() const { return action_->isEnabled(); }
void MenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool MenuItem::Visible() const { return action_->isVisible(); }
void MenuItem::SetVisible(bool visible) { action_->setVisible(visible); }
void MenuItem::SetChecked(bool checked) {
  // An item becomes checkable when it is first checked and stays so. Unchecking one that was never
  // checked leaves it a plain item.
  action_->setCheckable(checked || action_->isCheckable());
  action_->setChecked(checked);
}

// Walks up through parentItem_, so an enabled item in a disabled sub-menu gives false. A separator
// gives false as well.
bool MenuItem::CanBeChosen() const {
  for (const MenuItem* item = this; item != nullptr; item = item->parentItem_) {
    if (!item->Enabled() || !item->Visible() || item->action_->isSeparator()) return false;
  }
  return true;
}

// Does not ask CanBeChosen, so a call from code runs the handler of a disabled item too.
void MenuItem::Click() {
  if (OnClick) OnClick(*this);
}

void MenuItem::Load(PropertyReader& properties) {
  Component::Load(properties);
  if (auto caption = properties.Text("caption")) SetCaption(*caption);
  if (auto enabled = properties.Bool("enabled")) SetEnabled(*enabled);
  if (auto visible = properties.Bool("visible")) SetVisible(*visible);
  if (auto checked = properties.Bool("checked")) SetChecked(*checked);
}

}  // namespace toolkit
