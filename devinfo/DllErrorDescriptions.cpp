/*
 * Builds the text for a failed library call from constant tables. FindDescriber picks the row of a
 * DllApiCode for both public functions: AppendDllErrorDescription writes a report section from it,
 * and DllApiCodeListText takes the short name out of the same row. For the section,
 * DescribeDllApiError writes the call's line, matches the return code against the row's own list
 * and ends with the detail that this match chose, which AppendDetail passes to the report block
 * functions. Nothing is kept between calls; the station setting for bad blocks is read when that
 * block is written.
 */
#include "devinfo/DllErrorDescriptions.h"

#include <span>

#include "config/SystemIni.h"
#include "devinfo/RdtErrorCodeTexts.h"
#include "devinfo/ReportDetailBlocks.h"
#include "platform/Format.h"

namespace {

// What follows a return-code line.
enum class DllDetail { None, DieMap, CapacityBlocks, ShallowEraseFixMap };

// A return code has meaning within its call alone: 0x28 is a parameter table failure in
// kCall09Lines but an RDT result failure in kCall17Lines. The lines are therefore kept in one
// array per call. Within an array a code should appear once, since the search stops at the first
// match.
struct ReturnCodeLine {
  uint8_t returnCode;
  const char* line;  // a format that receives the return code
  DllDetail detail;
};

// The description of one library call, keyed by its DllApiCode. A call with only a list text has
// no first line; a call whose lines do not depend on the return code lists none.
struct DllApiCodeDescriber {
  // The table rows fill these fields by position, so a new field belongs at the end with a default
  // value; anywhere else the existing rows would have to change with it.
  uint8_t dllApiCode;
  // Null in rows such as 0x22 and 0x24. AppendDllErrorDescription tests for it, because
  // DescribeDllApiError formats it unchecked.
  const char* firstLine;  // a format that receives the call's code; null: no description
  const char* listText;   // null: the reference list has no text
  // A view that owns nothing: the arrays behind it are constants with static storage and have to
  // be declared above the table that names them.
  std::span<const ReturnCodeLine> lines = {};
  // Either a text with the return code or, for calls such as 0x04, a bare line break that leaves
  // the return code out of the report. Null ends the description before the notice and the detail.
  const char* otherLine = nullptr;  // for any return code not listed; null: no return-code line
  DllDetail otherDetail = DllDetail::None;
  // Set for call 0x0B alone. It is written after a return-code line, so a row with a notice and no
  // listed codes also needs otherLine; 0x0B has a line break there.
  const char* notice = nullptr;  // after the return-code line, whatever the return code
};

// A code that is not listed falls back to the otherLine of the call's row, so 0x01 reads "Unknown
// Fail" here. kCall1DLines has this same text under 0x01, which is why the two calls cannot share
// an array.
constexpr ReturnCodeLine kCall01Lines[] = {
    {0x02, "(0x%.2X) : Issue Read Drive Info Vendor Command Fail\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall03Lines[] = {
    {0x02, "(0x%.2X) : Vendor Command Flow Fail when Download Code\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Vendor Command Flow Fail when Check Mode\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : Vendor Command Flow Fail when CPU Reset\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall05Lines[] = {
    {0x01, "(0x%.2X) : GPIO Toggle Pin Error\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : GPIO Reliable Pin Error\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Check GPIO Setting Vendor Command Fail\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall06Lines[] = {
    {0x01, "(0x%.2X) : Test SRAM Vendor Command Fail\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : SRAM Test has Error\r\n", DllDetail::None},
};
// The die map follows the flash ID mismatch 0x12; the other three codes end after their line.
constexpr ReturnCodeLine kCall07Lines[] = {
    {0x03, "(0x%.2X) : Dll Not Support the Nand Now, Please inform the DLL RD\r\n", DllDetail::None},
    {0x0A, "(0x%.2X) : Read Flash ID Vendor Command Fail\r\n", DllDetail::None},
    {0x0B, "(0x%.2X) : Vendor Command Flow Fail when Read Connectivity Test\r\n", DllDetail::None},
    {0x12, "(0x%.2X) : Flash ID is Different with Flash Database\r\n", DllDetail::DieMap},
};
// 0x0C and 0x0D bring the die map, so that the differing dies and CE locations can be looked up
// below the line. The two setting mismatches and the zero count stand without it.
constexpr ReturnCodeLine kCall08Lines[] = {
    {0x0C, "(0x%.2X) : Die Numbers per CE is different with Flash Database\r\n", DllDetail::DieMap},
    {0x0D, "(0x%.2X) :CE Location per CH is different\r\n", DllDetail::DieMap},
    {0x0E, "(0x%.2X) : CE Map Mismatch Setting\r\n", DllDetail::None},
    {0x0F, "(0x%.2X) : CH Map Mismatch Setting\r\n", DllDetail::None},
    {0x10, "(0x%.2X) : The Number of CH or CE is Zero\r\nPlease Check Flash ID CH/CE Map", DllDetail::None},
};
// 0x00 is a listed failure here: once DllApiCode is set, a return code of zero does not mean
// success. 0x01 and 0x02 have the same text and differ in the report by the printed number.
constexpr ReturnCodeLine kCall09Lines[] = {
    {0x00, "(0x%.2X) : SLC Block Over Bound\r\n", DllDetail::None},
    {0x01, "(0x%.2X) : Calculate SLC Bank Error\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Calculate SLC Bank Error\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Get FlashType Error, FalshType is 0. Need to Add Support\r\n", DllDetail::None},
    {0x27, "(0x%.2X) : It's not TLC Flash\r\n", DllDetail::None},
    {0x28, "(0x%.2X) : Parameter Table is not Correctness\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall0ALines[] = {
    {0x01, "(0x%.2X) : Set Card Mode Vendor Command Fail\r\n", DllDetail::None},
};
// Each line asks for the die map and the call's row names it as otherDetail as well, so the map
// follows whatever the return code is.
constexpr ReturnCodeLine kCall0DLines[] = {
    {0x01, "(0x%.2X) : No Good Window for Read\r\n", DllDetail::DieMap},
    {0x02, "(0x%.2X) : No Good Window for Program\r\n", DllDetail::DieMap},
    {0x03, "(0x%.2X) : Program All Fail in Training Read Procedure\r\n", DllDetail::DieMap},
    {0x04, "(0x%.2X) : Read All Fail in Training Read Procedure\r\n", DllDetail::DieMap},
    {0x05, "(0x%.2X) : Program All Fail in Training Program Procedure\r\n", DllDetail::DieMap},
    {0x06, "(0x%.2X) : Read All Fail in Training Program Procedure\r\n", DllDetail::DieMap},
    {0x07, "(0x%.2X) : High Program High Read Fail\r\n", DllDetail::DieMap},
};
// Turns one (code, text) pair of the RDT list into an array element, with the comma that separates
// it from the next. The text has to be a string literal, because it is joined to its neighbours at
// compile time, and it becomes part of a format, so a percent sign in it would have to be doubled.
#define RDT_REPORT_LINE(code, text) {code, "(0x%.2X) : " text "\r\n", DllDetail::None},
// The entries come from RDT_ERROR_CODE_TEXTS, so an RDT code is added or reworded there and
// appears here without a change to this array.
constexpr ReturnCodeLine kCall0ELines[] = {RDT_ERROR_CODE_TEXTS(RDT_REPORT_LINE)};
#undef RDT_REPORT_LINE
// An unlisted code of this call gives a bare line break, unlike the other calls with a list, which
// print "Unknown Fail" with the number.
constexpr ReturnCodeLine kCall0FLines[] = {
    {0x01, "(0x%.2X) : Erase Nand Timeout\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Erase Block Erase Block Over\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Erase Block Address Error\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : Nand Erase Command Fail\r\n", DllDetail::None},
    {0x05, "(0x%.2X) : Write Backup Error\r\n", DllDetail::None},
    {0x06, "(0x%.2X) : Write Last SLC Map Error\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall11Lines[] = {
    {0x01, "(0x%.2X) : Cann't Find Any Bad Block\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall12Lines[] = {
    {0x01, "(0x%.2X) : Nand Flash Time When Read\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Block Address is Overflow\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Block Address is Error\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : Maybe is SRAM problem, Please Check TSB SRAM\r\n", DllDetail::None},
    {0x05, "(0x%.2X) : FBlock Number Per Die By Plane > Max FBlock Number\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall13Lines[] = {
    {0x01, "(0x%.2X) : System Block is Over Range\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : First Block is Different\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall14Lines[] = {
    {0x01, "(0x%.2X) : Diff Address Table Error Number Over Bound\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Different ReMapping Fail\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Phy Block Over Bound Fail, > Total FBlock\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : Build Type2 Fail: Type2 is not Align\r\n", DllDetail::None},
    {0x05, "(0x%.2X) : Build Type2 Fail: Remain Good Plane is Over FBlock\r\n", DllDetail::None},
    {0x06, "(0x%.2X) : Type2 Number is Over Bound\r\n", DllDetail::None},
    {0x07, "(0x%.2X) : Diffent Address Table Error Number of Bit Map is Over Bound\r\n", DllDetail::None},
    {0x08, "(0x%.2X) : Type2 Bit Counts is Over Bound\r\n", DllDetail::None},
    {0x09, "(0x%.2X) : Diffent Address Table Error Number of RT Pool is Over Bound\r\n", DllDetail::None},
};
// The good block summary and the bad block map follow each of these lines, and unlisted codes too,
// since the call's row has CapacityBlocks as its otherDetail.
constexpr ReturnCodeLine kCall15Lines[] = {
    {0x01, "(0x%.2X) : Too much Bad Block\r\n", DllDetail::CapacityBlocks},
    {0x02,
     "(0x%.2X) : (Sector Per FBlock * MaxDataFBlock) < Total Data Sector\r\n         Disk Size is not Enough to Meet "
     "the Required Capacity",
     DllDetail::CapacityBlocks},
    {0x03, "(0x%.2X) : Total Good Block Counts < Minimum required Good Block Counts\r\n", DllDetail::CapacityBlocks},
    {0x04, "(0x%.2X) : Used FBlock != Total FBlock\r\n", DllDetail::CapacityBlocks},
    {0x05, "(0x%.2X) : Spare Ratio is Zero\r\n", DllDetail::CapacityBlocks},
};
constexpr ReturnCodeLine kCall16Lines[] = {
    {0x01, "(0x%.2X) : Erase Block Flow has Fail\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Program Block Flow has Fail\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : ISP Check Sum Fail\r\n", DllDetail::None},
};
// The codes are hexadecimal and jump from 0x19 to 0x20; 0x1A to 0x1F are not listed and read
// "Unknown Fail".
constexpr ReturnCodeLine kCall17Lines[] = {
    {0x17, "(0x%.2X) : Get Total Plane of BootIspExt Fail\r\n", DllDetail::None},
    {0x18, "(0x%.2X) : Get Total Plane of BootIsp Retry Fail\r\n", DllDetail::None},
    {0x19, "(0x%.2X) : Get Total Plane of BootIsp Fail\r\n", DllDetail::None},
    {0x20, "(0x%.2X) : Get Total Plane of SeedTable Fail\r\n", DllDetail::None},
    {0x21, "(0x%.2X) : Get Total Plane of Parameter Table Fail\r\n", DllDetail::None},
    {0x22, "(0x%.2X) : Get Total Plane of Org Bad Block Status Table Fail\r\n", DllDetail::None},
    {0x23, "(0x%.2X) : Get Total Plane of Bad Block Bit Map Table Fail\r\n", DllDetail::None},
    {0x24, "(0x%.2X) : Get Total Plane of Total Diff Address Table Fail\r\n", DllDetail::None},
    {0x25, "(0x%.2X) : Get Total Plane of ISP Block Fail\r\n", DllDetail::None},
    {0x26, "(0x%.2X) : Diffent Address Table Error Number of RT Pool is Over Bound\r\n", DllDetail::None},
    {0x27, "(0x%.2X) : Get Total Plane of Option Rom Fail\r\n", DllDetail::None},
    {0x28, "(0x%.2X) : Get Total Plane of RDT Result Fail\r\n", DllDetail::None},
    {0x29, "(0x%.2X) : Data is Over Flow\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall18Lines[] = {
    {0x26, "(0x%.2X) : Parameter Table Doesn't Exist\r\n", DllDetail::None},
    {0x27, "(0x%.2X) : Fill PS4 Info Bank Fail, it's HXPretest.dll will not match ISP bin issue\r\n", DllDetail::None},
};
// Numbering starts at 0x00, which is a failure as in kCall09Lines. 0x03 and 0x04 share a text, so
// the printed number is what tells them apart.
constexpr ReturnCodeLine kCall19Lines[] = {
    {0x00, "(0x%.2X) : Erase Block(Info) Fail\r\n", DllDetail::None},
    {0x01, "(0x%.2X) : Program Flash Page Fail\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Read Info Block and Compare Mismatch\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Erase Block(Index) Fail\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : Erase Block(Index) Fail\r\n", DllDetail::None},
    {0x05, "(0x%.2X) : CompareISPCSErrNumForDifferent\r\n", DllDetail::None},
    {0x06, "(0x%.2X) : ECC Fail\r\n", DllDetail::None},
    {0x07, "(0x%.2X) : Vendor Command when Read Fail\r\n", DllDetail::None},
    {0x08, "(0x%.2X) : Get Checksum Vendor Command Fail\r\n", DllDetail::None},
    {0x09, "(0x%.2X) : Checksum is Mismatch\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall1ALines[] = {
    {0x01, "(0x%.2X) : Erase Block Vendor Command Fail\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Program Flash Page Vendor Command Fail\r\n", DllDetail::None},
    {0x03, "(0x%.2X) : Read MpInfo Back and Compare is MisMatch\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall1BLines[] = {
    {0x02, "(0x%.2X) : Issue Reset CPU Vendor Command Fail\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall1DLines[] = {
    {0x01, "(0x%.2X) : Issue Read Drive Info Vendor Command Fail\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall1FLines[] = {
    {0x02, "(0x%.2X) : Read Drive Info Vendor Command Fail\r\n", DllDetail::None},
};
constexpr ReturnCodeLine kCall20Lines[] = {
    {0x01, "(0x%.2X) : Parameter Table is Lost but uDumpSysBlockSucsFlag bit0 is High\r\n", DllDetail::None},
};
// 0x08 and 0x09 report the same kinds of checksum failure as in kCall19Lines, but the arrays are
// separate: a change in one does not reach the other.
constexpr ReturnCodeLine kCall21Lines[] = {
    {0x08, "(0x%.2X) : Vendor Command Get Info Block Checksum Fail\r\n", DllDetail::None},
    {0x09, "(0x%.2X) : Info Block Checksum is Different\r\n", DllDetail::None},
};
// The map follows 0x02 and 0x03. With 0x01 the vendor command itself failed, and the line stands
// alone.
constexpr ReturnCodeLine kCall23Lines[] = {
    {0x01, "(0x%.2X) : Shallow Erase Fix Vendor Command Fail\r\n", DllDetail::None},
    {0x02, "(0x%.2X) : Mixed Different Flash Fail\r\n", DllDetail::ShallowEraseFixMap},
    {0x03, "(0x%.2X) : Page Read Fail\r\n", DllDetail::ShallowEraseFixMap},
};
// Call 0x11 has a similar name but gives 0x01 the opposite sense, no bad block found, so the two
// lists must stay apart.
constexpr ReturnCodeLine kCall3ALines[] = {
    {0x01, "(0x%.2X) : Bad Blocks Per Plane Over Threshold\r\n", DllDetail::None},
};

// Ascending by DllApiCode.
constexpr DllApiCodeDescriber kDllApiCodeDescribers[] = {
    {0x01, "(0x%.2X) : _QvxPtestCheckRunMode Report Fail\r\n", "Check Run Mode", kCall01Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x02,
     "(0x%.2X) : _QvxDataInVendorCmdReadGlobEraseCnt Report Fail\r\n",
     "Read Global Erase Count",
     {},
     "\r\n",
     DllDetail::None},
    {0x03, "(0x%.2X) : _QvxPtestDownloadMpisp Report Fail\r\n", "Download MPISP", kCall03Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x04, "(0x%.2X) : _QvxPtestReadRomVersion Report Fail\r\n", "Read Rom Version", {}, "\r\n", DllDetail::None},
    {0x05, "(0x%.2X) : _QvxPtestChkGPIOSetting Report Fail\r\n", "Check GPIO Setting", kCall05Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x06, "(0x%.2X) : _QvxPtestSramTest Report Fail\r\n", "Sram Test", kCall06Lines, "(0x%.2X) : Unknown Fail\r\n",
     DllDetail::None},
    {0x07, "(0x%.2X) : _QvxPtestFlashConnectivityTest Report Fail\r\n", "Flash Connectivity", kCall07Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x08, "(0x%.2X) : _QvxPtestSetChCeMap Report Fail\r\n", "Set Ch/Ce Map", kCall08Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x09, "(0x%.2X) : _QvxPtestTranDriveSettingTableToParamTable Report Fail\r\n",
     "Tran Drive Table to Parameter Table", kCall09Lines, "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x0A, "(0x%.2X) : _QvxPtestSetCardMode Report Fail\r\n", "Set Card Mode", kCall0ALines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x0B,
     "(0x%.2X) : _QvxPtestTranRTC Report Fail\r\n",
     "Tran RTC",
     {},
     "\r\n",
     DllDetail::None,
     "\r\nNotice:Controller issue, need to remount controller or send back to QVX analyze\r\n"},
    {0x0C, "(0x%.2X) : _QvxPtestSetPMIC Report Fail\r\n", "Set PMIC", {}, "\r\n", DllDetail::None},
    {0x0D, "(0x%.2X) : _QvxPtestTranAdj Report Fail\r\n", "Tran Adj", kCall0DLines, "(0x%.2X) : Unknown Fail\r\n",
     DllDetail::DieMap},
    {0x0E, "(0x%.2X) : _QvxPtestCheckRDTReport Report Fail\r\n", "Read RDT", kCall0ELines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x0F, "(0x%.2X) : _QvxPtestScanEraseBadBlock Report Fail\r\n", "Scan Erase Bad Block", kCall0FLines, "\r\n",
     DllDetail::None},
    {0x10,
     "(0x%.2X) : _QvxPtestGenBadBlockBitMap Report Fail\r\n",
     "Gen Bad Block Bit Map",
     {},
     "\r\n",
     DllDetail::None},
    {0x11, "(0x%.2X) : _QvxPtestCalBadBlockCnt Report Fail\r\n", "Calculate Bad Block Count", kCall11Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x12, "(0x%.2X) : _QvxPtestScanOrgBadBlock Report Fail\r\n", "Scan Original Bad Block", kCall12Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x13, "(0x%.2X) : _QvxPtestSetSystemBlockAndBoundaryBlock Report Fail\r\n", "Set System Block", kCall13Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x14, "(0x%.2X) : _QvxPtestGenDiffAddrTable Report Fail\r\n", "Gen Diff Addr Table", kCall14Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x15, "(0x%.2X) : _QvxPtestSetDiskCapacity Report Fail\r\n", "Set Disk Size", kCall15Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::CapacityBlocks},
    {0x16, "(0x%.2X) : _QvxPtestDownloadIsp Report Fail\r\n", "Download ISP", kCall16Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x17, "(0x%.2X) : _QvxPtestCalculateInfoBlockBufSize Report Fail\r\n", "Calculate Info Block Size", kCall17Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x18, "(0x%.2X) : _QvxPtestGenInfoBlockBuf Report Fail\r\n", "Gen Info Block", kCall18Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x19, "(0x%.2X) : _QvxPtestSaveInfoBlock Report Fail\r\n", "Save InfoBlock", kCall19Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x1A, "(0x%.2X) : _QvxPtestWriteMpInfo Report Fail\r\n", "Write MPInfo", kCall1ALines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x1B, "(0x%.2X) : _QvxPtestResetDrive Report Fail\r\n", "Reset Drive", kCall1BLines, "(0x%.2X) : Unknown Fail\r\n",
     DllDetail::None},
    {0x1C, "(0x%.2X) : _QvxNVMeIdentifyDevice Report Fail\r\n", "Identify", {}, "\r\n", DllDetail::None},
    {0x1D, "(0x%.2X) : _QvxPtestReadDriveInfo Report Fail\r\n", "Read Drive Info", kCall1DLines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x1E, "(0x%.2X) : _QvxDataOutVendorCmdProgSpiRom Report Fail\r\n", "Program SPI", {}, nullptr},
    {0x1F, "(0x%.2X) : _QvxPtestDumpSysBlock Report Fail\r\n", "Dump System Block", kCall1FLines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x20, "(0x%.2X) : _QvxPtestRefRTLastBad Report Fail\r\n", "Reference Last Bad", kCall20Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x21, "(0x%.2X) : _QvxPtestCompareInfoCheckSum Report Fail\r\n", "Compare Info Checksum", kCall21Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x22, nullptr, "Check Program Time"},
    {0x23, "(0x%.2X) : _QvxPtestShallowEraseFix Report Fail\r\n", "Shallow Erase Fix", kCall23Lines,
     "(0x%.2X) : Unknown Fail\r\n", DllDetail::None},
    {0x24, nullptr, "Write Sector"},
    {0x25, nullptr, "Read Sector"},
    {0x26, nullptr, "Erase Physical Block"},
    {0x27, nullptr, "Distinguish B1x Grade"},
    {0x28, nullptr, "Write Ram"},
    {0x29, nullptr, "Read Ram"},
    {0x2A, nullptr, "NVMe Passthrough"},
    {0x3A, "(0x%.2X) : _QvxPtestCalBadBlockCnt2 Report Fail\r\n", nullptr, kCall3ALines, "(0x%.2X) : Unknown Fail\r\n",
     DllDetail::None},
};

// Scans the table from the start and returns the first row with this code, so the search itself
// does not depend on the ascending order. The pointer refers to a constant and stays valid for the
// whole run. Codes without a row, such as 0x00 or 0x2B, give null, which both callers test before
// reading a field.
const DllApiCodeDescriber* FindDescriber(uint8_t dllApiCode) {
  for (const DllApiCodeDescriber& describer : kDllApiCodeDescribers) {
    if (describer.dllApiCode == dllApiCode) return &describer;
  }
  return nullptr;
}

// Appends the block that belongs to the chosen return-code line; the block functions take their
// data from the same summary. The switch has no default, so a new DllDetail value without a case
// of its own would append nothing.
void AppendDetail(DllDetail detail, const PortRunSummary& summary, std::string& text) {
  switch (detail) {
    case DllDetail::None: return;
    case DllDetail::DieMap: AppendDieMap(summary, text); return;
    // Two blocks in a fixed order, the good block summary before the bad block map. The station
    // option affects the second one alone, by its last argument.
    case DllDetail::CapacityBlocks:
      AppendGoodBlockSummary(summary, text);
      AppendBadBlockMap(summary, text, SystemIniSetting.ShowBadBlockByPlane != 0);
      return;
    case DllDetail::ShallowEraseFixMap: AppendShallowEraseFixMap(summary, text); return;
  }
}

// Writes the call's line, the return-code line, the notice and the detail, in that order. For call
// 0x07 with return code 0x12 that is "(0x07) : _QvxPtestFlashConnectivityTest Report Fail", then
// "(0x12) : Flash ID is Different with Flash Database", then the die map. The describer must have
// a firstLine.
void DescribeDllApiError(const DllApiCodeDescriber& describer, const PortRunSummary& summary, std::string& text) {
  text += platform::Format(describer.firstLine, summary.DllApiCode);
  // Start from the fallback for unlisted codes; a match in the loop replaces line and detail
  // together, so that a listed code never keeps the fallback's detail. With an empty list the
  // fallback stands.
  const char* line = describer.otherLine;
  DllDetail detail = describer.otherDetail;
  for (const ReturnCodeLine& listed : describer.lines) {
    if (listed.returnCode == summary.DllReturnCode) {
      line = listed.line;
      detail = listed.detail;
      break;
    }
  }
  // Reached with null for a row like 0x1E, which has neither listed codes nor a fallback: its
  // description is the call's line alone.
  if (line == nullptr) return;
  text += platform::Format(line, summary.DllReturnCode);
  // The notice comes before the detail so that it stays next to the failure line and is not pushed
  // below a long map.
  if (describer.notice != nullptr) text += describer.notice;
  AppendDetail(detail, summary, text);
}

}  // namespace

// Adds to the end of the text and leaves what is already there untouched, so the caller decides
// where in the report the section stands.
void AppendDllErrorDescription(const PortRunSummary& summary, std::string& text) {
  // 0 is the value for no failed call. It has to be tested before the header is written, or a port
  // without a failure would show an empty section.
  if (summary.DllApiCode == 0) return;
  text += "\r\n\r\n========   DLL Error Description   ========\r\n";
  const DllApiCodeDescriber* describer = FindDescriber(summary.DllApiCode);
  // Two cases stop at the header: a code without a row, such as 0x2B, and a row that has just a
  // list text, such as 0x24.
  if (describer != nullptr && describer->firstLine != nullptr) DescribeDllApiError(*describer, summary, text);
}

// Gives "Flash Connectivity" for 0x07, for example. The result is a string literal and is never
// null, so a caller can print it without a test and must not free it.
const char* DllApiCodeListText(uint8_t dllApiCode) {
  const DllApiCodeDescriber* describer = FindDescriber(dllApiCode);
  // The second test is needed for call 0x3A, which has a row and a description but no list text.
  return describer != nullptr && describer->listText != nullptr ? describer->listText : "";
}
