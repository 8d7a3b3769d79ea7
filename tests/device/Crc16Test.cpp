/*
 * Checks the CRC-16/ARC calculation in memory, over files, and as the line appended to a table
 * file. The nine digits "123456789" with their CRC 0xBB3D serve as the common reference.
 */
#include "device/Crc16.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

std::span<const uint8_t> AsciiBytes(const std::string& text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Crc16Test, IsCrc16Arc) {
  EXPECT_EQ(Crc16(AsciiBytes("123456789")), 0xBB3D);
  EXPECT_EQ(Crc16({}, 0x1234), 0x1234);
  // Continuing over a second piece gives the CRC of the whole.
  EXPECT_EQ(Crc16(AsciiBytes("56789"), Crc16(AsciiBytes("1234"))), 0xBB3D);
}

class CrcFileTest : public test_support::StationFolderTest {};

TEST_F(CrcFileTest, FileCrcSkipsTheTailAndCrcLineIsAppendedInTextMode) {
  // Leaving out the last 4 bytes removes "TAIL", so the result is again that of the nine digits.
  WriteFile("t.csv", "123456789TAIL");
  EXPECT_EQ(FileCrc16(InFolder("t.csv"), 4), 0xBB3D);
  EXPECT_EQ(FileCrc16(InFolder("missing.csv")), 0);

  WriteFile("table.csv", "123456789");
  EXPECT_TRUE(AppendCrcLine(InFolder("table.csv"), 0x00FF));
  EXPECT_EQ(ReadFile("table.csv"), "123456789CRC,BB3Dh,00FFh,\r\n");
  EXPECT_FALSE(AppendCrcLine(InFolder("missing.csv"), 1));
  WriteFile("empty.csv", "");
  EXPECT_FALSE(AppendCrcLine(InFolder("empty.csv"), 1));  // a CRC of 0 writes no line
  EXPECT_EQ(ReadFile("empty.csv"), "");
}

}  // namespace
