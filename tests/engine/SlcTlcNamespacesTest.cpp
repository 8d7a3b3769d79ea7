/*
 * Checks how a chosen item becomes an SLC percentage and how a drive is split by it, once through
 * a port-map entry and a given percentage and once through a worker that takes the item from its
 * port's run settings. The outcome is read from the simulated drive.
 */
#include "engine/SlcTlcNamespaces.h"

#include <gtest/gtest.h>

#include "device/PortMap.h"
#include "tests/engine/WorkerBench.h"

namespace {

TEST(SlcPercentageOfItemTest, TenPerItemAndTheWholeDriveAboveFifty) {
  const uint32_t expected[] = {0, 10, 20, 30, 40, 50, 100};
  for (int32_t item = 0; item < 7; ++item) EXPECT_EQ(SlcPercentageOfItem(item), expected[item]) << item;
  EXPECT_EQ(SlcPercentageOfItem(-1), 0u);  // nothing chosen
}

class SlcTlcNamespacesTest : public engine_test::WorkerBenchTest {};

TEST_F(SlcTlcNamespacesTest, SplitsThePortsDriveAndRefusesAPortWithout) {
  UseDrives(engine_test::MiniportDrives(1, "Capacity=3000000\nGranularity=2048\n"));
  ASSERT_TRUE(SplitSlcTlcNamespaces(PortMap[0], 20));
  const sim::NvmeDrive& drive = *Bench().NvmeDriveOfDisk(1);
  EXPECT_EQ(drive.SlcPercentage(), 20);
  ASSERT_EQ(drive.Namespaces().size(), 2u);
  EXPECT_TRUE(drive.Namespaces().at(1).slc);
  EXPECT_FALSE(drive.Namespaces().at(2).slc);
  EXPECT_FALSE(SplitSlcTlcNamespaces(PortMap[1], 20));  // no drive on port 1
}

TEST_F(SlcTlcNamespacesTest, MainFlowSplitTakesThePercentageOfTheRunSettings) {
  UseDrives(engine_test::MiniportDrives(1, "Capacity=3000000\nGranularity=2048\n"));
  auto worker = MakeWorker(0);
  // Item 6 means 100 percent, as the first test shows, so the single SLC namespace gets 3,000,000
  // / 3 = 1,000,000 blocks. It must be set before the call, which reads it from the context.
  PortMPContexts[0].PortRunSettings.SlcNsPercentageIndex = 6;
  SetSlcNamespacePercentage(*worker);
  const sim::NvmeDrive& drive = *Bench().NvmeDriveOfDisk(1);
  EXPECT_EQ(drive.SlcPercentage(), 100);
  EXPECT_EQ(drive.Namespaces().at(1).media.BlockCount(), 1000000u);  // a third, all SLC
  const auto shown = display_.ShownOn(0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(std::get<PortStatus>(shown.front()), (PortStatus{92, "set SLC Namespace percentage", PortColor::Green}));
}

}  // namespace
