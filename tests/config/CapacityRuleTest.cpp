/*
 * Pins down how a capacity choice becomes a sector count. The first test feeds the bare rule,
 * ComputeCapacitySectors, a table of methods, list indexes and typed sizes; the second goes
 * through CalcCapacitySectors and looks at what is left in the record when a choice yields no
 * count.
 */
#include "config/CapacityRule.h"

#include <gtest/gtest.h>

#include "config/ParameterLists.h"
#include "platform/FixedText.h"

namespace {

using Status = CapacityResult::Status;

TEST(CapacityRuleTest, EveryMethodAndSize) {
  // The method 3 rows fit 97696368 + 1953504 * (size - 50). A size of 960 adds 910 * 1953504 =
  // 1777688640 and gives 1875385008, and 0 gives 21168. 2199 gives 4295776464, above the unsigned
  // 32-bit maximum of 4294967295, so it is out of range. Method 2 takes the typed number as the
  // sector count itself.
  struct Case {
    int32_t method;
    int32_t index;
    const char* manual;
    bool moreIdema;
    Status status;
    uint32_t sectors;
  } cases[] = {
      {0, 7, "123", false, Status::Computed, 0},
      {1, 0, "", false, Status::Computed, 234441648},
      {1, 2, "", false, Status::Computed, 937703088},
      {1, 3, "", false, Status::Unchanged, 0},
      {1, 0, "", true, Status::Computed, 46905264},
      {1, 2, "", true, Status::Computed, 62533296},
      {1, 4, "", true, Status::Computed, 97696368},
      {1, 23, "", true, Status::Computed, 1953525168},
      {1, 24, "", true, Status::Computed, 2000409264},
      {1, 25, "", true, Status::Unchanged, 0},
      {1, -1, "", true, Status::Unchanged, 0},
      {2, 0, "  1000215216", false, Status::Computed, 1000215216},
      {2, 0, "+42abc", false, Status::Computed, 42},
      {2, 0, "abc", false, Status::Computed, 0},
      {2, 0, "4294967295", false, Status::Computed, 4294967295u},
      {2, 0, "4294967296", false, Status::OutOfRange, 0},
      {2, 0, "-5", false, Status::OutOfRange, 0},
      {3, 0, "50", false, Status::Computed, 97696368},
      {3, 0, "960", false, Status::Computed, 1875385008},
      {3, 0, "0", false, Status::Computed, 21168},
      {3, 0, "x", false, Status::Computed, 21168},
      // Beyond signed 32 bits: right in 64 bits, and kept while it fits the unsigned field.
      {3, 0, "1100", false, Status::Computed, 2148875568u},
      {3, 0, "2048", false, Status::Computed, 4000797360u},
      {3, 0, "2199", false, Status::OutOfRange, 0},
      {3, 0, "9999999999", false, Status::OutOfRange, 0},
      {3, 0, "-1", false, Status::OutOfRange, 0},
      {4, 0, "", false, Status::Computed, 159231744},
      {4, 1, "", false, Status::Computed, 317465568},
      {4, 2, "", true, Status::Computed, 634909968},
      {4, 3, "", false, Status::Computed, 1269798768},
      {4, 4, "", false, Status::Unchanged, 0},
      {5, 0, "", false, Status::Unchanged, 0},
      {-1, 0, "", false, Status::Unchanged, 0},
  };
  for (const Case& c : cases) {
    CapacityResult result = ComputeCapacitySectors(c.method, c.index, c.manual, c.moreIdema);
    std::string label = std::to_string(c.method) + "/" + std::to_string(c.index) + "/" + c.manual;
    EXPECT_EQ(result.status, c.status) << label;
    // Sectors are compared for computed results only; the zeros in the other rows are fillers.
    if (c.status == Status::Computed) {
      EXPECT_EQ(result.sectors, c.sectors) << label;
    }
  }
}

TEST(CapacityRuleTest, RecordKeepsItsCapacityWhenTheChoiceGivesNone) {
  _TestProcedureStruct record;
  __SYSTEM_INI options{};
  record.CapacitySectors = 1234;
  record.CapacityMethod = kCapacityIdema;
  record.DiskSizeIndex = 2;
  options.ShowMoreIDEMA = 1;
  EXPECT_TRUE(CalcCapacitySectors(record, options));
  EXPECT_EQ(+record.CapacitySectors, 62533296u);

  // Index 25 lies past the longer list. That counts as success, yet the earlier count stays.
  record.DiskSizeIndex = 25;
  EXPECT_TRUE(CalcCapacitySectors(record, options));
  EXPECT_EQ(+record.CapacitySectors, 62533296u);

  // A size of 5000 would need 9767541168 sectors, too many for the field, so the call reports
  // failure and leaves the record alone.
  record.CapacityMethod = kCapacityManualIdema;
  platform::CopyToField(record.ManualSize, "5000");
  EXPECT_FALSE(CalcCapacitySectors(record, options));
  EXPECT_EQ(+record.CapacitySectors, 62533296u);
}

}  // namespace
