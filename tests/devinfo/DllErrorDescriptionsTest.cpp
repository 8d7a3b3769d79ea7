/*
 * Pins the text that a failed library call adds to a port report. A summary carries a call number
 * and a return code; the describer turns them into a heading, a line for the call, usually a line
 * for the return code and, for some calls, detail blocks built from the rest of the summary. The
 * tables compare whole texts, line ends included. The plane option is global state that the detail
 * blocks read, so the fixture resets it after each test. The short list texts of the calls are
 * checked apart, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/SystemIni.h"
#include "devinfo/DllErrorDescriptions.h"
#include "devinfo/ReportDetailBlocks.h"
#include "tests/devinfo/ReportTestSummaries.h"

namespace {

using report_test::Failure;

// Begins the description of any failed call in the tables. For a call number without a description
// it is the whole text.
const std::string kHeader = "\r\n\r\n========   DLL Error Description   ========\r\n";

class DllErrorDescriptionsTest : public ::testing::Test {
 protected:
  // Two tests turn on ShowBadBlockByPlane in this global; without the reset, a later test would
  // get the by-plane blocks too.
  ~DllErrorDescriptionsTest() override { SystemIniSetting = __SYSTEM_INI{}; }

  // Starts with a text already in the string, as the function appends to a report. Cutting off the
  // four characters of STEP leaves the added part, so a call that adds nothing gives an empty
  // string.
  static std::string Description(const PortRunSummary& summary) {
    std::string text = "STEP";
    AppendDllErrorDescription(summary, text);
    return text.substr(4);
  }
};

// The call number alone decides whether there is a failure: 0x00 adds nothing even with return
// code 0x05, while call 0x09 with return code 0x00 is described in full. A code without a text of
// its own mostly gives Unknown Fail, but some calls, such as 0x02 and 0x0F, leave an empty line
// instead. Expected texts keep the spelling and line ends of the output.
TEST_F(DllErrorDescriptionsTest, LinesOfEachCallAndReturnCode) {
  struct Case {
    uint8_t call, returnCode;
    std::string expected;
  };
  const Case cases[] = {
      // No failed call: nothing, whatever the return code.
      {0x00, 0x00, ""},
      {0x00, 0x05, ""},
      // Calls without a description, and numbers the engine sets that name no library entry.
      {0x22, 0x01, kHeader},
      {0x2A, 0x01, kHeader},
      {0x2B, 0x01, kHeader},
      {0xF0, 0x00, kHeader},
      {0x3B, 0x01, kHeader},
      {0x05, 0x01, kHeader + "(0x05) : _QvxPtestChkGPIOSetting Report Fail\r\n(0x01) : GPIO Toggle Pin Error\r\n"},
      {0x05, 0x04, kHeader + "(0x05) : _QvxPtestChkGPIOSetting Report Fail\r\n(0x04) : Unknown Fail\r\n"},
      // Return code 0 is a failure value of these two calls.
      {0x09, 0x00,
       kHeader + "(0x09) : _QvxPtestTranDriveSettingTableToParamTable Report Fail\r\n"
                 "(0x00) : SLC Block Over Bound\r\n"},
      {0x09, 0x02,
       kHeader + "(0x09) : _QvxPtestTranDriveSettingTableToParamTable Report Fail\r\n"
                 "(0x02) : Calculate SLC Bank Error\r\n"},
      {0x19, 0x00, kHeader + "(0x19) : _QvxPtestSaveInfoBlock Report Fail\r\n(0x00) : Erase Block(Info) Fail\r\n"},
      {0x19, 0x04, kHeader + "(0x19) : _QvxPtestSaveInfoBlock Report Fail\r\n(0x04) : Erase Block(Index) Fail\r\n"},
      // Lines that do not depend on the return code.
      {0x02, 0x37, kHeader + "(0x02) : _QvxDataInVendorCmdReadGlobEraseCnt Report Fail\r\n\r\n"},
      {0x0F, 0x07, kHeader + "(0x0F) : _QvxPtestScanEraseBadBlock Report Fail\r\n\r\n"},
      {0x0F, 0x06,
       kHeader + "(0x0F) : _QvxPtestScanEraseBadBlock Report Fail\r\n(0x06) : Write Last SLC Map Error\r\n"},
      // The notice follows every return code.
      {0x0B, 0x00,
       kHeader + "(0x0B) : _QvxPtestTranRTC Report Fail\r\n\r\n"
                 "\r\nNotice:Controller issue, need to remount controller or send back to QVX analyze\r\n"},
      // No return-code line at all.
      {0x1E, 0x01, kHeader + "(0x1E) : _QvxDataOutVendorCmdProgSpiRom Report Fail\r\n"},
      // Texts without a line end, or with one inside.
      {0x08, 0x10,
       kHeader + "(0x08) : _QvxPtestSetChCeMap Report Fail\r\n"
                 "(0x10) : The Number of CH or CE is Zero\r\nPlease Check Flash ID CH/CE Map"},
      {0x08, 0x0E, kHeader + "(0x08) : _QvxPtestSetChCeMap Report Fail\r\n(0x0E) : CE Map Mismatch Setting\r\n"},
      {0x0E, 0x01, kHeader + "(0x0E) : _QvxPtestCheckRDTReport Report Fail\r\n(0x01) : Seed Table Error\r\n"},
      {0x0E, 0x07, kHeader + "(0x0E) : _QvxPtestCheckRDTReport Report Fail\r\n(0x07) : Read Ram Fail in Step4\r\n"},
      {0x0E, 0x08, kHeader + "(0x0E) : _QvxPtestCheckRDTReport Report Fail\r\n(0x08) : Unknown Fail\r\n"},
      // The library's own numbers; 0x26 shares its text with call 0x14's 0x09.
      {0x17, 0x26,
       kHeader + "(0x17) : _QvxPtestCalculateInfoBlockBufSize Report Fail\r\n"
                 "(0x26) : Diffent Address Table Error Number of RT Pool is Over Bound\r\n"},
      {0x14, 0x09,
       kHeader + "(0x14) : _QvxPtestGenDiffAddrTable Report Fail\r\n"
                 "(0x09) : Diffent Address Table Error Number of RT Pool is Over Bound\r\n"},
      {0x17, 0x01, kHeader + "(0x17) : _QvxPtestCalculateInfoBlockBufSize Report Fail\r\n(0x01) : Unknown Fail\r\n"},
      {0x18, 0x27,
       kHeader + "(0x18) : _QvxPtestGenInfoBlockBuf Report Fail\r\n"
                 "(0x27) : Fill PS4 Info Bank Fail, it's HXPretest.dll will not match ISP bin issue\r\n"},
      {0x21, 0x09,
       kHeader + "(0x21) : _QvxPtestCompareInfoCheckSum Report Fail\r\n(0x09) : Info Block Checksum is Different\r\n"},
      {0x23, 0x01,
       kHeader + "(0x23) : _QvxPtestShallowEraseFix Report Fail\r\n"
                 "(0x01) : Shallow Erase Fix Vendor Command Fail\r\n"},
      // A describer without a list text.
      {0x3A, 0x01,
       kHeader + "(0x3A) : _QvxPtestCalBadBlockCnt2 Report Fail\r\n(0x01) : Bad Blocks Per Plane Over Threshold\r\n"},
  };
  // Only the call and the return code change from case to case; the first two arguments stay the
  // same. The hex pair in the message names the failing row.
  for (const Case& c : cases) {
    EXPECT_EQ(Description(Failure(0x30, 0x00, c.call, c.returnCode)), c.expected)
        << std::hex << int(c.call) << "/" << int(c.returnCode);
  }
}

// The expected detail blocks are made by the report's own block functions, so this test checks
// which block follows which code and where it stands, not what the block says. Call 0x07 shows the
// die map for 0x12 but not for 0x0A, and call 0x23 shows the erase map for 0x02 and 0x03 but not
// for 0x04.
TEST_F(DllErrorDescriptionsTest, DetailBlocksFollowTheirReturnCodes) {
  // Must be set before the blocks are built, so that they and the descriptions in the loop are
  // made under the same option.
  SystemIniSetting.ShowBadBlockByPlane = 1;
  PortRunSummary summary = Failure(0x30, 0x0C);
  summary.StatusDetail[5] = 1;
  summary.DriveInfo[16] = 0x07;
  summary.DriveInfo[17] = 0x0F;
  std::string dieMap, shallowErase, capacity;
  AppendDieMap(summary, dieMap);
  AppendShallowEraseFixMap(summary, shallowErase);
  // The capacity text is two blocks in one string: the good-block summary, then the bad-block map
  // appended to it. This order is the one expected after call 0x15.
  AppendGoodBlockSummary(summary, capacity);
  AppendBadBlockMap(summary, capacity, true);

  struct Case {
    uint8_t call, returnCode;
    std::string expected;
  };
  const Case cases[] = {
      {0x07, 0x12,
       kHeader +
           "(0x07) : _QvxPtestFlashConnectivityTest Report Fail\r\n"
           "(0x12) : Flash ID is Different with Flash Database\r\n" +
           dieMap},
      {0x07, 0x0A,
       kHeader + "(0x07) : _QvxPtestFlashConnectivityTest Report Fail\r\n"
                 "(0x0A) : Read Flash ID Vendor Command Fail\r\n"},
      {0x08, 0x0D,
       kHeader + "(0x08) : _QvxPtestSetChCeMap Report Fail\r\n(0x0D) :CE Location per CH is different\r\n" + dieMap},
      {0x0D, 0x07,
       kHeader + "(0x0D) : _QvxPtestTranAdj Report Fail\r\n(0x07) : High Program High Read Fail\r\n" + dieMap},
      // Call 0x0D shows the die map for any return code.
      {0x0D, 0x42, kHeader + "(0x0D) : _QvxPtestTranAdj Report Fail\r\n(0x42) : Unknown Fail\r\n" + dieMap},
      {0x15, 0x01,
       kHeader + "(0x15) : _QvxPtestSetDiskCapacity Report Fail\r\n(0x01) : Too much Bad Block\r\n" + capacity},
      {0x15, 0x02,
       kHeader +
           "(0x15) : _QvxPtestSetDiskCapacity Report Fail\r\n"
           "(0x02) : (Sector Per FBlock * MaxDataFBlock) < Total Data Sector\r\n"
           "         Disk Size is not Enough to Meet the Required Capacity" +
           capacity},
      {0x15, 0x09, kHeader + "(0x15) : _QvxPtestSetDiskCapacity Report Fail\r\n(0x09) : Unknown Fail\r\n" + capacity},
      {0x23, 0x02,
       kHeader + "(0x23) : _QvxPtestShallowEraseFix Report Fail\r\n(0x02) : Mixed Different Flash Fail\r\n" +
           shallowErase},
      {0x23, 0x03,
       kHeader + "(0x23) : _QvxPtestShallowEraseFix Report Fail\r\n(0x03) : Page Read Fail\r\n" + shallowErase},
      {0x23, 0x04, kHeader + "(0x23) : _QvxPtestShallowEraseFix Report Fail\r\n(0x04) : Unknown Fail\r\n"},
  };
  // The loop reuses the summary the blocks were built from and changes only the call and the
  // return code. Changing another field here could make the prebuilt blocks differ from the new
  // ones.
  for (const Case& c : cases) {
    summary.DllApiCode = c.call;
    summary.DllReturnCode = c.returnCode;
    EXPECT_EQ(Description(summary), c.expected) << std::hex << int(c.call) << "/" << int(c.returnCode);
  }
}

TEST_F(DllErrorDescriptionsTest, CapacityBlocksFollowThePlaneOption) {
  // Return code 0x02 is chosen because its text has no line end of its own.
  PortRunSummary summary = Failure(0x30, 0x15, 0x15, 0x02);
  const std::string description = Description(summary);
  EXPECT_EQ(description.find("by Plane"), std::string::npos);
  // The line break between the sentence and the block comes from the block, which starts with one.
  // If the block dropped it, both would run together on one line.
  EXPECT_NE(description.find("Disk Size is not Enough to Meet the Required Capacity\r\nCurrent Device Good Block"),
            std::string::npos);

  SystemIniSetting.ShowBadBlockByPlane = 1;
  // With no planes the by-plane part has only its title with a count of 0 and no rows below it, so
  // the whole description ends there.
  summary.PlaneCount = 0;
  const std::string byPlane = Description(summary);
  EXPECT_TRUE(
      byPlane.ends_with("CE3  000     000     000     000     \r\n\r\n"
                        "Each CH/CE Total Physical Bad Block by Plane:(0)\r\n"))
      << byPlane;
}

// The list text and the long description are separate: 0x22 has a list text but gets only the
// heading as description, and 0x3A has a description but an empty list text.
TEST(DllApiCodeListTextTest, CallsOneToTwentyAHaveTheirListTexts) {
  for (int code = 0; code < 256; ++code) {
    const bool listed = code >= 0x01 && code <= 0x2A;
    // Reading the first character also requires a real string for all 256 codes: an unlisted code
    // gives an empty text, not null.
    EXPECT_EQ(*DllApiCodeListText(uint8_t(code)) != '\0', listed) << std::hex << code;
  }
  const std::pair<uint8_t, const char*> texts[] = {
      {0x01, "Check Run Mode"},   {0x09, "Tran Drive Table to Parameter Table"},
      {0x15, "Set Disk Size"},    {0x22, "Check Program Time"},
      {0x2A, "NVMe Passthrough"}, {0x3A, ""},
  };
  for (auto [code, text] : texts) EXPECT_STREQ(DllApiCodeListText(code), text) << std::hex << int(code);
}

}  // namespace
