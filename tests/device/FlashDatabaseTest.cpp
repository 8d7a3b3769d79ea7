/*
 * Checks how a flash database file becomes a list of part names and a filled FlashRecord. The
 * first line of FlashDB/Flash.SET names the section; in it, numbered A or B keys list the parts,
 * and a key with the part's name holds up to 69 numbers, stored by position and read as hex or
 * decimal. LoadFlashDbEntry joins the steps: it refreshes SectionName, looks up PartName in that
 * section and parses the value. Many tests preset names or fields with marker values, because they
 * check what a short, broken or missing input leaves untouched.
 */
#include "device/FlashDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Convert.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kHeader = "[QV5813RN-DataBase-V1.23]\r\n";

// A data line of the given number of fields; field k holds k + 1 (written in its base).
std::string DataLine(int fields, const char* separator = ",") {
  // Field 13, a hex position, is written as 0E for the value 14, so a parser that used the wrong
  // base there would fail or store another number.
  std::string line;
  for (int k = 0; k < fields; ++k) {
    if (k > 0) line += separator;
    line += IsFlashDbHexField(k) ? platform::Format("%02X", k + 1) : platform::Format("%d", k + 1);
  }
  return line;
}

class FlashDatabaseTest : public test_support::ToolkitTest {
 protected:
  void WriteDatabase(const std::string& content) { WriteFile("FlashDB/Flash.SET", content); }

  // The part name is the lookup key of LoadFlashDbEntry, so it has to be set before the call; the
  // rest starts as zero.
  FlashRecord Record(const char* partName) {
    FlashRecord record{};
    platform::CopyToField(record.PartName, partName);
    return record;
  }
};

TEST_F(FlashDatabaseTest, RecordLayoutPinsTheFieldsTheEngineCopies) {
  FlashRecord record{};
  record.Fields[0] = 0x2C;
  record.Fields[68] = -2;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(bytes[96], 0x2C);
  int32_t last;
  // Field 68 lies at 96 + 68 * 4 = 368, so the 69 fields are four bytes each without gaps and end
  // at 372. A negative value checks all four bytes.
  std::memcpy(&last, bytes + 368, sizeof last);
  EXPECT_EQ(last, -2);
  EXPECT_EQ(kFlashRecordParameterOffset + kFlashRecordParameterBytes, 608u);
}

TEST_F(FlashDatabaseTest, SectionNameIsTheTextBetweenTheFirstCharacterAndTheFirstBracket) {
  struct Case {
    std::string firstLine;
    const char* expected;
  } cases[] = {
      {"[QV5813RN-DataBase-V1.23]", "QV5813RN-DataBase-V1.23"},
      {"[QV5813RN-DataBase-V1]; comment ]", "QV5813RN-DataBase-V1"},
      {"xQV5813RN-DataBase-2]", "QV5813RN-DataBase-2"},  // the first character is skipped whatever it is
      {"[QV5813RN-DataBase-no-bracket", "previous"},
      // Longer than the field: cut at 31 characters.
      {"[QV5813RN-DataBase-0123456789ABCDEFGHIJ]", "QV5813RN-DataBase-0123456789ABC"},
      // The "]" beyond the first 127 characters is not seen.
      {"[" + std::string(130, 'x') + "]", "previous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    WriteDatabase(c.firstLine + "\r\nA0=Part\r\n");
    char name[32];
    // The marker shows whether the call wrote a name: it survives when no closing bracket is
    // found. The field of 32 characters keeps one for the terminator, hence the cut at 31.
    platform::CopyToField(name, "previous");
    ReadFlashDbSectionName(name);
    EXPECT_EQ(platform::FieldText(name), c.expected);
  }
}

TEST_F(FlashDatabaseTest, SectionNameStaysWithoutTheFile) {
  char name[32];
  platform::CopyToField(name, "previous");
  ReadFlashDbSectionName(name);
  EXPECT_EQ(platform::FieldText(name), "previous");
}

TEST_F(FlashDatabaseTest, IndexListEndsAtAMissingEmptyOrEndKey) {
  struct Case {
    const char* keys;
    std::vector<std::string> released;
  } cases[] = {
      {"A0=P0\r\nA1=P1\r\nA3=P3\r\n", {"P0", "P1"}},          // A2 missing
      {"A0=P0\r\nA1=\r\nA2=P2\r\n", {"P0"}},                  // A1 empty
      {"A0=P0\r\nA1=[END]\r\nA2=P2\r\n", {"P0"}},             // A1 ends the list
      {"a1=P1\r\nA0=P0\r\n", {"P0", "P1"}},                   // file order and case do not matter
      {"B0=P0\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteDatabase(std::string(kHeader) + c.keys);
    // Keys are looked up by number from A0 upwards until one gives no part, so a gap hides the
    // parts after it, as P3 in the first case.
    EXPECT_EQ(ReadFlashDbPartNames("QV5813RN-DataBase-V1.23", false), c.released);
  }
}

TEST_F(FlashDatabaseTest, BetaListReadsOnlyTheBKeys) {
  WriteDatabase(std::string(kHeader) + "A0=Released\r\nB0=Beta0\r\nB1=Beta1\r\nB2=[END]\r\n");
  EXPECT_THAT(ReadFlashDbPartNames("QV5813RN-DataBase-V1.23", true), ElementsAre("Beta0", "Beta1"));
  EXPECT_THAT(ReadFlashDbPartNames("QV5813RN-DataBase-V1.23", false), ElementsAre("Released"));
  // A section that is not in the file gives an empty list, not an error.
  EXPECT_THAT(ReadFlashDbPartNames("Other", false), IsEmpty());
}

// The list is read from one reading of the file, however long the database is.
TEST_F(FlashDatabaseTest, AListOfFourThousandPartsIsReadAtOnce) {
  constexpr int kParts = 4000;
  std::string content = kHeader;
  // The numbers have to run from 0 without a gap, since the list ends at the first missing key.
  for (int n = 0; n < kParts; ++n) content += platform::Format("A%d=Part%04d\r\n", n, n);
  // The list does not need these lines; they make the file long, so that reading it again for each
  // name would show in the time.
  for (int n = 0; n < kParts; ++n) content += platform::Format("Part%04d=%s\r\n", n, DataLine(kFlashDbFieldCount).c_str());
  WriteDatabase(content);
  // The thread's own processor time, which a busy machine does not stretch.
  const auto cpuSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  const double start = cpuSeconds();
  const std::vector<std::string> names = ReadFlashDbPartNames("QV5813RN-DataBase-V1.23", false);
  const double spent = cpuSeconds() - start;
  ASSERT_EQ(names.size(), static_cast<size_t>(kParts));
  EXPECT_EQ(names.back(), "Part3999");
  EXPECT_LT(spent, 2.0);  // one reading of the file per name took about 37 s
}

TEST_F(FlashDatabaseTest, ParsesTheSixtyNineFieldsByTheBaseOfTheirPosition) {
  FlashRecord record = Record("Part");
  // The 70th value is 70, not zero, so storing it would show in the bytes after the last field,
  // which are counted below.
  ParseFlashDbEntry(record, DataLine(70));  // the 70th field is ignored
  for (int k = 0; k < kFlashDbFieldCount; ++k) {
    SCOPED_TRACE(k);
    // "10" written in a hex position reads 16, in a decimal one 10.
    EXPECT_EQ(record.Fields[k], k + 1);
  }
  // Fourteen equal texts reach field 13, where hex starts again after the decimal fields, so the
  // same "10" gives 16, then 10, then 16.
  ParseFlashDbEntry(record, "10 10 10 10 10 10 10 10 10 10 10 10 10 10");
  EXPECT_EQ(record.Fields[0], 0x10);
  EXPECT_EQ(record.Fields[6], 10);
  EXPECT_EQ(record.Fields[13], 0x10);
  // 372 is the end of the 69 fields (96 + 69 * 4); the 244 bytes from there on have to stay as
  // zeroed by Record.
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(&record) + 372;
  EXPECT_EQ(std::count(tail, tail + 244, 0), 244);
}

TEST_F(FlashDatabaseTest, FlashIdFieldsAreHexDigitsAndDecimalFieldsMayBeSigned) {
  FlashRecord record = Record("Part");
  ParseFlashDbEntry(record, "2C,84,64,54,a9,ff,-12,+7 , 0,1,2,3,4,FFFFFFFF");
  EXPECT_EQ(record.Fields[0], 0x2C);
  EXPECT_EQ(record.Fields[4], 0xA9);
  EXPECT_EQ(record.Fields[5], 0xFF);
  EXPECT_EQ(record.Fields[6], -12);
  EXPECT_EQ(record.Fields[7], 7);
  EXPECT_EQ(record.Fields[8], 0);
  EXPECT_EQ(record.Fields[13], -1);  // eight hex digits are the 32-bit pattern
}

TEST_F(FlashDatabaseTest, RunsOfSeparatorsCountAsOne) {
  FlashRecord record = Record("Part");
  // Leading separators make no empty first field, and the double comma does not shift 64 from
  // field 2. A value can therefore not be left blank in the middle of a line: the later ones would
  // move down.
  ParseFlashDbEntry(record, " \t2C ,\t84,,64 , 54\t\t,A9, 00 ,\t12 ");
  EXPECT_EQ(record.Fields[0], 0x2C);
  EXPECT_EQ(record.Fields[1], 0x84);
  EXPECT_EQ(record.Fields[2], 0x64);
  EXPECT_EQ(record.Fields[5], 0);
  EXPECT_EQ(record.Fields[6], 12);
}

TEST_F(FlashDatabaseTest, AShorterValueLeavesTheEarlierPartsHigherFields) {
  FlashRecord record = Record("Part");
  ParseFlashDbEntry(record, DataLine(69));
  // Ten values write fields 0 to 9, and the rest keep the numbers of the earlier parse. Reusing a
  // record for another part can so mix the two.
  ParseFlashDbEntry(record, "01 02 03 04 05 06 0 0 0 0");
  EXPECT_EQ(record.Fields[9], 0);
  EXPECT_EQ(record.Fields[10], 11);
  EXPECT_EQ(record.Fields[68], 69);
}

TEST_F(FlashDatabaseTest, ABadNumberRaisesTheConversionErrorAfterTheFieldsBeforeIt) {
  struct Case {
    const char* value;
    int badField;
  } cases[] = {
      {"2C 84 0x1F 54 A9 00", 2},  // "0x" is not allowed in a hex position
      {"2C 84 64 54 A9 00 12 3x", 7},
      {"2C 84 64 54 A9 00 12 34 56 78 90 11 12 G1", 13},
      {"2C 84 64 54 A9 123456789", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FlashRecord record = Record("Part");
    // None of the values below is -7, so a field still holding it was not written. The parse
    // stores as it goes and undoes nothing when it throws: for "3x" at field 7, fields 0 to 6 are
    // already changed.
    std::fill(std::begin(record.Fields), std::end(record.Fields), -7);
    EXPECT_THROW(ParseFlashDbEntry(record, c.value), platform::ConvertError);
    EXPECT_EQ(record.Fields[0], 0x2C);
    EXPECT_NE(record.Fields[c.badField - 1], -7);
    EXPECT_EQ(record.Fields[c.badField], -7);
    EXPECT_EQ(record.Fields[c.badField + 1], -7);
  }
}

TEST_F(FlashDatabaseTest, LoadsAPartFromTheSectionNamedInTheFirstLine) {
  WriteDatabase(std::string(kHeader) + "A0=B16A_TLC_512Gb\r\nB16A_TLC_512Gb=" + DataLine(69, " ") + "\r\n");
  FlashRecord record = Record("B16A_TLC_512Gb");
  EXPECT_TRUE(LoadFlashDbEntry(record));
  EXPECT_EQ(platform::FieldText(record.SectionName), "QV5813RN-DataBase-V1.23");
  EXPECT_EQ(platform::FieldText(record.PartName), "B16A_TLC_512Gb");
  EXPECT_EQ(record.Fields[0], 1);
  EXPECT_EQ(record.Fields[68], 69);
}

TEST_F(FlashDatabaseTest, ADataLineLongerThanTheReadLimitIsCutThere) {
  // Fields 0 to 9 fit in the first 2047 characters; field 10 starts beyond them.
  std::string value = DataLine(10, " ") + std::string(kFlashDbMaxLineLength, ' ') + "77";
  WriteDatabase(std::string(kHeader) + "Long=" + value + "\r\n");
  FlashRecord record = Record("Long");
  // If the text beyond the limit were read, 77 would replace this marker; the cut itself raises no
  // error.
  record.Fields[10] = -1;
  EXPECT_TRUE(LoadFlashDbEntry(record));
  EXPECT_EQ(record.Fields[9], 10);
  EXPECT_EQ(record.Fields[10], -1);
}

TEST_F(FlashDatabaseTest, AMissingPartShowsItsNameAndTheFileAndKeepsTheRecord) {
  WriteDatabase(std::string(kHeader) + "Known=" + DataLine(69) + "\r\nEmpty=\r\n");
  // A key with an empty value counts as missing, just like an absent one.
  for (const char* part : {"Unknown", "Empty"}) {
    SCOPED_TRACE(part);
    FlashRecord record = Record(part);
    record.Fields[0] = 0x45;
    EXPECT_THAT(OkEachMessage(1, [&] { EXPECT_FALSE(LoadFlashDbEntry(record)); }),
                ElementsAre(std::string("Can't find flash information for ") + part + " at " + Folder() +
                                      "FlashDB/Flash.SET file"));
  }
}

TEST_F(FlashDatabaseTest, AMissingFileShowsTheNotFoundMessage) {
  FlashRecord record = Record("Known");
  // The name is set beforehand to show that a missing file does not clear it; the message is the
  // same as for a missing part.
  platform::CopyToField(record.SectionName, "QV5813RN-DataBase-V1.23");
  EXPECT_THAT(OkEachMessage(1, [&] { EXPECT_FALSE(LoadFlashDbEntry(record)); }),
              ElementsAre("Can't find flash information for Known at " + Folder() + "FlashDB/Flash.SET file"));
  EXPECT_EQ(platform::FieldText(record.SectionName), "QV5813RN-DataBase-V1.23");
}

TEST_F(FlashDatabaseTest, AFirstLineWithoutBracketKeepsTheOlderSectionForTheLookup) {
  // Both sections hold the key Part with different numbers. Taking the broken section would give 1
  // and 7 in fields 0 and 6 instead of 0x0A and 70.
  WriteDatabase("[QV5813RN-DataBase-broken\r\nPart=01 02 03 04 05 06 7\r\n[Older]\r\nPart=0A 0B 0C 0D 0E 0F 70\r\n");
  FlashRecord record = Record("Part");
  platform::CopyToField(record.SectionName, "Older");
  EXPECT_TRUE(LoadFlashDbEntry(record));
  EXPECT_EQ(platform::FieldText(record.SectionName), "Older");
  EXPECT_EQ(record.Fields[0], 0x0A);
  EXPECT_EQ(record.Fields[6], 70);
}

TEST_F(FlashDatabaseTest, ABadFieldInTheFileReachesTheCaller) {
  WriteDatabase(std::string(kHeader) + "Part=2C 84 64 54 A9 00 twelve\r\n");
  FlashRecord record = Record("Part");
  // A malformed number is not turned into false and a message as a missing part is, so callers
  // have to handle the exception as well.
  EXPECT_THROW(LoadFlashDbEntry(record), platform::ConvertError);
  EXPECT_EQ(record.Fields[5], 0);
}

TEST_F(FlashDatabaseTest, FileNameMatchesWithoutRegardToCase) {
  // Both the folder and the file name differ in case from FlashDB/Flash.SET. The single number
  // also shows that a short line is enough for success.
  WriteFile("flashdb/Flash.Set", std::string(kHeader) + "Part=2C\r\n");
  FlashRecord record = Record("Part");
  EXPECT_TRUE(LoadFlashDbEntry(record));
  EXPECT_EQ(record.Fields[0], 0x2C);
}

}  // namespace
