#pragma once
// Test windows of the toolkit tests: a form whose layout the test writes into its own
// layout folder.

#include <memory>
#include <string>
#include <string_view>

#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Form.h"
#include "toolkit/Layout.h"

namespace toolkit_test {

class ProbeForm : public toolkit::Form {
 public:
  explicit ProbeForm(std::string_view layoutName) : Form(layoutName) {}
  using Form::BuiltInCode;
  ProbeForm(std::string name, BuiltInCode built) : Form(std::move(name), built) {}
};

class LayoutTest : public test_support::ToolkitTest {
 protected:
  LayoutTest() { toolkit::SetLayoutFolder(InFolder("ui/")); }

  void WriteLayout(const std::string& name, const std::string& json) const { WriteFile("ui/" + name + ".json", json); }

  // A shown form of the layout: {"name": <name>, "components": [<components>]}.
  std::unique_ptr<ProbeForm> ShowForm(const std::string& name, const std::string& components) const {
    WriteLayout(name, R"({"name": ")" + name + R"(", "clientWidth": 400, "clientHeight": 300, "components": [)" +
                          components + "]}");
    auto form = std::make_unique<ProbeForm>(name);
    form->Show();
    return form;
  }
};

}  // namespace toolkit_test
