// Replies of drives that say less, or other, than the station asked for: a block length that
// no transfer can carry, an identify that fails or moves only part of its page.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/AspiLib.h"
#include "device/StorageDevice.h"
#include "platform/DebugOutput.h"
#include "tests/device/DeviceBench.h"

namespace {

using device_test::Padded;

class DriveRepliesTest : public test_support::BenchTest {
 protected:
  static bool Traced(const std::vector<std::string>& trace, const std::string& text) {
    return std::any_of(trace.begin(), trace.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

// A block length of 3 GB would size every buffer of the scan; the device is refused instead.
TEST_F(DriveRepliesTest, ABlockLengthNoTransferCarriesRefusesTheDeviceWithItsReason) {
  struct Case {
    const char* what;
    const char* kind;
    uint32_t scanFlags;
  } cases[] = {
      {"USB stick, INQUIRY", "UsbStick", 0x0001},
      {"USB-NVMe bridge, station scan", "UsbNvmeBridge", 0x0500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(std::string("[Disk0]\nKind=") + c.kind + "\nCapacity=1000\nBlockSize=3221225472\n");
    platform::DebugOutputCapture();
    StorageDevice device;
    EXPECT_FALSE(device.OpenPhysicalDrive(0, c.scanFlags));
    EXPECT_EQ(device.GetFlags(), 0u);
    EXPECT_FALSE(device.IsOpen());
    const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
    EXPECT_TRUE(Traced(trace, "\\\\.\\PHYSICALDRIVE0 refused: block length 3221225472 bytes")) << ::testing::PrintToString(trace);
    platform::DebugOutputOff();

    // The same device with a block length of 4096 bytes is listed.
    UseBench(std::string("[Disk0]\nKind=") + c.kind + "\nCapacity=1000\nBlockSize=4096\n");
    StorageDevice listed;
    EXPECT_TRUE(listed.OpenPhysicalDrive(0, c.scanFlags));
    EXPECT_EQ(listed.GetSectorsPerBlock(), 8u);
  }
}

// The identity texts hold what the device sent and nothing else: empty after a failed identify,
// cut where a short transfer ended, never bytes of memory that no reply wrote.
TEST_F(DriveRepliesTest, IdentityTextsHoldOnlyWhatTheIdentifySent) {
  struct Case {
    const char* what;
    sim::FaultRule fault;
    std::string serial, model, firmware;
  } cases[] = {
      {"identify fails", {.layer = sim::Layer::Ata, .code = 0xEC, .times = 0, .kind = sim::FaultKind::AtaError}, "", "",
       ""},
      {"identify moves 30 of 512 bytes",
       {.layer = sim::Layer::Ata, .code = 0xEC, .times = 0, .kind = sim::FaultKind::ShortData, .transferred = 30},
       Padded("SATA-0001", 20).substr(0, 10), "", ""},
      {"identify moves 60 of 512 bytes",
       {.layer = sim::Layer::Ata, .code = 0xEC, .times = 0, .kind = sim::FaultKind::ShortData, .transferred = 60},
       Padded("SATA-0001", 20), Padded("SIM SATA DISK", 40).substr(0, 6), Padded("SATA1", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(device_test::kEveryKindBench).Faults().Add(c.fault);
    StorageDevice device;
    device.OpenPhysicalDrive(1, 0x0010);  // the SATA disk on the ATA bus
    EXPECT_EQ(std::string(device.GetSerial()), c.serial);
    EXPECT_EQ(std::string(device.GetModel()), c.model);
    EXPECT_EQ(std::string(device.GetFirmware()), c.firmware);
  }
}

}  // namespace
