/*
 * Checks that GetPortSerialFromLabel takes a zero-based port number, finds that port's label among
 * the twelve on a small form and returns the text after SN:.
 */
#include "devinfo/PortSerialLabel.h"

#include <gtest/gtest.h>

#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/TextControls.h"

namespace {

class PortLabels : public toolkit::Form {
 public:
  PortLabels() : Form("PortLabels", BuiltInCode{}) {
    for (int n = 1; n <= 12; ++n) Add<toolkit::Label>("LB_Device" + std::to_string(n));
  }
};

using PortSerialLabelTest = test_support::ToolkitTest;

TEST_F(PortSerialLabelTest, EachPortReadsItsOwnLabel) {
  PortLabels window;
  window.Find<toolkit::Label>("LB_Device1").SetCaption("[Port0] SN:FIRST");
  // The serial here has 23 characters and only the first 20 come back.
  window.Find<toolkit::Label>("LB_Device12").SetCaption("[Port11] SN:LAST0123456789012345678");
  window.Find<toolkit::Label>("LB_Device5").SetCaption("[Port4]");
  EXPECT_EQ(GetPortSerialFromLabel(window, 0), "FIRST");
  EXPECT_EQ(GetPortSerialFromLabel(window, 11), "LAST0123456789012345");
  EXPECT_EQ(GetPortSerialFromLabel(window, 4), "");
  // Port 12 would need LB_Device13, which the form does not have.
  EXPECT_THROW(GetPortSerialFromLabel(window, 12), toolkit::ComponentNotFound);
}

}  // namespace
