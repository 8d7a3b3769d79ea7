/*
 * Checks that a _TestProcedureStruct record starts zeroed, copies by value and returns to zero on
 * Clear(), comparing its plain fields as raw bytes and its strings on their own.
 */
#include "config/TestProcedure.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/FixedText.h"

namespace {

bool AllPlainBytesZero(const _TestProcedureStruct& record) {
  // The cast to the base limits the scan to TestProcedureFields; the std::string members may hold
  // pointers, so their bytes say nothing about being empty.
  const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<const TestProcedureFields*>(&record));
  for (size_t i = 0; i < sizeof(TestProcedureFields); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(TestProcedureTest, ClearAndCopy) {
  _TestProcedureStruct record;
  EXPECT_TRUE(AllPlainBytesZero(record));
  platform::CopyToField(record.ModelName, "Model");
  record.SerialLength = 20;
  record.MB = 50;
  record.FWAuthenticationOffset[31] = 0xFF;
  record.PSIDInfo = std::string(32, 'P');
  record.MSIDInfo = std::string(16, 'M');

  _TestProcedureStruct copy = record;
  EXPECT_EQ(std::memcmp(static_cast<TestProcedureFields*>(&copy), static_cast<TestProcedureFields*>(&record),
                        sizeof(TestProcedureFields)),
            0);
  EXPECT_EQ(copy.PSIDInfo, record.PSIDInfo);
  // Changing the source after the copy shows that the copy owns its text.
  record.PSIDInfo[0] = 'x';
  EXPECT_EQ(copy.PSIDInfo, std::string(32, 'P'));

  record.Clear();
  EXPECT_TRUE(AllPlainBytesZero(record));
  EXPECT_TRUE(record.PSIDInfo.empty());
  EXPECT_TRUE(record.MSIDInfo.empty());
  EXPECT_EQ(+copy.SerialLength, 20);
}

}  // namespace
