// A port's summary at the end of a run: every field taken from its context, the speed
// requirement read from the start of its text, and the summary of a port whose worker stopped
// answering.

#include "engine/PortRunSummary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/PortMPContext.h"
#include "engine/StepCodes.h"

namespace {

// The summaries and port 7's context are globals. They are cleared on both sides of a test, so
// neither an earlier test nor this one leaks into the next.
class PortRunSummaryTest : public ::testing::Test {
 protected:
  PortRunSummaryTest() { ClearPortRunSummaries(); }
  ~PortRunSummaryTest() override {
    ClearPortRunSummaries();
    // The context is too large for a temporary on the stack.
    PortMPContexts[7].~PortMPContext();
    // Builds a fresh context in the storage just destroyed. The two steps belong together: without
    // this one, the array would hold a dead object that later tests and the program's end still
    // use.
    new (&PortMPContexts[7]) PortMPContext();
  }
};

TEST_F(PortRunSummaryTest, EveryFieldComesFromThePortsContext) {
  PortMPContext& context = PortMPContexts[7];
  // The report's result is translated rather than copied: 2 arrives in the summary as
  // kSummaryFail.
  context.PortReportRecord.FinalResult = 2;
  context.PortReportRecord.PretestBadCount = 321;
  context.PortReportRecord.SpareBlockCount = 45;
  context.MajorStepCode = 0x30;
  context.SubErrorCode = 0x21;
  context.DllApiCode = 0x0E;
  context.DllStatus = 0x44;
  context.DllReturnCode = 0x55;
  context.ResultExtra = 2;
  std::memset(context.StatusDetail, 0x11, sizeof context.StatusDetail);
  std::memset(context.DriveInfoBuffer, 0x22, sizeof context.DriveInfoBuffer);
  // The last byte copied differs from the rest, so a copy that stops short is noticed.
  context.DriveInfoBuffer[511] = 0x23;
  std::memset(context.ShallowEraseFixMap, 0x33, sizeof context.ShallowEraseFixMap);
  std::memset(context.GradeDieMap, 0x44, sizeof context.GradeDieMap);
  context.RdtFailFlags = 0x8001;
  // The highest index of each table is set, so a copy that ends too early loses the value.
  context.BadBlocksPerChCe[15] = 1234;
  context.BadBlocksPerPlane[63] = 5678;
  std::memset(context.SlcSpeedTable, 0x55, sizeof context.SlcSpeedTable);
  context.PlaneCount = 2;
  // Five bytes include the NUL. The leading space is skipped, so the text reads as 850.
  std::memcpy(context.SpeedRequirementText, " 850", 5);

  StorePortRunSummary(7, context);
  const PortRunSummary& s = PortRunSummaries[7];
  EXPECT_EQ(s.Result, kSummaryFail);
  EXPECT_EQ(s.MajorStepCode, 0x30);
  EXPECT_EQ(s.SubErrorCode, 0x21);
  EXPECT_EQ(s.DllApiCode, 0x0E);
  EXPECT_EQ(s.DllStatus, 0x44);
  EXPECT_EQ(s.DllReturnCode, 0x55);
  EXPECT_EQ(s.ResultExtra, 2);
  EXPECT_EQ(s.StatusDetail[63], 0x11);
  EXPECT_EQ(s.DriveInfo[0], 0x22);
  EXPECT_EQ(s.DriveInfo[511], 0x23);  // the first 512 bytes of the 1 KB buffer
  EXPECT_EQ(s.ShallowEraseFixMap[511], 0x33);
  EXPECT_EQ(s.GradeDieMap[255], 0x44);
  EXPECT_EQ(s.RdtFailFlags, 0x8001);
  EXPECT_EQ(s.PretestBadCount, 321);
  EXPECT_EQ(s.SpareBlockCount, 45);
  EXPECT_EQ(s.BadBlocksPerChCe[15], 1234u);
  EXPECT_EQ(s.BadBlocksPerPlane[63], 5678u);
  EXPECT_EQ(s.SlcSpeedTable[511], 0x55);
  EXPECT_EQ(s.PlaneCount, 2u);
  EXPECT_EQ(s.SpeedRequirement, 850u);
  // The other ports keep no result.
  EXPECT_EQ(PortRunSummaries[6].Result, kSummaryReady);
}

TEST_F(PortRunSummaryTest, TheSpeedRequirementIsTheNumberAtTheStartOfItsText) {
  struct Case {
    const char* text;
    uint32_t speed;
  } cases[] = {{"1200", 1200}, {"12MB", 12}, {"", 0}, {"fast", 0}, {"-50", 0}};
  // Reading stops at the first character that is no digit, so 12MB gives 12. Text without a
  // leading number gives 0, and so does -50, which must not wrap to a huge unsigned value.
  for (const Case& c : cases) {
    PortMPContext& context = PortMPContexts[7];
    // The copy below brings no NUL along. Without this clearing, the empty text would still read
    // as the 12MB of the case before it.
    std::memset(context.SpeedRequirementText, 0, sizeof context.SpeedRequirementText);
    std::memcpy(context.SpeedRequirementText, c.text, std::strlen(c.text));
    StorePortRunSummary(7, context);
    EXPECT_EQ(PortRunSummaries[7].SpeedRequirement, c.speed) << c.text;
  }
}

TEST_F(PortRunSummaryTest, AnAbandonedPortFailsInTheStepItHungIn) {
  // A value left from before, to show that abandoning a port resets the counts as well as setting
  // the result.
  PortRunSummaries[3].PretestBadCount = 9;
  StoreAbandonedPortRunSummary(3, kStepDoPretest);
  const PortRunSummary& s = PortRunSummaries[3];
  EXPECT_EQ(s.Result, kSummaryFail);
  EXPECT_EQ(s.MajorStepCode, kStepDoPretest);
  EXPECT_EQ(s.SubErrorCode, kErrorStopRequest);
  EXPECT_EQ(s.PretestBadCount, 0);
  // A port outside the table changes nothing.
  StoreAbandonedPortRunSummary(12, kStepDoPretest);
  // The ports run from 0 to 11, so 12 is just past the table and -1 just before it. Both calls
  // have to return without storing anything.
  StorePortRunSummary(-1, PortMPContexts[0]);
}

}  // namespace
