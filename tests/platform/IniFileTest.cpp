#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "tests/support/TestEnvironment.h"

namespace {

using platform::IniFile;

class IniFileTest : public test_support::StationFolderTest {
 protected:
  std::string Path() const { return InFolder("Settings.ini"); }
};

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseAndIntegersAsTheyAreWritten) {
  WriteFile("Settings.ini",
            "; station settings\r\n"
            "[Option]\r\n"
            "Decimal=42\r\n"
            "Negative = -7 \r\n"
            "Hex=0x1F\r\n"
            "HexUpper=0XfF\r\n"
            "FullPattern=0xFFFFFFFF\r\n"
            "Text=  spaced value  \r\n"
            "Quoted=\"kept inside\"\r\n"
            "Empty=\r\n"
            "Word=abc\r\n"
            "Mixed=12abc\r\n"
            "TooLarge=4294967296\r\n"
            "Flag=5\r\n");
  IniFile ini(Path());
  struct Case {
    const char* key;
    int32_t expected;
  } cases[] = {
      {"decimal", 42},    {"NEGATIVE", -7},     {"hex", 0x1F},      {"HexUpper", 0xFF}, {"FullPattern", -1},
      {"Empty", 99},      {"Word", 99},         {"Mixed", 99},      {"TooLarge", 99},   {"Missing", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("OPTION", c.key, 99), c.expected) << c.key;
  EXPECT_EQ(ini.ReadString("option", "TEXT", "x"), "spaced value");
  EXPECT_EQ(ini.ReadString("Option", "Quoted", "x"), "kept inside");
  EXPECT_EQ(ini.ReadString("Option", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Option", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Other", "Text", "default"), "default");
  EXPECT_TRUE(ini.ReadBool("Option", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Option", "Word", false));
  EXPECT_TRUE(ini.ReadBool("Option", "Missing", true));
}

TEST_F(IniFileTest, MissingFileReadsDefaults) {
  IniFile ini(InFolder("Missing.ini"));
  EXPECT_EQ(ini.ReadInteger("A", "B", 3), 3);
  EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
  EXPECT_FALSE(ini.SectionExists("A"));
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToSectionOrFileAndKeepEverythingElse) {
  WriteFile("Settings.ini",
            "; header comment\n"
            "[First]\n"
            "Alpha=1\n"
            "; comment inside First\n"
            "Beta=2\n"
            "\n"
            "[Second]\n"
            "Gamma=3\n");
  IniFile ini(Path());
  ini.WriteInteger("FIRST", "beta", 20);     // replaced where it stands
  ini.WriteString("first", "Delta", "new");  // appended after the last line of its section
  ini.WriteBool("Third", "Flag", true);      // a new section at the end
  ini.WriteBool("Second", "Off", false);
  EXPECT_EQ(ReadFile("Settings.ini"),
            "; header comment\r\n"
            "[First]\r\n"
            "Alpha=1\r\n"
            "; comment inside First\r\n"
            "beta=20\r\n"
            "Delta=new\r\n"
            "\r\n"
            "[Second]\r\n"
            "Gamma=3\r\n"
            "Off=0\r\n"
            "[Third]\r\n"
            "Flag=1\r\n");
}

TEST_F(IniFileTest, WriteCreatesTheFile) {
  IniFile ini(Path());
  ini.WriteInteger("Section", "Key", 7);
  EXPECT_EQ(ReadFile("Settings.ini"), "[Section]\r\nKey=7\r\n");
  EXPECT_EQ(IniFile(Path()).ReadInteger("section", "key", 0), 7);
}

TEST_F(IniFileTest, SeesChangesMadeByAnotherWriter) {
  IniFile reader(Path());
  IniFile writer(Path());
  writer.WriteInteger("S", "K", 1);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 1);
  writer.WriteInteger("S", "K", 2);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 2);
}

TEST_F(IniFileTest, FailedWriteIsReportedAndLeavesTheFileWhole) {
  WriteFile("Settings.ini", "[S]\r\nK=1\r\n");
  ASSERT_TRUE(platform::SetReadOnly(Path(), true));
  IniFile ini(Path());
  EXPECT_THROW(ini.WriteInteger("S", "K", 2), platform::IniWriteError);
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=1\r\n");

  IniFile inMissingFolder(InFolder("NoSuchFolder/Settings.ini"));
  EXPECT_THROW(inMissingFolder.WriteInteger("S", "K", 2), platform::IniWriteError);
}

TEST_F(IniFileTest, DeferredWritesAreWrittenOnceAtCommitOrNotAtAll) {
  WriteFile("Settings.ini", "[S]\r\nK=1\r\n");
  IniFile ini(Path());
  {
    IniFile::DeferredWrites batch(ini);
    ini.WriteInteger("S", "K", 2);
    ini.WriteInteger("S", "L", 3);
    EXPECT_EQ(ini.ReadInteger("S", "L", 0), 3);
    EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=1\r\n");
    batch.Commit();
  }
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=2\r\nL=3\r\n");
  {
    IniFile::DeferredWrites abandoned(ini);
    ini.WriteInteger("S", "K", 9);
  }
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=2\r\nL=3\r\n");
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder) {
  WriteFile("Settings.ini", "[B]\nz=1\na=2\n[A]\nm=3\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "a"}));
  EXPECT_TRUE(ini.ValueExists("a", "M"));
  ini.DeleteKey("B", "z");
  ini.EraseSection("A");
  EXPECT_EQ(ReadFile("Settings.ini"), "[B]\r\na=2\r\n");
}

}  // namespace
