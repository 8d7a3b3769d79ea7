// The work buffers of a port's flow: their sizes by the options, an allocation that fails part
// way, the free that can run twice, and the library's status bytes in the failure record.

#include <gtest/gtest.h>

#include <memory>

#include "config/SystemIni.h"
#include "engine/WorkMemory.h"
#include "tests/support/OutOfMemory.h"

namespace {

class WorkMemoryTest : public ::testing::Test {
 protected:
  WorkMemoryTest() : context_(std::make_unique<PortMPContext>()) { SystemIniSetting = __SYSTEM_INI{}; }
  // Runs while context_ still exists, and frees whatever the test left allocated, also after a
  // failed assertion. Tests that have already freed the buffers rely on a second free being
  // harmless.
  ~WorkMemoryTest() override {
    FreeMemory(*context_);
    SystemIniSetting = __SYSTEM_INI{};
  }
  std::unique_ptr<PortMPContext> context_;
};

// The status table takes StatusBinSize megabytes, 2 giving 2 * 1048576 = 2097152, and falls back
// to 1024000 bytes for zero or a negative value. The RDT buffer takes its size in kilobytes but at
// least 160: 159 is raised to 160 * 1024 = 163840, while 200 gives 204800.
TEST_F(WorkMemoryTest, StatusTableAndRdtBufferFollowTheOptions) {
  struct Case {
    int32_t statusBinSize;
    uint32_t rdtResultKb;
    size_t statusTable;
    size_t rdtBuffer;
  } cases[] = {
      {0, 0, 1024000, 163840},        {-1, 159, 1024000, 163840}, {1, 160, 1048576, 163840},
      {2, 200, 2097152, 204800},
  };
  for (const Case& test : cases) {
    SystemIniSetting.StatusBinSize = test.statusBinSize;
    context_->RDTResultSize = test.rdtResultKb;
    EXPECT_EQ(WorkBufferSize(*context_, SystemIniSetting, StatusTable), test.statusTable) << test.statusBinSize;
    EXPECT_EQ(WorkBufferSize(*context_, SystemIniSetting, RdtResultBuffer), test.rdtBuffer) << test.rdtResultKb;
  }
  // These three are checked with the last case's options still set, and keep their fixed sizes.
  EXPECT_EQ(WorkBufferSize(*context_, SystemIniSetting, InfoBlockDump), 4194304u);
  EXPECT_EQ(WorkBufferSize(*context_, SystemIniSetting, IspBlockDump), 294912u);
  EXPECT_EQ(WorkBufferSize(*context_, SystemIniSetting, BadBlockList), 16384u);
}

TEST_F(WorkMemoryTest, AllocatesZeroedBuffersAndFreesThemOnce) {
  ASSERT_TRUE(InitMemory(*context_, SystemIniSetting));
  for (size_t index = 0; index < kPortWorkBufferCount; ++index) {
    ASSERT_NE(context_->WorkBuffers[index], nullptr) << index;
    const size_t size = WorkBufferSize(*context_, SystemIniSetting, static_cast<WorkBuffer>(index));
    // Reading the last byte as well as the first checks that the zeroing reaches the end of the
    // requested size.
    EXPECT_EQ(context_->WorkBuffers[index][0] | context_->WorkBuffers[index][size - 1], 0) << index;
  }
  FreeMemory(*context_);
  // The free has to null each pointer, since that is how the next call knows there is nothing to
  // release.
  for (uint8_t* buffer : context_->WorkBuffers) EXPECT_EQ(buffer, nullptr);
  FreeMemory(*context_);  // nothing left to free
}

TEST_F(WorkMemoryTest, AFailingAllocationKeepsTheBuffersBeforeIt) {
  {
    // Only the 4 MB info-block dump, buffer 11, is that large.
    test_support::ScopedOutOfMemory outOfMemory(4000000);
    // A failed InitMemory does not undo its work, so the caller still has to call FreeMemory.
    EXPECT_FALSE(InitMemory(*context_, SystemIniSetting));
  }
  for (size_t index = 0; index < kPortWorkBufferCount; ++index) {
    // Buffers are allocated in index order and the first failure stops the rest: 0 to 10 exist,
    // while 11 and those after it stay null.
    EXPECT_EQ(context_->WorkBuffers[index] != nullptr, index < InfoBlockDump) << index;
  }
  FreeMemory(*context_);
  for (uint8_t* buffer : context_->WorkBuffers) EXPECT_EQ(buffer, nullptr);
}

TEST_F(WorkMemoryTest, LibraryFailureTakesTheStatusBytes) {
  RecordLibraryFailure(*context_, 0x02, 0x01);  // no status table: zeros, nothing read
  EXPECT_EQ(context_->DllStatus, 0);
  ASSERT_TRUE(InitMemory(*context_, SystemIniSetting));
  // Byte 0 of the table becomes DllStatus and byte 1 DllReturnCode, so they get different values
  // to reveal a swap.
  StatusTableOf(*context_)[0] = 0x06;
  StatusTableOf(*context_)[1] = 0x01;
  RecordLibraryFailure(*context_, 0x24, 0x1C);
  EXPECT_EQ(context_->SubErrorCode, 0x24);
  EXPECT_EQ(context_->DllApiCode, 0x1C);
  EXPECT_EQ(context_->DllStatus, 0x06);
  EXPECT_EQ(context_->DllReturnCode, 0x01);

  context_->MajorStepCode = 0x40;
  context_->RdtReadStatus.ReadResult = 7;
  context_->PortReportRecord.FinalResult = 1;
  ResetFailureRecord(*context_);
  // The fields are joined by OR, so a single one left uncleared makes the result nonzero.
  EXPECT_EQ(context_->MajorStepCode | context_->SubErrorCode | context_->DllApiCode | context_->DllStatus |
                context_->DllReturnCode | context_->RdtReadStatus.ReadResult,
            0);
  // The reset value of the final result is 2, not zero like the other fields.
  EXPECT_EQ(context_->PortReportRecord.FinalResult, 2u);
}

}  // namespace
