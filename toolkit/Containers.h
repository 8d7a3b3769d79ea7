#pragma once
// Controls that hold other controls: panels, group boxes, page controls with their tab
// sheets, and the status bar. A disabled container takes no input for anything on it, while
// the controls on it keep their own Enabled flags.

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Component.h"

class QFrame;
class QGroupBox;
class QTabWidget;

namespace toolkit {

enum class Bevel { None, Raised, Lowered };

class Panel : public Control {
 public:
  Panel(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "Panel"; }

  // The caption is drawn in the middle of the panel.
  void SetCaption(std::string caption);
  void SetBevelOuter(Bevel bevel);

  void Load(PropertyReader& properties) override;

 protected:
  void PaintContent(QPainter& painter) override;
  bool HoldsControls() const override { return true; }

 private:
  QFrame* frame_;
  std::string caption_;
  Bevel bevel_ = Bevel::Raised;
};

class GroupBox : public Control {
 public:
  GroupBox(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "GroupBox"; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  void Load(PropertyReader& properties) override;

 protected:
  bool HoldsControls() const override { return true; }

 private:
  QGroupBox* box_;
  std::string caption_;
};

class TabSheet;

// Pages with tabs. Setting the active page from code runs no handler; the operator's choice
// of a tab runs OnChange.
class PageControl : public Control {
 public:
  PageControl(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "PageControl"; }

  int PageCount() const;
  // Pages in their tab order.
  TabSheet& Page(int index) const;
  TabSheet* ActivePage() const;
  void SetActivePage(TabSheet& page);

  NotifyEvent OnChange;

  void ChosenByOperator(TabSheet& page);

 protected:
  bool PlacesChildren() const override { return false; }
  bool ClicksOnMouseRelease() const override { return false; }
  bool HoldsControls() const override { return true; }

 private:
  friend class TabSheet;
  QTabWidget* tabs_;
};

// A page of a page control (its parent).
class TabSheet : public Control {
 public:
  TabSheet(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "TabSheet"; }

  PageControl& Pages() const { return pages_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // A page whose tab is hidden can still be the active page.
  bool TabVisible() const;
  void SetTabVisible(bool visible);
  // The position in the tab order.
  int PageIndex() const;
  void SetPageIndex(int index);

  void Load(PropertyReader& properties) override;

 protected:
  bool HoldsControls() const override { return true; }

 private:
  PageControl& pages_;
  std::string caption_;
};

// The bar at the bottom of a window: one text, or panels of texts side by side.
class StatusBar : public Control {
 public:
  StatusBar(Form& form, std::string name, Component* parent);
  const char* Kind() const override { return "StatusBar"; }

  void SetSimpleText(std::string text);
  void AddPanel(std::string text, int width);

  void Load(PropertyReader& properties) override;

 protected:
  void PaintContent(QPainter& painter) override;

 private:
  struct StatusPanel {
    std::string text;
    int width;
  };
  QFrame* frame_;
  std::string simpleText_;
  std::vector<StatusPanel> panels_;
};

}  // namespace toolkit
