// The light-switch option block built from the table: every item at its byte and bits, every
// other bit as the base image holds it, and items that do not fit refused with the block unwritten.

#include "config/LightSwitchBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "device/Crc16.h"
#include "device/FirmwareFiles.h"
#include "device/FlashType.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "tests/config/LightSwitchTest.h"

namespace {

using Block = std::vector<uint8_t>;

constexpr uint8_t kBase = 0xA5;  // 1010 0101: set and clear bits beside every field

// Every test starts with a full-size block of A5h bytes in the Firmware folder. The build takes
// that file as its base and writes its result over it, so a test that builds several times has to
// write the block anew before each build that needs a clean base.
class LightSwitchBlockTest : public test_support::LightSwitchTest {
 protected:
  LightSwitchBlockTest() {
    platform::CreateDirectories(InFolder("Firmware"));
    WriteBlock(Block(kLightSwitchBlockSize, kBase));
  }

  void WriteBlock(const Block& block) const { ASSERT_TRUE(platform::WriteFileBytes(BlockPath(), block)); }
  // A file that cannot be read gives an empty block, which then fails the comparison of size or
  // content.
  Block ReadBlock() const { return platform::ReadFileBytes(BlockPath()).value_or(Block()); }
  std::string BlockPath() const { return InFolder("Firmware/LightSwitch5813.bin"); }

  // Writes the table, loads it into the page and builds the block; the messages shown.
  std::vector<std::string> Build(const std::vector<std::string>& lines, bool built = true, size_t messages = 0) {
    // The version row has to come first. Until a group row follows, item offsets count from 0: an
    // item at 7h lands at byte 007h.
    std::vector<std::string> table = {"QVX-BLOCK,,,"};
    table.insert(table.end(), lines.begin(), lines.end());
    WriteTable(table);
    // The page builds from the rows it has loaded, so the table written above has to be loaded
    // before the build.
    EXPECT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
    return OkEachMessage(messages, [this, built] { EXPECT_EQ(Pages().lightSwitchPage.BuildLightSwitchBin(), built); });
  }
};

// One table and the bytes it must change. An empty list of bytes means that the build succeeds but
// leaves the block as it was.
struct PlacementCase {
  const char* name;
  std::vector<std::string> lines;
  // The address counts from the start of the block, group base included, and the value is the
  // whole merged byte. For 5 in bits 2 to 4, A5h is cleared to A1h in those bits and 5 shifted by
  // 2 adds 14h, which gives B5h. A 7 in the two bits 4 and 5 is cut to 3: 85h with 30h added is
  // B5h too. For 12 bits of FFFh the second byte keeps its upper half, so A5h becomes AFh.
  std::vector<std::pair<uint16_t, uint8_t>> bytes;  // the bytes that differ from the base image
};

// Item lines and the bytes they give, from a block of A5h bytes (1010 0101).
const PlacementCase kPlacements[] = {
    {"hex check box sets its bit at base + offset",
     {"PCIe,P,200h,", "1,Bit,1h,hex,10h,3,1,check,2,0h/Disable,1h/Enable,"},
     {{0x210, 0xAD}}},
    {"hex check box clears its bit",
     {"PCIe,P,200h,", "1,Bit,0h,hex,10h,2,1,check,2,0h/Disable,1h/Enable,"},
     {{0x210, 0xA1}}},
    {"hex check box at bit 11 is bit 3 of the next byte",
     {"PCIe,P,200h,", "1,Bit,1h,hex,10h,11,1,check,2,0h/Disable,1h/Enable,"},
     {{0x211, 0xAD}}},
    {"decimal check box", {"1,Bit,1,dec,7h,1,1,check,2,0/Disable,1/Enable,"}, {{0x007, 0xA7}}},
    {"decimal edit box, bits 2 to 4 hold 5", {"1,Narrow,5,dec,20h,2,3,text,0,"}, {{0x020, 0xB5}}},
    {"decimal drop list at bit 10 goes into the next byte",
     {"1,Mode,3,dec,20h,10,2,drop,2,0/Off,3/All,"},
     {{0x021, 0xAD}}},
    {"hex edit box of 16 bits, least significant byte first",
     {"1,Word,1234h,hex,30h,0,16,text,0,"},
     {{0x030, 0x34}, {0x031, 0x12}}},
    {"hex edit box of 16 bits at bit 8 starts a byte further on",
     {"1,Word,1234h,hex,30h,8,16,text,0,"},
     {{0x031, 0x34}, {0x032, 0x12}}},
    {"decimal edit box of 16 bits leaves its bit position unused",
     {"1,Word,4660,dec,30h,8,16,text,0,"},
     {{0x030, 0x34}, {0x031, 0x12}}},
    {"hex edit box of 12 bits keeps the top half of its second byte",
     {"1,Twelve,FFFh,hex,40h,0,12,text,0,"},
     {{0x040, 0xFF}, {0x041, 0xAF}}},
    {"decimal edit box of 12 bits keeps all 12 bits",
     {"1,Twelve,4000,dec,40h,0,12,text,0,"},
     {{0x040, 0xA0}, {0x041, 0xAF}}},
    {"hex edit box of 64 bits", {"1,Key,0123456789ABCDEFh,hex,50h,0,64,text,0,"},
     {{0x050, 0xEF}, {0x051, 0xCD}, {0x052, 0xAB}, {0x053, 0x89}, {0x054, 0x67}, {0x055, 0x45}, {0x056, 0x23}, {0x057, 0x01}}},
    {"hex drop list of 16 bits writes only its byte",
     {"1,Choice,1FFh,hex,60h,0,16,drop,2,0h/Off,1FFh/Big,"},
     {{0x060, 0xFF}}},
    {"a value wider than its field stays in its bits",
     {"1,Two Bits,7,dec,70h,4,2,text,0,"},
     {{0x070, 0xB5}}},
    {"a value that matches no option is placed as it stands",
     {"1,Unmatched,7h,hex,71h,0,4,drop,1,1h/One,"},
     {{0x071, 0xA7}}},
    {"text item: the text, then spaces",
     {"1,Tag,AB,str,80h,0,64,text,0,"},
     {{0x080, 'A'}, {0x081, 'B'}, {0x082, ' '}, {0x083, ' '}, {0x084, ' '}, {0x085, ' '}, {0x086, ' '}, {0x087, ' '}}},
    {"hex item of another UI type is not placed", {"1,Slider,FFh,hex,90h,0,8,slider,0,"}, {}},
    {"decimal item of another UI type is placed as an edit box", {"1,Slider,9,dec,90h,0,8,slider,0,"}, {{0x090, 0x09}}},
    {"the last byte of the block", {"1,Last,0,dec,FFFh,0,8,text,0,"}, {{0xFFF, 0x00}}},
    {"items after a second group use its base; a base without h keeps the one before",
     {"A,a,100h,", "1,First,0,dec,1h,0,8,text,0,", "B,b,300h,", "1,Second,0,dec,1h,0,8,text,0,", "C,c,500,",
      "1,Third,0,dec,2h,0,8,text,0,"},
     {{0x101, 0x00}, {0x301, 0x00}, {0x302, 0x00}}},
};

TEST_F(LightSwitchBlockTest, EveryItemTakesItsBitsAndNothingElseChanges) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.name);
    // The build before this one wrote its result into the same file; without a fresh base its
    // bytes would show up as differences here.
    WriteBlock(Block(kLightSwitchBlockSize, kBase));
    ASSERT_EQ(Build(c.lines), std::vector<std::string>{});
    // The expectation is the untouched base with only the listed bytes replaced, so a stray write
    // anywhere in the 4096 bytes is found.
    Block expected(kLightSwitchBlockSize, kBase);
    for (const auto& [address, value] : c.bytes) expected[address] = value;
    const Block block = ReadBlock();
    ASSERT_EQ(block.size(), kLightSwitchBlockSize);
    for (size_t i = 0; i < block.size(); ++i) {
      // Reports each wrong byte with its address and goes on, so one run shows the full extent of
      // a misplaced field. The unary plus makes the bytes print as numbers.
      if (block[i] != expected[i]) ADD_FAILURE() << std::hex << "byte " << i << ": " << +block[i] << ", expected " << +expected[i];
    }
  }
}

TEST_F(LightSwitchBlockTest, TheTableIsRewrittenWithTheBlocksCrc) {
  // The item's value is given as the option name Enable. After the build the table holds the
  // option's number 1h in its place.
  const std::vector<std::string> lines = {"QVX-BLOCK,,,", "PCIe,P,200h,", "1,Bit,Enable,hex,10h,3,1,check,2,0h/Disable,1h/Enable,"};
  // Build puts the version row in front itself, so the first line is left out here.
  Build({lines.begin() + 1, lines.end()});
  const Block block = ReadBlock();
  // The CRC expected in the table is that of the block as built, read back from the file, not that
  // of the base image.
  EXPECT_EQ(ReadTable(), TableText({"QVX-BLOCK,,,", "PCIe,P,200h,", "1,Bit,1h,hex,10h,3,1,check,2,0h/Disable,1h/Enable,"},
                                   Crc16(block)));
}

// Items that reach past the block's end, or whose numbers are none, are each named; neither the
// block nor the table is written, and the run start learns of it.
TEST_F(LightSwitchBlockTest, ItemsThatDoNotFitAreRefusedAndNothingIsWritten) {
  // "Fits" is valid and still must not reach the block, since one bad item stops the whole build.
  // F00h + 100h is 1000h, one past the last byte FFFh. A word at FFFh needs a second byte, bit
  // 32768 lies in byte 4096, 40000 bits take 5000 bytes, and eight characters from FFCh end at
  // 1003h. The count x is no number and the offset 12 lacks its h. The group Top sets the base
  // back to 0, so the items after it fail for their own reasons.
  const std::vector<std::string> lines = {
      "1,Fits,0,dec,10h,0,8,text,0,",
      "High,H,F00h,",
      "1,Past The End,0,dec,100h,0,8,text,0,",
      "Top,T,0h,",
      "1,Word Across The End,1234h,hex,FFFh,0,16,text,0,",
      "1,Far Bit,1,dec,0h,32768,1,text,0,",
      "1,Huge Count,0,dec,0h,0,40000,text,0,",
      "1,Long Tag,ABCDEFGH,str,FFCh,0,64,text,0,",
      "1,No Count,0,dec,0h,0,x,text,0,",
      "1,No Offset,0,dec,12,0,8,text,0,",
      "Beyond,B,2000h,",
      "1,Check Beyond,1h,hex,0h,0,1,check,2,0h/Disable,1h/Enable,",
  };
  std::vector<std::string> table = {"QVX-BLOCK,,,"};
  table.insert(table.end(), lines.begin(), lines.end());
  // The stored text is kept for the comparison at the end, which shows that a refused build leaves
  // the table file alone too.
  const std::string storedTable = WriteTable(table);
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  // One message covers all eight refused items; a message for each would leave some unanswered
  // here.
  const std::vector<std::string> messages =
      OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.BuildLightSwitchBin()); });
  ASSERT_EQ(messages.size(), 1u);
  // Items appear in table order with offset, bit position and bit count as their rows give them.
  // The group base is not added: "Past The End" shows 100h although its address is 1000h.
  EXPECT_EQ(messages[0],
            "Light switch items that do not fit in the 4096-byte option block; the block is not written:\n"
            "Past The End (offset 100h, bit position 0, bit count 8)\n"
            "Word Across The End (offset FFFh, bit position 0, bit count 16)\n"
            "Far Bit (offset 0h, bit position 32768, bit count 1)\n"
            "Huge Count (offset 0h, bit position 0, bit count 40000)\n"
            "Long Tag (offset FFCh, bit position 0, bit count 64)\n"
            "No Count (offset 0h, bit position 0, bit count x)\n"
            "No Offset (offset 12, bit position 0, bit count 8)\n"
            "Check Beyond (offset 0h, bit position 0, bit count 1)");
  EXPECT_EQ(ReadBlock(), Block(kLightSwitchBlockSize, kBase));
  EXPECT_EQ(ReadTable(), storedTable);
}

TEST_F(LightSwitchBlockTest, ABlockFileOrTableThatCannotBeReadIsToldAndNothingIsWritten) {
  const std::string storedTable = WriteTable({"QVX-BLOCK,,,", "1,Byte,1,dec,0h,0,8,text,0,"});
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  const std::string cannotOpen = "Cannot Open " + BlockPath();

  platform::DeleteFile(BlockPath());
  EXPECT_EQ(OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.BuildLightSwitchBin()); }),
            std::vector<std::string>{cannotOpen});
  // The build must not create a block of its own when the base image is missing.
  EXPECT_FALSE(platform::FileExists(BlockPath()));

  // One byte more than the block size is already refused, with the same message as a missing file,
  // and the file keeps its length.
  WriteBlock(Block(kLightSwitchBlockSize + 1, kBase));
  EXPECT_EQ(OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.BuildLightSwitchBin()); }),
            std::vector<std::string>{cannotOpen});
  EXPECT_EQ(ReadBlock().size(), kLightSwitchBlockSize + 1);
  EXPECT_EQ(ReadTable(), storedTable);

  // A shorter base image is completed with zeros.
  WriteBlock(Block(16, kBase));
  EXPECT_EQ(OkEachMessage(0, [this] { EXPECT_TRUE(Pages().lightSwitchPage.BuildLightSwitchBin()); }),
            std::vector<std::string>{});
  // The first 16 bytes come from the short image and the rest are the zeros that complete it. The
  // item then replaces byte 0: its 8 bits at offset 0h hold the value 1.
  Block expected(kLightSwitchBlockSize, 0);
  std::fill_n(expected.begin(), 16, kBase);
  expected[0] = 1;
  EXPECT_EQ(ReadBlock(), expected);

  // A table with a version that was refused on loading (the list is then empty) is not rewritten
  // from the empty list.
  WriteBlock(Block(kLightSwitchBlockSize, kBase));
  // Written directly with explicit line ends, so the last comparison of this test is against the
  // exact bytes of the file.
  WriteFile("Config/Prod_LightSwitch.csv", "qvx-1,,,\r\n1,Byte,1,dec,0h,0,8,text,0,\r\n");
  // This load tells its own message and leaves the list empty, which is the state the build has to
  // recognise. The block is valid here, so the refusal can only come from the table.
  OkEachMessage(1, [this] { Pages().lightSwitchPage.LoadLightSwitchCSV(); });
  const std::vector<std::string> messages =
      OkEachMessage(1, [this] { EXPECT_FALSE(Pages().lightSwitchPage.BuildLightSwitchBin()); });
  EXPECT_EQ(messages, std::vector<std::string>{"Light switch table " + TablePath() +
                                               " cannot be read, the option block is not built"});
  EXPECT_EQ(ReadBlock(), Block(kLightSwitchBlockSize, kBase));
  EXPECT_EQ(ReadTable(), "qvx-1,,,\r\n1,Byte,1,dec,0h,0,8,text,0,\r\n");
}

// The sample configuration's table fits every flash family's sample block, copied into place as
// a run start copies it: its values land in the block's PCIe, power and vendor sections, and the
// rest of the image stays.
TEST_F(LightSwitchBlockTest, TheSampleTableFitsEverySampleBlock) {
  const std::string samples = STATION_BUILT_PROGRAM_FOLDER;
  ASSERT_TRUE(platform::CopyFile(samples + "Config/Default_LightSwitch.csv", TablePath()));
  const std::string sample = ReadTable();
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(ShownValue("Maximum Link Speed"), "Gen3");
  EXPECT_EQ(ShownValue("Maximum Link Width"), "X4");
  EXPECT_EQ(ShownValue("Active State Power Management Support"), "L1");
  // Loading and saving with no build between them must give the sample back byte for byte, so
  // neither step loses or reformats a row.
  ASSERT_TRUE(Pages().lightSwitchPage.SaveLightSwitchCSV(TablePath(), 0));
  EXPECT_EQ(ReadTable(), sample);

  for (int code = 0; code < static_cast<int>(kFlashTypeFolders.size()); ++code) {
    if (code == kSlcModeFlashType) continue;
    const std::string image = std::string(FlashTypeFolder(code)) + std::string(kLightSwitchImageName);
    SCOPED_TRACE(image);
    // The image goes into the folder of its flash type first, because CopyLightSwitchBin takes it
    // from there to the path that the build reads.
    platform::CreateDirectories(InFolder(std::string(FlashTypeFolder(code))));
    ASSERT_TRUE(platform::CopyFile(samples + image, InFolder(image)));
    ASSERT_TRUE(CopyLightSwitchBin(code));
    // Loaded again in every round, since the build of the round before rewrote the table file.
    ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
    EXPECT_EQ(OkEachMessage(0, [this] { EXPECT_TRUE(Pages().lightSwitchPage.BuildLightSwitchBin()); }),
              std::vector<std::string>{});
    // The image in the flash type's folder is still the original, as the build worked on the copy.
    // That makes it the reference for the bytes that must stay.
    const Block base = *platform::ReadFileBytes(InFolder(image));
    const Block block = ReadBlock();
    ASSERT_EQ(block.size(), kLightSwitchBlockSize);
    EXPECT_EQ(block[0x182] & 0x01, 0x01);  // OutputUART
    EXPECT_EQ(block[0x214], 0x43);         // link width 4 in bits 4-6, link speed 3 in bits 0-3
    // The mask picks bits 2 and 3; 08h there means that the two-bit field holds 2.
    EXPECT_EQ(block[0x215] & 0x0C, 0x08);  // power-management support L1
    EXPECT_EQ(block[0x220] & 0x0C, 0x0C);  // L1.1 and L1.2
    EXPECT_EQ(block[0x247], 4);            // power states
    EXPECT_EQ(block[0x390] & 0x01, 0x01);  // thermal throttle
    // The ten characters of the text are filled up with six spaces to the 16 bytes of the field.
    EXPECT_EQ(std::string(block.begin() + 0x600, block.begin() + 0x610), "QVX SAMPLE      ");
    // The image's firmware revision and RDT loops stay.
    EXPECT_TRUE(std::equal(base.begin() + 8, base.begin() + 16, block.begin() + 8));
    EXPECT_EQ(block[0xE00], base[0xE00]);
    EXPECT_EQ(block[0xE20], base[0xE20]);
  }
}

// The build from rows handed over as data (a run's port snapshot) needs neither the page nor the
// table file; it gives the block's CRC and leaves the table alone.
TEST_F(LightSwitchBlockTest, RowsHandedOverAsDataBuildTheBlock) {
  // The rows start out value-initialised, so the fields that are not set below hold their
  // defaults.
  std::vector<__LIGHT_SWITCH_ITEM> rows(2);
  rows[0].GroupRow = true;  // a group row: its base offset only
  rows[0].Offset = "200h";
  rows[1].ItemName = "Bit";
  // The value is the shown name of an option. The number to place, 1h, stands before the slash in
  // Options[1], counted from 0 like ShownOption.
  rows[1].ItemValue = "Enable";
  rows[1].ShownOption = 1;
  rows[1].Format = "hex";
  rows[1].Offset = "10h";
  rows[1].BitPosition = "3";
  rows[1].BitCount = "1";
  rows[1].UIType = "check";
  rows[1].OptionCount = "2";
  platform::CopyToField(rows[1].Options[0], "0h/Disable");
  platform::CopyToField(rows[1].Options[1], "1h/Enable");
  const std::string table = ReadTable();

  std::optional<uint16_t> crc;
  // This is the free function, not the page's method of the same name. It returns the CRC, or no
  // value when the build is refused.
  EXPECT_EQ(OkEachMessage(0, [&] { crc = BuildLightSwitchBin(rows); }), std::vector<std::string>{});
  Block expected(kLightSwitchBlockSize, kBase);
  // Base 200h plus offset 10h is 210h, and A5h with bit 3 set is ADh. The group row itself places
  // nothing.
  expected[0x210] = 0xAD;
  EXPECT_EQ(ReadBlock(), expected);
  ASSERT_TRUE(crc.has_value());
  // The CRC runs over the whole block, including the bytes that no row touched.
  EXPECT_EQ(*crc, Crc16(std::span<const uint8_t>(expected)));
  EXPECT_EQ(ReadTable(), table);

  // With the base this is 1200h, beyond the last byte FFFh.
  rows[1].Offset = "1000h";  // past the block's end
  EXPECT_EQ(OkEachMessage(1, [&] { crc = BuildLightSwitchBin(rows); }).size(), 1u);
  // The value from the first build must be gone, so a caller cannot take an old CRC for the result
  // of a refused build.
  EXPECT_FALSE(crc.has_value());
  // The file still holds the result of the first build, because the refusal comes before anything
  // is written.
  EXPECT_EQ(ReadBlock(), expected);
}

}  // namespace
