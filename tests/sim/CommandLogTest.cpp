// The command log of the simulated machine in a long run.

#include "sim/CommandLog.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLogTest, ALongRunKeepsTheLatestEntriesOnly) {
  sim::CommandLog log;
  // Ten entries more than fit push out codes 0 to 9, so the oldest one kept has code 10.
  const size_t added = sim::CommandLog::kCapacity + 10;
  for (size_t i = 0; i < added; ++i) {
    sim::LogEntry entry;
    entry.layer = sim::Layer::Scsi;
    entry.code = static_cast<uint32_t>(i);
    log.Add(std::move(entry));
  }
  EXPECT_EQ(log.Size(), sim::CommandLog::kCapacity);
  // Each entry has this layer, so the filtered list is as long as the whole log and in the order
  // added.
  const std::vector<sim::LogEntry> entries = log.Entries(sim::Layer::Scsi);
  ASSERT_EQ(entries.size(), sim::CommandLog::kCapacity);
  EXPECT_EQ(entries.front().code, 10u);
  EXPECT_EQ(entries.back().code, added - 1);
}

}  // namespace
