/*
 * Downloads an MPISP image to a simulated NVMe drive and reads the simulator's command log to see
 * what reached it. The fixture builds bench, device and controller in that order, then clears the
 * log so that only the download's own commands are counted. The tests cover the starting run
 * modes, the split into packets, the padding of the last sector and the error code for each
 * failing command. A separate test runs ProbeRdtResult against scripted library entries instead of
 * the simulator.
 */
#include "engine/MpispDownload.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/DriveScan.h"
#include "device/QV5813RN.h"
#include "device/StorageDevice.h"
#include "engine/DllEntryPoints.h"
#include "sim/FaultInjector.h"
#include "tests/support/bench/BenchTest.h"

namespace {

// The controller is detected on device_, so device_ is declared before it and is destroyed after
// it at the end of a test.
class MpispDownloadTest : public test_support::BenchTest {
 protected:
  // One drive of the served controller in the run mode given.
  QV5813RN& Drive(int runMode) {
    UseBench("[Disk0]\nKind=NvmeMiniport\nRunMode=" + std::to_string(runMode) + "\n");
    device_ = std::make_unique<StorageDevice>();
    // EXPECT is used because Google Test's ASSERT macros need a function that returns void, and
    // this one returns the controller.
    EXPECT_TRUE(device_->OpenPhysicalDrive(0, SCAN_MINIPORT_NVME));
    controller_ = std::make_unique<QV5813RN>();
    EXPECT_TRUE(controller_->Detect(device_.get()));
    // Opening and detecting may send commands of their own, which must not be counted as part of
    // the download.
    Log().Clear();
    return *controller_;
  }
  sim::NvmeDrive& Simulated() { return *Bench().NvmeDriveOfDisk(0); }
  // The vendor commands that reached the drive: (CDW12 sub-command, CDW13, bytes).
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> Downloads() {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> sent;
    for (const auto& entry : Log().Entries(sim::Layer::Nvme, 0xC1)) {
      const platform::NvmeCommand command = entry.Nvme();
      // CDW10 counts 4-byte words, so a 16 KB packet carries 4096 there and is listed as 16384
      // bytes.
      sent.emplace_back(command.cdw12, command.cdw13, command.cdw10 * 4);
    }
    return sent;
  }
  size_t RomCommands() {
    size_t count = 0;
    // Opcode 0xC0 alone is not enough; only sub-command 0x01 in CDW12 is counted.
    for (const auto& entry : Log().Entries(sim::Layer::Nvme, 0xC0)) count += entry.Nvme().cdw12 == 0x01;
    return count;
  }

  std::vector<uint8_t> image_ = [] {
    std::vector<uint8_t> image(262144);
    // The period 251 does not divide a sector or packet size, so misplaced data shows: byte 0
    // holds 0, but byte 16384, the start of the second packet, holds 69.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
    return image;
  }();
  std::unique_ptr<StorageDevice> device_;
  std::unique_ptr<QV5813RN> controller_;
};

TEST_F(MpispDownloadTest, EachRunModeEndsInTheDownloadedMpisp) {
  for (int mode : {0, 1, 2}) {
    QV5813RN& drive = Drive(mode);
    // 40000 bytes round up to 79 sectors; in packets of 32 sectors that makes 32, 32 and 15.
    ASSERT_EQ(DownloadMPISPBySmallPacket(drive, image_, 40000, 0x4000), 0) << mode;
    EXPECT_EQ(RomCommands(), mode == 0 ? 0u : 1u) << "a drive in its ROM needs no ROM command";
    // Whatever mode the drive started in, it must end in mode 1.
    EXPECT_EQ(Simulated().RunMode(), 1);
    EXPECT_EQ(Downloads().size(), 3u);  // 16 + 16 + 7.x KB
  }
}

TEST_F(MpispDownloadTest, PacketSizesAndTheLengthInWholeSectors) {
  struct Case {
    int32_t length, packet;
    size_t packets;
    uint32_t lastBytes;
  };
  const Case cases[] = {
      {65536, 0, 4, 16384},       // 0: 32-sector packets
      {65536, -5, 4, 16384},
      {65536, 32768, 2, 32768},   // 64-sector packets
      {1001, 0x4000, 1, 1024},    // shorter than a packet: one command, its last bytes kept
      {262144, 0x4000, 16, 16384},
      {300000, 0x4000, 16, 16384},  // no more than the 256 KB copy
  };
  for (const Case& c : cases) {
    QV5813RN& drive = Drive(0);
    ASSERT_EQ(DownloadMPISPBySmallPacket(drive, image_, c.length, c.packet), 0) << c.length;
    const auto sent = Downloads();
    ASSERT_EQ(sent.size(), c.packets) << c.length << " " << c.packet;
    EXPECT_EQ(std::get<2>(sent.back()), c.lastBytes) << c.length;
    // Rounds up to whole sectors, then caps at the copy: 1001 gives 1024, while 300000 rounds to
    // 300032 and is cut to 262144.
    const size_t expected = std::min<size_t>((static_cast<size_t>(c.length) + 511) / 512 * 512, image_.size());
    // The size is asserted first because the comparison below runs to the end of the received
    // image and must stay inside image_.
    ASSERT_EQ(Simulated().CodeImage().size(), expected) << c.length;
    // The copy holds 256 KB of the image, so the last sector carries the image's own bytes.
    EXPECT_TRUE(std::equal(Simulated().CodeImage().begin(), Simulated().CodeImage().end(), image_.begin()))
        << c.length;
  }
}

TEST_F(MpispDownloadTest, AnImageShorterThanItsCopyIsZeroFilled) {
  QV5813RN& drive = Drive(0);
  const std::vector<uint8_t> shortImage(1001, 0xAB);
  // Length and image are both 1001 bytes, so the remaining 23 bytes of the second sector have no
  // source and must be zero.
  ASSERT_EQ(DownloadMPISPBySmallPacket(drive, shortImage, 1001, 0), 0);
  std::vector<uint8_t> expected(1024, 0);
  std::fill_n(expected.begin(), 1001, 0xAB);
  EXPECT_EQ(Simulated().CodeImage(), expected);
}

TEST_F(MpispDownloadTest, FailuresByCommand) {
  {
    QV5813RN& drive = Drive(2);
    // Opcode 0xC2 fails before the ROM command is sent, so neither that command nor a packet may
    // follow.
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC2, .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    EXPECT_EQ(DownloadMPISPBySmallPacket(drive, image_, 65536, 0), kErrorReadFlashId);
    EXPECT_EQ(RomCommands(), 0u);
    EXPECT_TRUE(Downloads().empty());
  }
  {
    QV5813RN& drive = Drive(1);
    // The ROM command itself fails here, and no packet may reach a drive that did not enter its
    // ROM.
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC0, .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    EXPECT_EQ(DownloadMPISPBySmallPacket(drive, image_, 65536, 0), kErrorForceRom);
    EXPECT_TRUE(Downloads().empty());
  }
  for (uint32_t failing : {1u, 3u}) {  // the download fails at packet N: no packet after it
    QV5813RN& drive = Drive(0);
    // The rule lets failing - 1 packets through. For 3, two succeed and the third fails, and the
    // log holds three because the failed one is recorded too.
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC1, .after = failing - 1,
                                        .kind = sim::FaultKind::NvmeStatus, .sc = 4});
    EXPECT_EQ(DownloadMPISPBySmallPacket(drive, image_, 65536, 0), kErrorMpispDownload) << failing;
    EXPECT_EQ(Downloads().size(), failing);
    // A partial download must not start the new code, so the drive stays in mode 0.
    EXPECT_EQ(Simulated().RunMode(), 0);
  }
}

// The probe over scripted library entries.
struct ProbeScript {
  // The library entries are plain function pointers without a context argument, so the script's
  // settings and records have to be static.
  static inline bool driveInfoFails = false, mpInfoFails = false, rdtFirmware = false;
  static inline uint8_t keepRdtResult = 0;
  static inline uint32_t mpInfoSectors = 0, mpInfoSubCommand = 0;
  static uint8_t ReadDriveInfo(QvxDriveHandle*, uint8_t* info, uint32_t sectors, uint8_t*) {
    // Returning 0 means failure. Two sectors are the 1024 bytes that the caller's buffer holds,
    // and the firmware tag goes to bytes 518 to 520.
    if (driveInfoFails || sectors != 2) return 0;
    std::fill_n(info, 1024, 0);
    if (rdtFirmware) std::copy_n("RDT", 3, info + 518);
    return 1;
  }
  static uint8_t PassThrough(QvxDriveHandle*, uint8_t* buffer, uint32_t sectors, uint32_t opcode, uint32_t sub,
                             uint32_t, uint32_t, uint32_t, uint8_t*) {
    // Recorded before the failure exit, so the request can be checked even when the read is made
    // to fail.
    mpInfoSectors = sectors;
    // Packs both codes into one number: opcode 0xC2 and sub-command 0x58 give 0xC258.
    mpInfoSubCommand = opcode << 8 | sub;
    if (mpInfoFails) return 0;
    // Offset 0x1010 lies in the second 4 KB of the 16 sectors, so the receiving buffer must be
    // larger than the drive information.
    buffer[0x1010] = keepRdtResult;
    return 1;
  }
};

TEST(ProbeRdtResultTest, KeptResultOnADriveWithoutTheRdtFirmware) {
  // The entry table is global, so both pointers are put back at the end for the tests that run
  // later.
  auto* savedInfo = DllEntryPoints.dll_QvxDataInVendorCmdReadDriveInfo;
  auto* savedPass = DllEntryPoints.dll_QvxNVMePassThrough;
  DllEntryPoints.dll_QvxDataInVendorCmdReadDriveInfo = ProbeScript::ReadDriveInfo;
  DllEntryPoints.dll_QvxNVMePassThrough = ProbeScript::PassThrough;
  struct Case {
    bool infoFails, mpInfoFails, rdt;
    uint8_t keep;
    bool found;
  };
  // Only the first case finds a result: both reads work, the firmware tag is absent and the keep
  // byte is 1.
  const Case cases[] = {
      {false, false, false, 1, true},  {false, false, false, 0, false}, {false, false, true, 1, false},
      {true, false, false, 1, false},  {false, true, false, 1, false},
  };
  for (const Case& c : cases) {
    ProbeScript::driveInfoFails = c.infoFails;
    ProbeScript::mpInfoFails = c.mpInfoFails;
    ProbeScript::rdtFirmware = c.rdt;
    ProbeScript::keepRdtResult = c.keep;
    std::array<uint8_t, 1024> driveInfo{};
    uint8_t status[2] = {};
    // The handle can be null because the scripted entries never use it.
    EXPECT_EQ(ProbeRdtResult(DllEntryPoints, nullptr, driveInfo, status), c.found);
    if (!c.infoFails) {
      EXPECT_EQ(ProbeScript::mpInfoSectors, 16u);
      EXPECT_EQ(ProbeScript::mpInfoSubCommand, 0xC258u);
      EXPECT_EQ(driveInfo[518], c.rdt ? 'R' : 0) << "the drive information stays";
    }
  }
  DllEntryPoints.dll_QvxDataInVendorCmdReadDriveInfo = savedInfo;
  DllEntryPoints.dll_QvxNVMePassThrough = savedPass;
}

}  // namespace
