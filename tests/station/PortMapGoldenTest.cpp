// Golden port maps: a bench in (plain slots, each fixture type, USB bridges by location and by
// the fixed USB port file), the station's scan and mapping run on it, and the masks and the
// twelve port-map entries out, compared with the expected listing in tests/station/portmaps/.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "tests/station/StationBench.h"
#include "tests/support/Golden.h"

namespace {

using platform::Format;
using namespace test_support;

std::string ControllerText(const QV5813RN* controller) {
  if (controller == nullptr) return "none";
  const int index = static_cast<int>(controller - ControllerObjects);
  char serial[21] = {};
  const_cast<QV5813RN*>(controller)->GetSerialNumber(serial, 20);
  std::string text = serial;
  text.erase(text.find_last_not_of(' ') + 1);
  return Format("object %d serial \"%s\"%s", index, text.c_str(), controller->IsDetected() ? "" : " (not detected)");
}

std::string Listing(const std::string& name, int bound) {
  std::string out = Format("port map of %s: %d bound, USB bridge mode %u\n", name.c_str(), bound, UsbBridgeMode);
  out += Format("selected %03X current %03X scanned %03X\n", SelectedPortMask, CurrentPortMask, ScannedPortMask);
  for (int port = 0; port < kUiPortCount; ++port) {
    const PortMapEntry& entry = PortMap[port];
    out += Format("  %2d slot %3u switch port %3u disk %3u location \"%s\" run mode %u device id %08X %s\n", port,
                  entry.Slot, entry.SwitchPort, entry.DiskNumber, entry.LocationText, entry.RunMode, entry.DeviceId,
                  ControllerText(entry.Controller).c_str());
  }
  return out;
}

// Two of the drives of the USB hub bench (locations 030403 and 050404) and one value that
// matches no drive; the gap at PORTINDEX1 stays empty.
constexpr char kFixFileOfHubBench[] = "[INITIAL]\r\nPORTINDEX0=050404\r\nPORTINDEX1=\r\nPORTINDEX2=ABCDEF\r\n"
                                      "PORTINDEX5=030403\r\n";

struct MapCase {
  const char* name;
  std::string bench;
  bool attachFixture;
  std::optional<std::string> fixFile;
};

void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

class PortMapGoldenTest : public station_test::StationBenchTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(PortMapGoldenTest, MapsTheScannedDrivesOntoThePorts) {
  const MapCase& c = GetParam();
  UseStation(c.bench, c.attachFixture);
  if (c.fixFile) WriteFile("FixUsbPort.set", *c.fixFile);
  const int bound = ScanAndMapPorts(false);
  EXPECT_TRUE(MatchesGolden(Listing(c.name, bound), std::string("station/portmaps/") + c.name + ".txt"));
}

std::string SampleBench() { return ReadSourceFile("../programfolder/files/Bench.ini"); }
std::string HubBench() { return ReadSourceFile("device/scans/usbhubs.ini"); }

INSTANTIATE_TEST_SUITE_P(
    Benches, PortMapGoldenTest,
    ::testing::Values(MapCase{"sample", SampleBench(), false, std::nullopt},
                      MapCase{"nodrive", kOtherDisks, false, std::nullopt},
                      MapCase{"fourslot", kFourSlotFixture, true, std::nullopt},
                      MapCase{"eightslot", kEightSlotFixture, true, std::nullopt},
                      MapCase{"twelveport", kTwelvePortFixture, true, std::nullopt},
                      MapCase{"fixturenotready", kFourSlotFixture, false, std::nullopt},
                      MapCase{"usbhubs", HubBench(), false, std::nullopt},
                      MapCase{"usbonehub", station_test::UsbTesterHubDrives({3, 1, 4}), false, std::nullopt},
                      MapCase{"usbfixfile", HubBench(), false, kFixFileOfHubBench},
                      MapCase{"usbemptyfixfile", HubBench(), false, ""}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

}  // namespace
