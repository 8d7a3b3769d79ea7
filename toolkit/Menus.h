#pragma once
// The main menu above a form's client area, pop-up menus, and their items. A menu item's
// parent is the main menu, a pop-up menu or another item (whose sub-menu it then stands in);
// an item captioned "-" is a separator.

#include <string>

#include "toolkit/Component.h"

class QAction;
class QMenu;

namespace toolkit {

class MainMenu : public Component {
 public:
  MainMenu(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "MainMenu"; }
};

class PopupMenu : public Component {
 public:
  PopupMenu(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "PopupMenu"; }

  // Shows the menu at a point of the screen; it does not wait for a choice.
  void Popup(int x, int y);
  QMenu& Menu() const { return *menu_; }

  NotifyEvent OnPopup;

 private:
  QMenu* menu_;
};

class MenuItem : public Component {
 public:
  MenuItem(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "MenuItem"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  void SetChecked(bool checked);
  // True when it and the items above it are enabled and visible.
  bool CanBeChosen() const;

  // Runs OnClick, as choosing the item does.
  void Click();
  NotifyEvent OnClick;

  QAction& Action() const { return *action_; }

  void Load(PropertyReader& properties) override;

 private:
  QMenu& SubMenu();

  QAction* action_;
  QMenu* subMenu_ = nullptr;
  MenuItem* parentItem_ = nullptr;
  std::string caption_;
};

}  // namespace toolkit
