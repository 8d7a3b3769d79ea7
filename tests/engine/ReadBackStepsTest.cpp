// The read-back compares on the bench: the MP info block written by its step and an info block
// saved with its signature where the core-0 length puts it, compared through the port's
// controller; a differing block or copy with its dump, and one port's reads failing while the
// others pass.

#include "engine/ReadBackSteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DllEntryPoints.h"
#include "engine/DownloadSteps.h"
#include "engine/StepCodes.h"
#include "platform/Files.h"
#include "sim/FaultInjector.h"
#include "tests/engine/WorkerBench.h"

namespace {

using engine_test::MiniportDrives;

// 1 MB: the compare reads the block's pages from its first page (4) up to its page count, so
// the MP info offset must lie in the pages below that count less 4.
constexpr uint32_t kInfoBlockSectors = 0x100000 / 512;

class ReadBackStepsTest : public engine_test::WorkerStepBenchTest {
 protected:
  // Ports whose drives hold the port's MP info block and an info block with `signature` at
  // `offset` of both copies.
  void UsePorts(int count, int32_t core0Length, size_t offset, const uint8_t* signature) {
    FreeVendorLibraries();
    UseDrives(MiniportDrives(count));
    for (int port = 0; port < count; ++port) {
      workers_[port] = MakeWorker(port);
      PortMPContext& context = PortMPContexts[port];
      ASSERT_TRUE(InitMemory(context, SystemIniSetting));
      std::snprintf(context.SerialText, sizeof context.SerialText, "DRIVE%d", port + 1);
      for (int i = 0; i < 8; ++i) context.MPInfoBlock[i] = static_cast<uint8_t>(0x51 + i);
      context.IspCore0Length = core0Length;
      ASSERT_TRUE(RunStep(WriteMpInfo, port));
      std::vector<uint8_t> infoBlock(kInfoBlockSectors * 512), dataType(64);
      std::memcpy(infoBlock.data() + offset, signature ? signature : context.MPInfoBlock, 8);
      ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlock(context.HandleSlot, dataType.data(), infoBlock.data(),
                                                         kInfoBlockSectors, context.ParamTable, StatusTableOf(context)),
                1);
      workers_[port]->InfoBlockSectors = kInfoBlockSectors;
    }
  }
  std::string FailedDump(int port, const std::string& name) const {
    return TestResultFolder + "/Fail/Port" + std::to_string(port) + "_Fail_DRIVE" + std::to_string(port + 1) + "_" +
           name;
  }
};

TEST_F(ReadBackStepsTest, CopiesComparedAtTheOffsetOfTheCore0Length) {
  const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    int32_t core0Length;
    size_t offset;
    const uint8_t* signature;  // null: the MP info block's
    uint8_t error;
  } cases[] = {
      {0x80000, 0xE0000, nullptr, 0},
      {0xA0000, 0x90000, nullptr, 0},
      {0xA0000, 0xE0000, nullptr, kErrorInfoBlockMismatch},
      {0x80000, 0xE0000, other, kErrorInfoBlockMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.core0Length) + " at " + std::to_string(c.offset));
    NextCase();
    UsePorts(1, c.core0Length, c.offset, c.signature);
    EXPECT_EQ(RunStep(CheckMPInfoAndInfoBlockData, 0), c.error == 0);
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, c.error);
    EXPECT_EQ(PortMPContexts[0].DllApiCode, 0);
    const std::string dump = FailedDump(0, "ReadBackInfoBlockCore0_1st.bin");
    EXPECT_EQ(platform::FileExists(dump), c.error != 0);
    if (c.error) {
      EXPECT_EQ(platform::FileSize(dump), kInfoBlockSectors * 512);
    }
    EXPECT_FALSE(platform::FileExists(FailedDump(0, "ReadBackInfoBlockCore0_2nd.bin")));
    const auto shown = display_.ShownOn(0);
    const auto* status = std::get_if<PortStatus>(&shown.back());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Text, "Read MPInfo/Info Block Compare");
    EXPECT_EQ(status->Progress, 89);
    EXPECT_EQ(status->Color, PortColor::Green);
  }
}

TEST_F(ReadBackStepsTest, MPInfoThatDiffersFailsBeforeTheCopiesAreRead) {
  UsePorts(1, 0x80000, 0xE0000, nullptr);
  PortMPContexts[0].MPInfoBlock[7] ^= 0xFF;  // one byte of the signature
  EXPECT_FALSE(RunStep(CompareMPInfoData, 0));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorMPInfoMismatch);
  EXPECT_EQ(platform::FileSize(FailedDump(0, "ReadBackMPInfoBlock.bin")), 1024);
  PortMPContexts[0].SubErrorCode = 0;
  EXPECT_FALSE(RunStep(CheckMPInfoAndInfoBlockData, 0));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorMPInfoMismatch);
  EXPECT_FALSE(platform::FileExists(FailedDump(0, "ReadBackInfoBlockCore0_1st.bin")));
}

TEST_F(ReadBackStepsTest, OnePortsReadsFailingWhileTheOthersPass) {
  struct Case {
    uint32_t after;  // reads of the drive that pass first: its drive information and the MP info page
    uint8_t error;
  } cases[] = {{2, kErrorReadDriveInfo}, {3, kErrorReadFlashPage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    NextCase();
    UsePorts(3, 0x80000, 0xE0000, nullptr);
    Bench().Faults().Add(sim::FaultRule{.device = "PHYSICALDRIVE2", .layer = sim::Layer::Nvme, .code = 0xC2,
                                        .after = c.after, .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    for (int port : {0, 1, 2}) EXPECT_EQ(RunStep(CheckMPInfoAndInfoBlockData, port), port != 1) << port;
    EXPECT_EQ(PortMPContexts[1].SubErrorCode, c.error);
    EXPECT_EQ(PortMPContexts[0].SubErrorCode | PortMPContexts[2].SubErrorCode, 0);
  }
}

}  // namespace
