// The light-switch table file: reading into the page's list, writing it back, the option rules
// and the PCIe mirror.

#include "config/LightSwitchTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Files.h"
#include "tests/config/LightSwitchTest.h"

namespace {

// Groups (one with an empty second field, one with no fields at all), every UI type in both
// number formats, empty fields (a value, an option) and values that match no option.
const std::vector<std::string> kSampleTable = {
    "QVX-TEST-0001,,,",
    "General,GEN,180h,",
    "1,OutputUART,1h,hex,2h,0,1,check,2,0h/Disable,1h/Enable,",
    "1,Feature Bit,1,dec,3h,4,1,check,2,0/Off,1/On,",
    "1,Link Mode,13h,hex,4h,0,8,drop,2,3h/A,13h/B,",
    "1,Unknown Choice,7h,hex,5h,0,4,drop,2,1h/One,2h/Two,",
    "1,Unknown Switch,2,dec,5h,4,1,check,2,0/Off,1/On,",
    "1,Level,2,dec,6h,0,8,drop,3,0/Low,1/Mid,2/High,",
    "1,Vendor ID,1E4Bh,hex,10h,0,16,text,0,",
    "1,Threshold,1000,dec,12h,0,16,text,0,",
    "1,Tag,AB CD,str,20h,0,64,text,0,",
    "1,Empty Value,,dec,28h,0,8,text,0,",
    "1,Reserved,5,dec,29h,0,8,slider,0,",
    "Spare,,300h,",
    "1,Plain Option,,hex,0h,0,8,drop,2,Plain,1h/One,",
    "1,Gap Option,2h,hex,1h,0,4,drop,3,1h/One,,2h/Two,",
    ",,,",
};

// Adds nothing to the shared fixture; the separate name only gives these tests their own suite.
class LightSwitchTableTest : public test_support::LightSwitchTest {};

TEST_F(LightSwitchTableTest, ATableReadSavedAndReadAgainIsUnchangedByteForByte) {
  // The text as written is kept here because the table's own path is overwritten by the save
  // below, which leaves nothing on disk to compare with.
  const std::string stored = WriteTable(kSampleTable);
  ASSERT_EQ(OkEachMessage(0, [this] { EXPECT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV()); }),
            std::vector<std::string>{});
  EXPECT_EQ(Pages().lightSwitchPage.Edit_LightSwitchVer.Text(), "QVX-TEST-0001");
  // Labels for the values that name an option as a whole (13h is B, not A's 3h); the others as
  // read (an option without "/" stands for no value).
  EXPECT_EQ(ShownValues(), (std::vector<std::string>{"", "Enable", "On", "B", "7h", "2", "High", "1E4Bh", "1000",
                                                     "AB CD", "", "5", "", "", "Two", ""}));
  // The version line goes to its own edit box and not to the list, so row n comes from
  // kSampleTable[n + 1]; rows[12] is the "Spare" line at index 13.
  const std::vector<std::string> rows = Rows();
  // A group row has its name in the first column, and its second and third fields land in the
  // columns where an item has its format and offset. An item row leaves the first column empty
  // instead.
  EXPECT_EQ(rows[0], "General|||GEN|180h");
  EXPECT_EQ(rows[12], "Spare||||300h");
  EXPECT_EQ(rows[10], "|Empty Value||dec|28h|0|8|text|0|");
  // The empty second option keeps its place, so "2h/Two" stays the third of three. The row also
  // has a field between the count and the options that the file does not have: 2 here, empty on
  // row 10, which has no options.
  EXPECT_EQ(rows[14], "|Gap Option|Two|hex|1h|0|4|drop|3|2|1h/One||2h/Two");

  ASSERT_EQ(OkEachMessage(0, [this] { EXPECT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0)); }),
            std::vector<std::string>{});
  EXPECT_EQ(ReadTable(), stored);
  // Loading over a filled list must replace its rows; if they were appended, the list would be
  // twice as long here.
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(Rows(), rows);
}

// Rows that an earlier writer turned into other lines: an item without name and value (not a
// group), a value of a type without an editor that looks like an option's number or label, and a
// value that is the text of an option without "/".
TEST_F(LightSwitchTableTest, ItemsThatLookLikeOtherRowsAreSavedAsRead) {
  const std::vector<std::string> items = {
      "1,,,dec,30h,0,8,text,0,",
      "1,Slide,03h,hex,31h,0,8,slider,2,1h/Low,3h/High,",
      "1,Slide Label,High,hex,31h,0,8,slider,2,1h/Low,3h/High,",
      "1,Keep,5h,hex,32h,0,8,drop,2,5h,1h/One,",
  };
  // Each item gets a table of its own behind a group row, so a failure names the one item that
  // changed.
  for (const std::string& item : items) {
    SCOPED_TRACE(item);
    const std::string stored = WriteTable({"QVX-1,,,", "Group,G,0h,", item});
    ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
    const std::vector<std::string> rows = Rows();
    ASSERT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0));
    // The slider's 03h must stay 03h and its High must not become 3h, since options are applied
    // only to types with an editor. In the last item the option "5h" has no "/", so it is only a
    // text and 5h stays a value without an option.
    EXPECT_EQ(ReadTable(), stored);
    ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
    EXPECT_EQ(Rows(), rows);
  }
}

TEST_F(LightSwitchTableTest, ValuesOfOptionItemsAreWrittenAsTheNumbersOfTheirOptions) {
  // 03h equals option 3h as a number and is saved as 3h. 0A is no decimal number, so it is kept as
  // read, although as hexadecimal it would be 10 and hit "Ten". 1h matches the option spelled 01h
  // and is still saved as 1h, so the option's own spelling is not copied.
  WriteTable({"QVX-1,,,", "1,Speed,03h,hex,0h,0,4,drop,3,1h/Gen1,2h/Gen2,3h/Gen3,", "1,Lane,0A,dec,1h,0,8,drop,1,10/Ten,",
              "1,Switch,1h,hex,2h,0,1,check,2,0h/Off,01h/On,"});
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(ShownValues(), (std::vector<std::string>{"Gen3", "0A", "On"}));
  ASSERT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0x00FF));
  const std::string body = "QVX-1,,,\r\n"
                           "1,Speed,3h,hex,0h,0,4,drop,3,1h/Gen1,2h/Gen2,3h/Gen3,\r\n"
                           "1,Lane,0A,dec,1h,0,8,drop,1,10/Ten,\r\n"
                           "1,Switch,1h,hex,2h,0,1,check,2,0h/Off,01h/On,\r\n";
  // The first CRC covers the lines before the CRC line, line ends included; the second is the
  // number handed to the save, here 0x00FF.
  EXPECT_EQ(ReadTable(), body + platform::ToCrLf(CrcLineText(Crc16(Bytes(body)), 0x00FF)));
}

TEST_F(LightSwitchTableTest, TablesThatCannotBeReadLeaveTheListEmpty) {
  // A good table is loaded first so that the list has a row to lose. Only the first case below
  // proves the clearing, because the later ones start from a list already empty.
  WriteTable({"QVX-1,,,", "Group,G,0h,"});
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  ASSERT_EQ(Pages().lightSwitchPage.ListView_LightSwitch.ItemCount(), 1);
  struct Case {
    const char* content;  // null: no file
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "file not found"},
      {"qvx-1,,,\r\nGroup,G,0h,\r\n", "LightSwitch File version is not correct"},
      {"", "LightSwitch File version is not correct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The file of the case before must go, or the case without content would find a table to read.
    platform::DeleteFile(TablePath());
    if (c.content != nullptr) WriteFile("Config/Prod_LightSwitch.csv", c.content);
    const std::vector<std::string> messages =
        OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.LoadLightSwitchCSV()); });
    ASSERT_EQ(messages.size(), 1u);
    // Only the missing file's message carries the path. An empty file has no version line and so
    // gets the version message.
    EXPECT_EQ(messages[0], c.content != nullptr ? c.message : TablePath() + " file not found");
    EXPECT_EQ(Pages().lightSwitchPage.ListView_LightSwitch.ItemCount(), 0);
  }
}

TEST_F(LightSwitchTableTest, ReadingEndsAtTheCrcLineAndTakesLinesOfAnyLength) {
  const std::string longName(3000, 'N');
  // Group B stands after the CRC line and must not reach the list.
  WriteFile("Config/Prod_LightSwitch.csv", "QVX-1,,,\r\nA,a,0h,\r\n1," + longName +
                                               ",1,dec,0h,0,1,text,0,\r\nCRCX,1234h,0000h,\r\nB,b,10h,\r\n");
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A|||a|0h", "|" + longName + "|1|dec|0h|0|1|text|0|"}));
}

// A failed save leaves the old table whole and is told; nothing is left beside it.
TEST_F(LightSwitchTableTest, AFailedSaveLeavesTheOldTableAndIsTold) {
  const std::string stored = WriteTable(kSampleTable);
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  // With the list emptied, a save that got through would write a different table, so the
  // comparison with the stored text can tell the two apart.
  Pages().lightSwitchPage.ListView_LightSwitch.ClearItems();
  platform::SetReadOnly(TablePath(), true);
  const std::vector<std::string> messages =
      OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0)); });
  EXPECT_EQ(messages, std::vector<std::string>{TablePath() +
                                               " Cannot Access!\nMaybe you open this file, please close it and try again"});
  EXPECT_EQ(ReadTable(), stored);
  // The exact folder listing would also show a temporary file left behind by the save.
  EXPECT_EQ(platform::ListFolder(InFolder("Config"), "*"), (std::vector<std::string>{"Prod.ini", "Prod_LightSwitch.csv"}));
}

// The seven mirror items show the configuration's fields while ShowMostUsedCID is set, and a
// save stores the chosen options into the record, set or not.
TEST_F(LightSwitchTableTest, MirrorItemsShowAndStoreTheConfigurationFields) {
  const std::vector<std::string> table = {
      "QVX-1,,,",
      "1,Maximum Link Speed,1h,hex,14h,0,4,drop,3,1h/Gen1,2h/Gen2,3h/Gen3,",
      "1,Maximum Link Width,1h,hex,14h,4,3,drop,3,1h/X1,2h/X2,4h/X4,",
      "1,OutputUART,0h,hex,2h,0,1,check,2,0h/Disable,1h/Enable,",
      "1,Thermal throttle,0h,hex,10h,0,1,check,2,0h/Disable,1h/Enable,",
      "1,Active State Power Management Support,0h,hex,15h,2,2,drop,4,0h/No,1h/L0s,2h/L1,3h/L0s & L1,",
      "1,ASPM PM L1.1 Supported,0h,hex,20h,3,1,check,2,0h/Disable,1h/Enable,",
      "1,ASPM PM L1.2 Supported,0h,hex,20h,2,1,check,2,0h/Disable,1h/Enable,",
  };
  WriteTable(table);
  // Every field is set to something other than the table's value, so the source of each shown
  // value is plain. Speed and width hold an option's position, counted from 0: width 2 is X4,
  // whose number is 4h.
  MPParameter.PCIeSpeedIndex = 2;
  MPParameter.PCIeLaneIndex = 2;
  MPParameter.EnOutputUART = 1;
  MPParameter.EnThermalThrottle = 1;
  MPParameter.ASPMSupport = 3;
  MPParameter.ASPM_L1_1 = 1;
  MPParameter.ASPM_L1_2 = 1;

  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(ShownValues(), (std::vector<std::string>{"Gen1", "X1", "Disable", "Disable", "No", "Disable", "Disable"}));
  SystemIniSetting.ShowMostUsedCID = 1;
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(ShownValues(),
            (std::vector<std::string>{"Gen3", "X4", "Enable", "Enable", "L0s & L1", "Enable", "Enable"}));

  SystemIniSetting.ShowMostUsedCID = 0;
  // The reload matters: the list still shows the record's own values, and saving those would
  // change nothing. After it the rows show the table's options again, so the save has to bring
  // every field to 0.
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  ASSERT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0));
  // Gen1 has the number 1h but is stored as 0, its position. The unary plus promotes a small
  // integer type, so that a failure prints a number and not a character.
  EXPECT_EQ(+MPParameter.PCIeSpeedIndex, 0);
  EXPECT_EQ(+MPParameter.PCIeLaneIndex, 0);
  EXPECT_EQ(+MPParameter.EnOutputUART, 0u);
  EXPECT_EQ(+MPParameter.EnThermalThrottle, 0u);
  EXPECT_EQ(+MPParameter.ASPMSupport, 0);
  EXPECT_EQ(+MPParameter.ASPM_L1_1, 0u);
  EXPECT_EQ(+MPParameter.ASPM_L1_2, 0u);

  // A shown value that is no option's label leaves its field as it was.
  WriteTable({"QVX-1,,,", "1,Maximum Link Speed,9h,hex,14h,0,4,drop,1,1h/Gen1,",
              "1,OutputUART,5h,hex,2h,0,1,check,2,0h/Disable,1h/Enable,"});
  // Neither field starts at 0, so a save that fell back to the first option for 9h or 5h would be
  // noticed.
  MPParameter.PCIeSpeedIndex = 2;
  MPParameter.EnOutputUART = 1;
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  ASSERT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0));
  EXPECT_EQ(+MPParameter.PCIeSpeedIndex, 2);
  EXPECT_EQ(+MPParameter.EnOutputUART, 1u);
}

// Two values match when both read as the same number, whatever their leading zeros, letter case
// or, in hexadecimal, missing "h"; otherwise only equal texts match. An empty value is not zero:
// it matches another empty one but not 0h.
TEST(LightSwitchItemTest, ValuesMatchAsWholeNumbersOrTexts) {
  struct Case {
    const char* a;
    const char* b;
    bool hex;
    bool match;
  };
  const Case cases[] = {
      {"13h", "3h", true, false}, {"3h", "03h", true, true},   {"1Fh", "1fh", true, true}, {"1", "1h", true, true},
      {"13", "3", false, false},  {"010", "10", false, true},  {"A", "10", false, false},  {"", "", true, true},
      {"Gen1", "Gen1", true, true}, {"Gen1", "gen1", true, false}, {"", "0h", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(LightSwitchValuesMatch(c.a, c.b, c.hex), c.match);
  }
  EXPECT_EQ(ReadLightSwitchNumber("FFFFFFFFFFFFFFFFh", true), UINT64_MAX);
  // One more than the largest 64-bit value is refused, not wrapped round to 0.
  EXPECT_EQ(ReadLightSwitchNumber("10000000000000000h", true), std::nullopt);
  EXPECT_EQ(ReadLightSwitchNumber("1h2", true), std::nullopt);
  // The type is found by a word inside the text, case-sensitively, and not by which word comes
  // first: "check" wins over "drop", and "drop" over "text".
  EXPECT_EQ(GetLightSwitchUIType("dropcheck"), kLightSwitchCheckBox);
  EXPECT_EQ(GetLightSwitchUIType("textdrop"), kLightSwitchDropList);
  EXPECT_EQ(GetLightSwitchUIType("edittext"), kLightSwitchEditBox);
  EXPECT_EQ(GetLightSwitchUIType("Check"), kLightSwitchOtherType);
}

}  // namespace
