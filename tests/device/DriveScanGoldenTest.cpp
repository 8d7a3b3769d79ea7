// Golden scans: a bench description in (tests/device/scans/<case>.ini), the station's drive
// scan run on it, and the listed slots (order, flag words, names, disk numbers, SCSI
// addresses, location codes, USB records), the USB table and the bound controller objects out,
// compared with the expected listing beside it (<case>.txt).

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "device/DriveScan.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "tests/support/Golden.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using platform::Format;

// Cuts trailing blanks only; a text of nothing but blanks becomes empty.
std::string Trim(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? "" : std::string(text.substr(0, end + 1));
}

// One line for a slot's USB record. A record is shortened to "usb -" only when every field tested
// here is empty or zero, so a partly filled one still appears in full.
std::string UsbRecord(const UsbDiskInfo& info) {
  if (info.serial[0] == 0 && info.vid[0] == 0 && info.pid[0] == 0 && info.port == 0 && info.portCount == 0 &&
      info.testerHubNumber == 0 && info.hub == 0 && info.onTesterHub == 0) {
    return "usb -";
  }
  // The temporary strings live until the end of the full expression, so their c_str() pointers
  // stay valid while Format runs.
  return Format("usb serial \"%s\" %s:%s port %u of %u hub %u tester hub %u%s", std::string(platform::FieldText(info.serial)).c_str(),
                std::string(platform::FieldText(info.vid)).c_str(), std::string(platform::FieldText(info.pid)).c_str(),
                info.port, info.portCount, info.hub, info.testerHubNumber, info.onTesterHub ? " (on it)" : "");
}

// Numbers as ranges: "0-2,4,6-127".
std::string Ranges(const std::set<uint32_t>& numbers) {
  std::string text;
  // The loop has no step of its own, because the inner while moves the iterator to the start of
  // the next range. For 0, 1, 2, 4 it stops on 4 with first 0 and last 2, writes "0-2", and the
  // next round writes "4".
  for (auto it = numbers.begin(); it != numbers.end();) {
    uint32_t first = *it, last = *it;
    while (++it != numbers.end() && *it == last + 1) last = *it;
    text += (text.empty() ? "" : ",") + (first == last ? std::to_string(first) : Format("%u-%u", first, last));
  }
  return text.empty() ? "none" : text;
}

// Turns the result of a scan into text: slots, physical drives opened, USB table, then bound
// controllers. Every label and column width is part of the expected files, so a change of format
// here changes all of them.
std::string Listing(AspiLib& list, std::span<QV5813RN, kControllerObjectCount> controllers, int bound,
                    const sim::CommandLog& log) {
  std::string out = Format("slots: %u\n", list.Count());
  for (uint32_t i = 0; i < list.Count(); ++i) {
    StorageDevice& device = *list.Device(i);
    char name[50];
    device.GetName(name);
    out += Format("  %2u %-16s flags %08X disk %-3u scsi %u:%u:%u location %08X\n", i, name, device.GetFlags(),
                  device.GetDiskNumber(), device.GetPort(), device.GetTarget(), device.GetLun(), device.GetLocationCode());
    out += "     " + UsbRecord(device.GetUsbInfo()) + "\n";
  }
  // The set sorts the numbers and drops repeats, so the listing shows which drives were opened,
  // but not how often or in what order.
  std::set<uint32_t> probed;
  for (const sim::LogEntry& entry : log.Entries(sim::Layer::Open)) {
    unsigned number = 0;
    // Opens under names that do not match this pattern are left out.
    if (std::sscanf(entry.device.c_str(), "\\\\.\\PHYSICALDRIVE%u", &number) == 1) probed.insert(number);
  }
  out += "physical drives opened: " + Ranges(probed) + "\n";
  out += Format("usb table: %u entries, %u hubs, %u tester hubs\n", list.UsbDeviceCount(), list.HubCount(),
                list.TesterHubCount());
  for (uint32_t i = 0; i < list.UsbDeviceCount(); ++i) {
    const UsbDeviceEntry& entry = list.UsbDevice(i);
    out += Format("  %2u %s:%s serial \"%s\" port %u of %u hub %u tester hub %u%s\n", i,
                  std::string(platform::FieldText(entry.vid)).c_str(), std::string(platform::FieldText(entry.pid)).c_str(),
                  std::string(platform::FieldText(entry.serial)).c_str(), entry.port, entry.portCount, entry.hubNumber,
                  entry.testerHubNumber, entry.onTesterHub ? " (on it)" : "");
  }
  out += Format("controllers bound: %d\n", bound);
  // Goes through all controller objects instead of stopping after `bound` of them, so the printed
  // index k shows which object took the drive, even with gaps.
  for (int k = 0; k < kControllerObjectCount; ++k) {
    QV5813RN& controller = controllers[k];
    if (!controller.IsDetected()) continue;
    // The slot is found by comparing device pointers. If the bound device were not in the list,
    // the search would end at list.Count(), a number one past the last slot.
    uint32_t slot = 0;
    while (slot < list.Count() && list.Device(slot) != controller.BoundDevice()) ++slot;
    // Serial and firmware have one zeroed byte beyond the length requested below, which keeps them
    // terminated when the field is filled completely.
    char driveName[50], model[64], serial[33] = {}, firmware[17] = {};
    controller.GetDriveName(driveName);
    controller.GetModelNumber(model, sizeof model);
    controller.GetSerialNumber(serial, 32);
    controller.GetFirmwareRevision(firmware, 16);
    out += Format("  %2d slot %-2u %-16s id %08X timeout %u serial \"%s\" model \"%s\" firmware \"%s\"\n", k, slot,
                  driveName, controller.GetControllerId(), controller.BoundDevice()->GetTimeout(), Trim(serial).c_str(),
                  Trim(model).c_str(), Trim(firmware).c_str());
  }
  return out;
}

struct ScanCase {
  const char* name;
  bool useInboxDriver;
};

// Lets GoogleTest show the case name instead of the bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class DriveScanGoldenTest : public test_support::BenchTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(DriveScanGoldenTest, ListsTheSlotsAndBindsTheDrives) {
  std::string name = GetParam().name;
  // Only "sample" takes its bench from the program folder; its expected listing still lies beside
  // the others in device/scans.
  UseBench(name == "sample" ? test_support::ReadSourceFile("../programfolder/files/Bench.ini")
                            : test_support::ReadSourceFile("device/scans/" + name + ".ini"));
  // A fresh list and fresh objects, as at program start.
  auto list = std::make_unique<AspiLib>();
  auto controllers = std::make_unique<std::array<QV5813RN, kControllerObjectCount>>();
  // Passed to the scan and printed afterwards, so a value the scan leaves in it becomes part of
  // the compared text.
  uint8_t usbBridgeMode = 0;
  int bound = ScanNvmeDevices(*list, *controllers, GetParam().useInboxDriver, usbBridgeMode);
  std::string listing = Format("scan of %s with UseInboxDriver %d, USB bridge mode %u\n", name.c_str(),
                               GetParam().useInboxDriver, usbBridgeMode) +
                        Listing(*list, *controllers, bound, Log());
  EXPECT_TRUE(test_support::MatchesGolden(listing, "device/scans/" + name + ".txt"));
}

// The name does double duty: it selects the files and, through the lambda, becomes the test's
// suffix. GoogleTest therefore needs it to be unique and made of letters, digits or underscores.
// Only "inbox" scans with the system driver switched on.
INSTANTIATE_TEST_SUITE_P(Benches, DriveScanGoldenTest,
                         ::testing::Values(ScanCase{"letters", false}, ScanCase{"inbox", true},
                                           ScanCase{"scsiports", false}, ScanCase{"usbhubs", false},
                                           ScanCase{"rejected", false}, ScanCase{"fullbench", false},
                                           ScanCase{"sample", false}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

}  // namespace
