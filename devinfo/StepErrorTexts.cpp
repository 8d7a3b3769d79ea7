/*
 * Translates the step code and the sub-error code of a port's run summary into wording for the
 * report and for a reference list. Two tables pair each code with both wordings, and one search
 * serves them: an unlisted code gets a generic report text but an empty list text.
 * AppendStepFailText replaces whatever the report string holds, so it has to run before
 * AppendSubErrorText, which adds the error part and, for certain codes, tables from the detail
 * blocks. The summary is only read, and no state is kept between calls.
 */
#include "devinfo/StepErrorTexts.h"

#include "devinfo/ReportDetailBlocks.h"
#include "platform/Format.h"

namespace {

// A code's report text, a format that receives the code itself, and its reference-list text
// (null: none).
struct CodeText {
  // The search key. Rows are searched from the top and the first match wins, so a second row with
  // the same code would compile but stay unreachable. The ascending order helps the reader; the
  // search does not depend on it.
  uint8_t code;
  // Used as a format string with the code as its single argument, so a text needs exactly one
  // integer conversion, and a literal percent sign must be doubled. Every row of the step table
  // must have a text here, because AppendStepFailText formats it without a null check; in the
  // sub-error table null is allowed and means that no error part is shown.
  const char* reportText;
  // Handed out as it stands and not formatted, so it holds no conversion for the code.
  const char* listText;
};

// Report lines end in CR LF; the spacing in front of the code differs from row to row.
constexpr CodeText kStepCodeTexts[] = {
    {0x01, "STEP : Init Memory Fail (0x%.2X)\r\n", "Init Memory"},
    {0x10, "STEP : Force Rom Fail (0x%.2X)\r\n", "Force Rom"},
    {0x20, "STEP : Download MPISP Fail (0x%.2X)\r\n", "Download MPISP"},
    {0x21, "STEP : Download RX MPISP Fail (0x%.2X)\r\n", nullptr},
    {0x30, "STEP : Pretest Fail (0x%.2X)\r\n", "Do Pretest"},
    {0x31, "STEP : Check RDT Result Fail (0x%.2X)\r\n", "Check RDT"},
    {0x40, "STEP : Download ISP Fail (0x%.2X)\r\n", "Download ISP"},
    {0x50, "STEP : Write InfoBlock Fail (0x%.2X)\r\n", "Write Info Block"},
    {0x51, "STEP : Write MPInfo Fail (%.2X)\r\n", "Write MPInfo"},
    {0x52, "STEP : Download eFuse Fail(%.2X)\r\n", "Download eFuse"},
    {0x53, "STEP : Write eFuse Fail(%.2X)\r\n", "Write eFuse"},
    {0x54, "STEP : Write production flag Fail(%.2X)\r\n", "Write production flag"},
    {0x55, "STEP : Compare MPInfo Data Fail(%.2X)\r\n", nullptr},
    {0x56, "STEP : Compare Info/MPInfo Data Fail(%.2X)\r\n", nullptr},
    {0x60, "STEP : Reset CPU Fail (0x%.2X)\r\n", "Reset CPU"},
    {0x61, "STEP : ISP Mode Fail (0x%.2X)\r\n", "Check ISP Mode"},
    {0x62, "STEP : QC Fail (0x%.2X)\r\n", "QC"},
    {0x63, "STEP : Update Device Information Fail (0x%.2X)\r\n", "Update Device Information"},
    {0x64, "STEP : Copy Compare Fail (0x%.2X)\r\n", "Copy Compare"},
    {0x65, "STEP : Check PCIe Lane Fail (0x%.2X)\r\n", nullptr},
    {0x66, "STEP : PSID/MSID Set Fail (0x%.2X)\r\n", "Set PSID/MSID"},
    {0x70, "STEP : Clear Smart (0x%.2X)\r\n", "Clear Smart"},
    {0x71, "STEP : Erase System Block (0x%.2X)\r\n", "Erase System Block"},
    {0x72, "STEP : Check B1x Same Grade (0x%.2X)\r\n", "Check B1x Same Grade"},
    {0xF0, "STEP : TimeOut Fail (0x%.2X)\r\n", "Fail Timeout"},
};
// Stands in for a step code that has no row. It too receives the code, so a value such as 0x80 can
// still be read from the report.
constexpr const char* kUnknownStepLine = "STEP : Unkown Fail (0x%.2X)\r\n";

// These sub-error codes get special handling in AppendSubErrorText. Steps and sub errors are
// numbered independently: 0x21 is the RDT result here, but among the steps it is the RX MPISP
// download. A code must therefore be looked up in the table it belongs to.
constexpr uint8_t kSubErrorRdtResult = 0x21;
constexpr uint8_t kSubErrorWritePerformance = 0x33;
constexpr uint8_t kSubErrorMixedGrade = 0x39;
// Also used as the key of its table row, so the row that supplies the list text and the branch
// that selects the report text cannot drift apart.
constexpr uint8_t kSubErrorTProg = 0x41;
// This is compared with the step code, not the sub error. As a sub error, 0x72 is the Smart
// temperature option of the QC check and adds no grade map.
constexpr uint8_t kStepCheckSameGrade = 0x72;

// Error parts have no line end of their own. A null report text shows nothing: the step line
// names the failed eFuse download, eFuse write or production-flag write; the tProg check's text
// is chosen by the summary's ResultExtra.
constexpr CodeText kSubErrorCodeTexts[] = {
    {0x01, "ERROR : Malloc MEM Fail (0x%.2X)", "Memory Allocate Fail"},
    {0x02, "ERROR : Check Run Mode Fail (0x%.2X)", "Check Run Mode Fail"},
    {0x03, "ERROR : Read Global Erase Count Fail (0x%.2X)", "Read Global Erase Count Fail"},
    {0x04, "ERROR : Download MPISP Fail (0x%.2X)", "Download MPISP Fail"},
    {0x05, "ERROR : Not MPISP Fail (0x%.2X)", "Not MPISP Fail"},
    {0x06, "ERROR : GPIO Setting Fail (0x%.2X)", "GPIO Setting Fail"},
    {0x07, "ERROR : Sram Test Fail (0x%.2X)", "Sram Test Fail"},
    {0x08, "ERROR : Flash Connect Fail (0x%.2X)", "DLL not Support the Nand Now or DataBase Mismatch"},
    {0x09, "ERROR : Generate CH/CE Fail (0x%.2X)", "Generate CH/CE Fail"},
    {0x0A, "ERROR : Driving Setting to Parameter Fail (0x%.2X)", "Driving Setting to Parameter Fail"},
    {0x0B, "ERROR : Set Card Mode Fail (0x%.2X)", "Set Card Mode Fail"},
    {0x0C, "ERROR : Tran. Adj. Fail (0x%.2X)", "Tran. Adj. Fail"},
    {0x0D, "ERROR : Scan Erase Bad Block Fail (0x%.2X)", "Scan Erase Bad Block Fail"},
    {0x0E, "ERROR : Gen Erase Bad BitMap Fail (0x%.2X)", "Gen Erase Bad BitMap Fail"},
    {0x0F, "ERROR : Calculate Erase Bad Count Fail (0x%.2X)", "Calculate Erase Bad Count Fail"},
    {0x10, "ERROR : Scan Original Bad Fail (0x%.2X)", "Scan Original Bad Fail"},
    {0x11, "ERROR : Gen Original Bad BitMap Fail (0x%.2X)", "Gen Original Bad BitMap Fail"},
    {0x12, "ERROR : Calculate Original Bad Count Fail (0x%.2X)", "Calculate Original Bad Count Fail"},
    {0x13, "ERROR : Set System Block Fail (0x%.2X)", "Set System Block Fail"},
    {0x14, "ERROR : Gen Diff Addr Table Fail (0x%.2X)", "Gen Diff Addr Table Fail"},
    {0x15, "ERROR : Set Disk Size Fail (0x%.2X)", "Set Disk Size Fail"},
    {0x16, "ERROR : Download ISP Fail (0x%.2X)", "Download ISP Fail"},
    {0x17, "ERROR : Calculate InfoBlock Size Fail (0x%.2X)", "Calculate InfoBlock Size Fail"},
    {0x18, "ERROR : Alloc InfoBlock MEM Fail (0x%.2X)", "Alloc InfoBlock MEM Fail"},
    {0x19, "ERROR : Alloc Data Type MEM Fail (0x%.2X)", "Alloc Data Type MEM Fail"},
    {0x1A, "ERROR : Gen InfoBlock Fail (0x%.2X)", "Gen InfoBlock Fail"},
    {0x1B, "ERROR : Save InfoBlock Fail (0x%.2X)", "Save InfoBlock Fail"},
    {0x1C, "ERROR : Write MPInfo Fail (0x%.2X)", "Write MPInfo Fail"},
    {0x1D, "ERROR : Reset CPU Fail (0x%.2X)", "Reset CPU Fail"},
    {0x1E, "ERROR : Not ISP Mode Fail (0x%.2X)", "Not ISP Mode Fail"},
    {0x1F, "ERROR : Tran RTC Fail (0x%.2X)", "Tran RTC Fail"},
    {0x20, "ERROR : Cannot Find RDT Block (0x%.2X)", "Cannot Find RDT Block"},
    {0x21, "ERROR : RDT Result Fail (0x%.2X)", "Read RDT Result Fail"},
    {0x22, "ERROR : Set PMIC Fail (0x%.2X)", "Set PMIC Fail"},
    {0x23, "ERROR : Check IC Rom Fail (0x%.2X)", "Check IC Rom Fail"},
    {0x24, "ERROR : Identify Fail (0x%.2X)", "Identify Fail"},
    {0x25, "ERROR : Read Drive Info Fail (0x%.2X)", "Read Drive Info Fail"},
    {0x26, "ERROR : Dump System Block Fail (0x%.2X)", "Dump System Block Fail"},
    {0x27, "ERROR : Reference Last Bad Fail (0x%.2X)", "Ref Last Block Fail"},
    {0x28, "ERROR : Compare Info Block Checksum Fail (0x%.2X)", "Compare Info Checksum Fail"},
    {0x29, "ERROR : Device is Not 4CH Fail (0x%.2X)\r\nCurrent Only Support 4Ch 1Way/2Way/4Way Configuration!",
     "Device is Not 4CH Fail"},
    {0x2A, "ERROR : Device CE Configuration Fail (0x%.2X)\r\nCurrent Only Support 4Ch 1Way/2Way/4Way Configuration!",
     "Device CE Configuration Fail"},
    {0x2B, "ERROR : RDT Not Finish(0x%.2X)", "RDT Not Finish"},
    {0x2C, "ERROR : RDT Result no exist(No RDT Signature)(0x%.2X)", "RDT Result no exist"},
    {0x2D, "ERROR : Force Rom Fail(0x%.2X)", "Force Rom Fail"},
    {0x2E, "ERROR : Clear Smart Fail(0x%.2X)", "Clear Smart Fail"},
    {0x2F, "ERROR : FW Not Support(0x%.2X)", "FW Not Support"},
    {0x30, "ERROR : Read Flash ID(0x%.2X)", "Read FlashID Fail"},
    {0x31, "ERROR : Secure Erase(0x%.2X)", "Secure Erase Fail"},
    {0x32, "ERROR : Test Write Performance Command Fail(0x%.2X)", "Test Write Performance Command Fail"},
    {0x33, "ERROR : Test Write Performance Not Enough Fail(0x%.2X)", "Test Write Performance Not Enough"},
    {0x34, "ERROR : Shadow Erase Fix Fail(0x%.2X)", "Shadow Erase Fix Fail"},
    {0x35, "ERROR : Read LightSwitch Fail(0x%.2X)", "Read LightSwitch Fail"},
    {0x36, "ERROR : Read PCIe Config Fail(0x%.2X)", "Read PCIe Config Fail"},
    {0x37, "ERROR : Erase Physical Block Fail(0x%.2X)", "Erase Physical Block Fail"},
    {0x38, "ERROR : Distinguish B1x Grade Fail(0x%.2X)", "Distinguish B1x Grade Fail"},
    {0x39, "ERROR : B1x Mixed Different Grade Fail(0x%.2X)", "B1x Mixed Different Grade Fail"},
    {0x3A, "ERROR : Write Ram Fail(0x%.2X)", "Write Ram Fail"},
    {0x3B, "ERROR : Read Ram Fail(0x%.2X)", "Read Ram Fail"},
    {0x3C, "ERROR : RX MPISP Test Function Fail(0x%.2X)", nullptr},
    {0x40, "ERROR : Set Rom Code Tag Fail(0x%.2X)", "Set Rom Code Tag Fail"},
    {kSubErrorTProg, nullptr, "RDT check tProg Fail"},
    {0x42, nullptr, nullptr},
    {0x43, nullptr, nullptr},
    {0x44, nullptr, nullptr},
    {0x45, "ERROR : Read Flash Page Fail(0x%.2X)", nullptr},
    {0x46, "ERROR : MPInfo Block Singature Mismatch(0x%.2X)", nullptr},
    {0x47, "ERROR : Info Block LS Singature Mismatch(0x%.2X)", nullptr},
    {0x50, "ERROR : Model Name Fail(0x%.2X)", "QC Model Name Fail"},
    {0x51, "ERROR : SN Length Fail(0x%.2X)", "QC SN Length Fail"},
    {0x52, "ERROR : SN Fail(0x%.2X)", "QC SN Fail"},
    {0x53, "ERROR : FW Version Fail(0x%.2X)", "QC FW Version Fail"},
    {0x54, "ERROR : IEEE Fail(0x%.2X)", "QC IEEE Fail"},
    {0x55, "ERROR : Disk Size Fail(0x%.2X)", "QC Disk Size Fail"},
    {0x56, "ERROR : PCIe Speed Fail(0x%.2X)", "QC PCIe Speed Fail"},
    {0x57, "ERROR : PCIe Lane Fail(0x%.2X)", "QC PCIe Lane Fail"},
    {0x58, "ERROR : Spare Ratio Fail(0x%.2X)", "QC Spare Ratio Fail"},
    {0x59, "ERROR : Form Factor Fail(0x%.2X)", "QC Form Factor Fail"},
    {0x5A, "ERROR : Flash Clock Fail(0x%.2X)", "QC Flash Clock Fail"},
    {0x5B, "ERROR : PCI VID Fail(0x%.2X)", "QC PCI VID Fail"},
    {0x5C, "ERROR : PCI DID Fail(0x%.2X)", "QC PCI DID Fail"},
    {0x5D, "ERROR : PCI SSVID Fail(0x%.2X)", "QC PCI SSVID Fail"},
    {0x5E, "ERROR : PCI SSID Fail(0x%.2X)", "QC PCI SSID Fail"},
    {0x5F, "ERROR : Output UART Fail(0x%.2X)", "QC Output UART Fail"},
    {0x60, "ERROR : PreCR Fail(0x%.2X)", "QC PreCR Fail"},
    {0x61, "ERROR : ASPM Support Fail(0x%.2X)", "QC ASPM Support Fail"},
    {0x62, "ERROR : ASPM L1.1 Support Fail(0x%.2X)", "QC ASPM L1.1 Support Fail"},
    {0x63, "ERROR : ASPM L1.2 Support Fail(0x%.2X)", "QC ASPM L1.2 Support Fail"},
    {0x64, "ERROR : Thermal Throttling Fail(0x%.2X)", "QC Thermal Throttling Fail"},
    {0x65, "ERROR : PS0-Sys Clock Fail(0x%.2X)", "QC PS0-Sys Clock Fail"},
    {0x66, "ERROR : PS0-LDPC Clock Fail(0x%.2X)", "QC PS0-LDPC Clock Fail"},
    {0x67, "ERROR : PS0-Flash Clock Fail(0x%.2X)", "QC PS0-Flash Clock Fail"},
    {0x68, "ERROR : MT1 Fail(0x%.2X)", "QC MT1 Fail"},
    {0x69, "ERROR : MT2 Fail(0x%.2X)", "QC MT2 Fail"},
    {0x6A, "ERROR : MT3 Fail(0x%.2X)", "QC MT3 Fail"},
    {0x6B, "ERROR : Num of Power State Fail(0x%.2X)", "QC Num of Power State Fai"},
    {0x6C, "ERROR : EUI64 Fail(0x%.2X)", "QC EUI64 Fail"},
    {0x6D, "ERROR : Disable HMB Fail(0x%.2X)", "QC Disable HMB Fail"},
    {0x6E, "ERROR : Multi NameSpace Fail(0x%.2X)", "QC Multi NameSpace Fail"},
    {0x6F, "ERROR : NVMe VID Fail(0x%.2X)", "QC NVMe VID Fail"},
    {0x70, "ERROR : NVMe SSVID Fail(0x%.2X)", "QC NVMe SSVID Fail"},
    {0x71, "ERROR : Clock Power Management Fail(0x%.2X)", "QC Clock Power Management Fail"},
    {0x72, "ERROR : Smart Temperature Option Fail(0x%.2X)", "QC Smart Temperature Option Fail"},
    {0x73, "ERROR : Smart Temperature Value Fail(0x%.2X)", "QC Smart Temperature Value Fail"},
    {0x90, "ERROR : Time is Up (0x%.2X)", "Timer is Up"},
    {0xA0, "ERROR : Write Sector Fail(0x%.2X)", "Copy Compare Write Secotr Fail"},
    {0xA1, "ERROR : Read Secotr Fail(0x%.2X)", "Copy Compare Read Secotr Fail"},
    {0xA2, "ERROR : Compare Fail(0x%.2X)", "Copy Compare Compare Fail"},
    {0xA3, "ERROR : Clear Copy Compare Fail(0x%.2X)", "Copy Compare Clear Copy Compare Fail"},
    {0xB0, "ERROR : Lane Mismatch (0x%.2X)", nullptr},
    {0xE0, "ERROR : RDT SLC test loop over max value(0x%.2X)", nullptr},
    {0xE1, "ERROR : RDT TLC test loop over max value(0x%.2X)", nullptr},
};
// Only a code without a row gets this text. Sub error 0x80 gives "ERROR : (0x80)", whereas 0x42
// has a row with a null text and shows nothing. Removing such a row would therefore make the
// generic text appear.
constexpr const char* kUnknownSubErrorText = "ERROR : (0x%.2X)";
// By bits 0-1 of ResultExtra.
constexpr const char* kTProgFailTexts[4] = {
    "/(%.2X)RDT Check TLC & SLC tProg Fail",
    "/(%.2X)RDT Check SLC tProg Fail",
    "/(%.2X)RDT Check TLC tProg Fail",
    "/(%.2X)RDT Check TLC & SLC tProg Fail",
};

// The array is taken by reference so that its length N is deduced, which lets tables of different
// sizes share the search and keeps the loop within bounds. The returned pointer leads into a
// constant table and stays valid for the whole run of the program.
template <size_t N>
const CodeText* Find(const CodeText (&table)[N], uint8_t code) {
  for (const CodeText& row : table) {
    if (row.code == code) return &row;
  }
  // Null means that the code is not listed. That differs from a row whose text is null, and
  // AppendSubErrorText treats the two cases differently.
  return nullptr;
}

// Covers both an unlisted code and a row without a list text, so callers get a usable string in
// either case but cannot tell the two apart.
const char* ListText(const CodeText* row) { return row != nullptr && row->listText != nullptr ? row->listText : ""; }

}  // namespace

void AppendStepFailText(const PortRunSummary& summary, std::string& text) {
  const CodeText* row = Find(kStepCodeTexts, summary.MajorStepCode);
  // The text is assigned, not added. The row decides how the code looks: step 0x50 ends in
  // "(0x50)" and step 0x51 in "(51)", both followed by CR LF, so the error part starts on a new
  // line.
  text = platform::Format(row != nullptr ? row->reportText : kUnknownStepLine, summary.MajorStepCode);
}

// The error part comes first and the detail blocks after it. Each of those blocks opens with its
// own CR LF, which ends the error line; when none applies, the text is left without a final line
// end.
void AppendSubErrorText(const PortRunSummary& summary, std::string& text) {
  const uint8_t code = summary.SubErrorCode;
  const CodeText* row = Find(kSubErrorCodeTexts, code);
  // The missing row is tested first, since the last branch reads through the pointer. The tProg
  // code is then handled before its row's null text could be taken. The mask keeps the index
  // within the four texts whatever the higher bits hold: a ResultExtra of 6 gives 6 & 3 = 2, the
  // TLC text, while 0 and 3 both name TLC and SLC.
  const char* reportText = row == nullptr           ? kUnknownSubErrorText
                           : code == kSubErrorTProg ? kTProgFailTexts[summary.ResultExtra & 3]
                                                    : row->reportText;
  // A null text must not reach the formatter. The checks below still run in that case, because
  // they depend on the codes and not on whether an error part was written.
  if (reportText != nullptr) text += platform::Format(reportText, code);
  // The sub error says only that the RDT result failed; the reasons come from the summary's
  // separate fail flags. With just the flash time-out flag set, the added line reads "RDT Fail
  // Description:Flash TimeOut".
  if (code == kSubErrorRdtResult) AppendRDTFailDescription(summary, text);
  // The speed table gives the required speed next to the measured ones, so the report shows which
  // channel and CE fell short.
  if (code == kSubErrorWritePerformance) AppendSlcSpeedTable(summary, text);
  if (code == kSubErrorMixedGrade) AppendGradeDieMap(summary, text);
  // Independently of the sub error, so a mixed grade found by this step shows the map twice.
  if (summary.MajorStepCode == kStepCheckSameGrade) AppendGradeDieMap(summary, text);
}

// The result is not null and points to constant storage, so the caller neither copies nor frees
// it. Step 0x21, which has no list text, and the unlisted 0x80 both give an empty string.
const char* StepCodeListText(uint8_t majorStepCode) { return ListText(Find(kStepCodeTexts, majorStepCode)); }

// Works from the code alone, so 0x41 has one general tProg text here, while the report
// distinguishes SLC from TLC by ResultExtra.
const char* SubErrorCodeListText(uint8_t subErrorCode) { return ListText(Find(kSubErrorCodeTexts, subErrorCode)); }
