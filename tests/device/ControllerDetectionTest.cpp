// Detection of each controller personality by each controller class: the served controller on
// every transport, the earlier model, another maker's drive, a SATA disk, and detection by PCI
// id; what a detection binds, reads and leaves open.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/QV5813RN.h"
#include "tests/device/ControllerTestBench.h"

namespace {

using sim::Layer;

// The first three values pick the class whose Detect is run. ByControllerId has no class of its
// own: it falls to the default branch of the switch, builds a QV5810 and calls
// DetectByControllerId instead.
enum class Method { QV5813RN, QV5810, QV5810RN, ByControllerId };

struct Case {
  const char* what;
  Method method;
  uint32_t disk;
  bool detected;
  const char* serial;  // the identity after the detection; "-": the texts of before
  // True expects the tested device to stay bound even after a refusal, as in the QV5810 rows for
  // disks 0 and 8; false expects a null pointer.
  bool keepsDevice;    // the device pointer after the detection
};

// GoogleTest finds this by argument lookup and prints the row's text in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ControllerDetectionTest : public device_test::ControllerBenchTest, public ::testing::WithParamInterface<Case> {};

// Each row first gives the controller the identity of disk 0 and then detects the row's disk with
// the same object. This shows whether a detection replaces, clears or leaves the texts of the
// drive before.
TEST_P(ControllerDetectionTest, RecognisesOrRefusesThePersonality) {
  const Case& c = GetParam();
  // The fixture holds its devices through unique_ptr, so this reference stays valid when the
  // second Classified call grows the vector.
  StorageDevice& device = Classified(c.disk);
  std::unique_ptr<QV5810> controller;
  switch (c.method) {
    case Method::QV5813RN: controller = std::make_unique<QV5813RN>(); break;
    case Method::QV5810RN: controller = std::make_unique<QV5810RN>(); break;
    default: controller = std::make_unique<QV5810>(); break;
  }
  // Texts from before: the served drive's, read through the same object.
  StorageDevice& before = Classified(0);
  // The result is not asserted, because a plain QV5810 refuses disk 0. It still keeps the device,
  // which is what lets the ReadIdentify below succeed for that class too.
  controller->Detect(&before);
  std::vector<uint8_t> identify(4096);
  ASSERT_TRUE(controller->ReadIdentify(identify.data(), 0, true));
  // Called through the base reference, Detect still follows the class built above: disk 0 is taken
  // by QV5813RN and refused by QV5810.
  NVMeSsdHba& slot0 = *controller;
  bool detected = c.method == Method::ByControllerId ? controller->DetectByControllerId(&device) : slot0.Detect(&device);
  EXPECT_EQ(detected, c.detected);
  EXPECT_EQ(controller->IsDetected(), c.detected);
  EXPECT_EQ(controller->BoundDevice(), c.keepsDevice ? &device : nullptr);
  EXPECT_FALSE(device.IsOpen());
  char serial[33] = {};
  controller->GetSerialNumber(serial, 32);
  // A "-" row expects the serial read from disk 0 to survive. An empty serial expects it to be
  // gone: on disk 5, QV5813RN detects the drive and clears the texts, while QV5810 leaves them.
  std::string expected = std::string(c.serial) == "-" ? "MINI000000000000000A" : c.serial;
  std::string text(serial);
  // For a text that is empty or all blanks, find_last_not_of returns npos; adding 1 wraps to 0 and
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  EXPECT_EQ(text, expected);
  if (c.detected) {
    char name[50];
    controller->GetDriveName(name);
    EXPECT_EQ(std::string(name), "PHYSICALDRIVE" + std::to_string(c.disk));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Personalities, ControllerDetectionTest,
    ::testing::Values(
        Case{"QV5813RN takes the served drive on the miniport", Method::QV5813RN, 0, true, "MINI000000000000000A", true},
        Case{"QV5813RN takes the served drive on the system driver", Method::QV5813RN, 1, true, "INBOX0001", true},
        Case{"QV5813RN takes the served drive behind the bridge", Method::QV5813RN, 2, true, "BRIDGE0002", true},
        Case{"QV5813RN refuses the earlier model", Method::QV5813RN, 3, false, "-", false},
        Case{"QV5813RN refuses another maker's drive on the miniport", Method::QV5813RN, 4, false, "-", false},
        Case{"QV5813RN takes a bridged drive whose vendor read fails, without identity", Method::QV5813RN, 5, true,
             "", true},
        Case{"QV5813RN refuses another maker's drive on the system driver", Method::QV5813RN, 6, false, "-", false},
        Case{"QV5813RN refuses a SATA disk", Method::QV5813RN, 8, false, "-", false},
        Case{"QV5810 takes the earlier model and reads no identity", Method::QV5810, 3, true, "-", true},
        Case{"QV5810 refuses the served drive but keeps the device", Method::QV5810, 0, false, "-", true},
        Case{"QV5810 takes a bridged drive whose vendor read fails", Method::QV5810, 5, true, "-", true},
        Case{"QV5810 refuses a SATA disk before opening it", Method::QV5810, 8, false, "-", true},
        Case{"QV5810RN takes the earlier model", Method::QV5810RN, 7, true, "-", true},
        Case{"QV5810RN tries a SATA disk too and refuses it", Method::QV5810RN, 8, false, "-", true},
        Case{"by PCI id: the earlier controller's id", Method::ByControllerId, 7, true, "-", true},
        Case{"by PCI id: the served controller's id is not in the table", Method::ByControllerId, 0, false, "-", true},
        Case{"by PCI id: behind the bridge without asking", Method::ByControllerId, 2, true, "-", true},
        Case{"by PCI id: the system driver answers no PCI id", Method::ByControllerId, 1, false, "-", true}));

class ControllerBindingTest : public device_test::ControllerBenchTest {};

TEST_F(ControllerBindingTest, DetectionReadsFlashIdIdentityAndControllerIdAndClosesWhatWasOpen) {
  StorageDevice& device = Classified(0);
  ASSERT_TRUE(device.OpenScsiPortByAddress());
  // Drops the entries of the classification and of the open above, so that the log holds the
  // detection alone.
  Log().Clear();
  QV5813RN controller;
  ASSERT_TRUE(controller.Detect(&device));
  EXPECT_FALSE(device.IsOpen());  // closed although it was open before
  std::vector<uint32_t> codes;
  for (const sim::LogEntry& entry : Log().Entries()) {
    if (entry.layer == Layer::Nvme || entry.layer == Layer::MiniportControl) codes.push_back(entry.code);
  }
  // The vector comparison fixes order and number as well as the codes: an extra, missing or
  // swapped command fails here.
  EXPECT_EQ(codes, (std::vector<uint32_t>{0xC2, 0x06, 0x06, platform::QVX_CTRL_CONTROLLER_ID}));
  EXPECT_EQ(Log().Entries(Layer::Open).size(), 0u);  // all on the handle that was open

  // The earlier model's detection leaves a device open that it did not open itself.
  ASSERT_TRUE(device.OpenScsiPortByAddress());
  QV5810 earlier;
  EXPECT_FALSE(earlier.Detect(&device));
  EXPECT_TRUE(device.IsOpen());
  device.Close();

  // A device that cannot be opened is not detected.
  sim::FaultRule refuse;
  refuse.layer = Layer::Open;
  refuse.times = 0;
  Bench().Faults().Add(refuse);
  EXPECT_FALSE(controller.Detect(&device));
  // The controller was still bound from the first detection, so a failed one must also drop the
  // earlier device.
  EXPECT_EQ(controller.BoundDevice(), nullptr);
  Bench().Faults().Clear();

  ASSERT_TRUE(controller.Detect(&device));
  controller.Detach();
  EXPECT_FALSE(controller.IsDetected());
  EXPECT_EQ(controller.BoundDevice(), nullptr);
  EXPECT_EQ(controller.GetDeviceFlags(), 0u);
  // Preset to a text that is not empty, so the check below passes only if GetDeviceName writes an
  // empty name when no device is bound.
  char name[50] = "x";
  controller.GetDeviceName(name);
  EXPECT_EQ(std::string(name), "");
}

TEST_F(ControllerBindingTest, DetectionByPciIdFailsWhenTheControlCodeFails) {
  StorageDevice& device = Classified(7);
  sim::FaultRule rule;
  rule.layer = Layer::MiniportControl;
  rule.code = platform::QVX_CTRL_PCI_ID;
  // With its default count the rule hits one request: the first detection fails and the second, on
  // the same object and device, succeeds.
  Bench().Faults().Add(rule);
  QV5810 controller;
  EXPECT_FALSE(controller.DetectByControllerId(&device));
  EXPECT_TRUE(controller.DetectByControllerId(&device));
}

}  // namespace
