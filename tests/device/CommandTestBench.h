#pragma once
// The bench of the command tests: the served controller on the maker's miniport (whose
// pass-through carries every command with its exact data length), on the system NVMe driver
// and behind the USB-NVMe bridge, and a 4 TiB drive; and controllers bound to them as the
// station's scan binds them.

#include <memory>
#include <vector>

#include "device/QV5813RN.h"
#include "tests/support/bench/BenchTest.h"

namespace device_test {

inline constexpr uint32_t kMiniportDisk = 0, kInboxDisk = 1, kBridgeDisk = 2, kLargeDisk = 3;
inline constexpr uint64_t kFourTebibytesOfBlocks = 8589934592;  // 4 TiB of 512-byte blocks

inline const char* const kCommandBench = R"([Disk0]
Kind=NvmeMiniport
Capacity=2000000
Granularity=1024
FlashBlocks=2000
BadBlocks=5,7
[Disk1]
Kind=NvmeInbox
Capacity=2000000
[Disk2]
Kind=UsbNvmeBridge
Capacity=2000000
[Disk3]
Kind=NvmeMiniport
Capacity=8589934592
Granularity=4096
)";

class CommandBenchTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UseBench(kCommandBench); }

  // A controller bound to disk n of the bench, with the command log cleared.
  QV5813RN& Bound(uint32_t disk) {
    auto& device = devices_.emplace_back(std::make_unique<StorageDevice>());
    uint32_t flags = disk == kInboxDisk ? SCAN_INBOX_NVME : SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME | SCAN_ATA_BUS;
    EXPECT_TRUE(device->OpenPhysicalDrive(disk, flags)) << disk;
    auto& controller = controllers_.emplace_back(std::make_unique<QV5813RN>());
    EXPECT_TRUE(controller->Detect(device.get())) << disk;
    Log().Clear();
    return *controller;
  }
  sim::NvmeDrive& Drive(uint32_t disk) { return *Bench().NvmeDriveOfDisk(disk); }
  // The next `times` NVMe commands of that opcode (after `after` of them) fail so.
  void FailNvme(uint8_t opcode, sim::FaultKind kind, uint8_t sct = 0, uint8_t sc = 0, uint32_t after = 0,
                uint32_t times = 1) {
    sim::FaultRule rule;
    rule.layer = sim::Layer::Nvme;
    rule.code = opcode;
    rule.kind = kind;
    rule.sct = sct;
    rule.sc = sc;
    rule.after = after;
    rule.times = times;
    Bench().Faults().Add(rule);
  }

 private:
  std::vector<std::unique_ptr<StorageDevice>> devices_;
  std::vector<std::unique_ptr<QV5813RN>> controllers_;
};

}  // namespace device_test
