/*
 * Builds the status line a port shows when its flow ends. ShowResultText collects the inputs from
 * the worker and its context, WorkerResultText decides whether there is a line and whether it is a
 * pass or a failure, and the worker puts it on the label. A sub error code of 0 means a pass;
 * otherwise the line joins a step text, found by the step code, with an error text, found by the
 * sub error code. The decision works on the inputs alone and touches neither worker nor drive.
 */
#include "engine/WorkerResultText.h"

#include <algorithm>
#include <iterator>

#include "engine/InitQvxDiskThread.h"
#include "engine/MPInfoBlock.h"
#include "engine/PortMPContext.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// A row of the tables below. Step texts are format strings and must hold exactly one conversion
// for the code, while the error texts are appended as they are.
struct CodeText {
  uint8_t Code;
  const char* Text;
};

// Each text receives the step code.
constexpr CodeText kStepRows[] = {
    {0x01, "Init Memory Fail(%.2X)"},
    {0x10, "Force Rom Fail(%.2X)"},
    {0x20, "Download MPISP Fail(%.2X)"},
    {0x21, "Download RX MPISP Fail(%.2X)"},
    {0x30, "Pretest Fail(%.2X)"},
    {0x31, "CheckRDT Fail(%.2X)"},
    {0x40, "Download ISP Fail(%.2X)"},
    {0x50, "Write InfoBlock Fail(%.2X)"},
    {0x51, "Write MPInfo Fail(%.2X)"},
    {0x52, "Download eFuse Fail(%.2X)"},
    {0x53, "Write eFuse Fail(%.2X)"},
    {0x54, "Write production flag Fail(%.2X)"},
    {0x55, "Compare MPInfo Data Fail(%.2X)"},
    {0x56, "Compare Info/MPInfo Data Fail(%.2X)"},
    {0x60, "Reset CPU Fail(%.2X)"},
    {0x61, "ISP Mode Fail(%.2X)"},
    {0x62, "QC Fail(%.2X)"},
    {0x63, "Update Device Information Fail(%.2X)"},
    {0x64, "Copy Compare Fail(%.2X)"},
    {0x65, "Check PCIe Lane Fail(%.2X)"},
    {0x66, "Set PSID/MSID Fail(%.2X)"},
    {0x70, "Clear Smart Fail(%.2X)"},
    {0x71, "Erase System Block Fail(%.2X)"},
    {0x72, "Check B1x Same Grade Fail(%.2X)"},
    {0xF0, "TimeOut Fail(%.2X)"},
};

// Error rows with the library's codes: "/(E/C.R)" and the text.
constexpr CodeText kLibraryErrorRows[] = {
    {0x02, "Check Run Mode Fail"},
    {0x03, "Read Global Erase Count Fail"},
    {0x04, "Download MPISP Fail"},
    {0x05, "Not MPISP Fail"},
    {0x06, "GPIO Setting Fail"},
    {0x07, "Sram Test Fail"},
    {0x0B, "Set Card Mode Fail"},
    {0x0D, "Scan Erase Bad Block Fail"},
    {0x0E, "Gen Erase Bad BitMap Fail"},
    {0x0F, "Calculate Erase Bad Count Fail"},
    {0x10, "Scan Original Bad Fail"},
    {0x11, "Gen Original Bad BitMap Fail"},
    {0x12, "Calculate Original Bad Count Fail"},
    {0x13, "Set System Block Fail"},
    {0x14, "Gen Diff Addr Table Fail"},
    {0x15, "Set Disk Size Fail"},
    {0x16, "Download ISP Fail"},
    {0x17, "Calculate InfoBlock Size Fail"},
    {0x18, "Alloc InfoBlock MEM Fail"},
    {0x19, "Alloc Data Type MEM Fail"},
    {0x1A, "Gen InfoBlock Fail"},
    {0x1B, "Save InfoBlock Fail"},
    {0x1C, "Write MPInfo Fail"},
    {0x1E, "Not ISP Mode Fail"},
    {0x20, "Cannot Find RDT Block"},
    {0x22, "Set PMIC Fail"},
    {0x23, "Check IC Rom Fail"},
    {0x24, "Identify Fail"},
    {0x25, "Read Drive Info Fail"},
    {0x26, "Dump System Block Fail"},
    {0x27, "Ref Last Block Fail"},
    {0x28, "Compare Info Checksum Fail"},
};

// Error rows with the error code alone: "/(E)" and the text.
constexpr CodeText kErrorRows[] = {
    {0x21, "RDT Result Fail"},
    {0x2B, "RDT Not Finish"},
    {0x2C, "RDT Result no exist"},
    {0x2D, "Force Rom Fail"},
    {0x2E, "Clear Smart Fail"},
    {0x2F, "FW Not Support"},
    {0x30, "Read FlashID Fail"},
    {0x31, "Secure Erase Fail"},
    {0x32, "Test Write Performance Command Fail"},
    {0x33, "Test Write Performance Not Enough"},
    {0x34, "Shadow Erase Fix Fail"},
    {0x35, "Read LightSwitch Fail"},
    {0x36, "Read PCIe Config Fail"},
    {0x37, "Erase Physical Block Fail"},
    {0x38, "Distinguish B1x Grade Fail"},
    {0x39, "B1x Mixed Different Grade Fail"},
    {0x3A, "Write Ram Fail"},
    {0x3B, "Read Ram Fail"},
    {0x3C, "RX MPISP Function Test Fail"},
    {0x40, "Set Rom Code Tag Fail"},
    {0x45, "Read Flash Page Fail"},
    {0x46, "MPInfo Block Singature Mismatch"},
    {0x47, "Info LS Singature Mismatch"},
    {0x90, "Timer is Up"},
    {0xA0, "Write Secotr Fail"},
    {0xA1, "Read Secotr Fail"},
    {0xA2, "Compare Fail"},
    {0xA3, "Clear Copy Compare Fail"},
    // The QC checks.
    {0x50, "Model Name Fail"},
    {0x51, "SN Length Fail"},
    {0x52, "SN Fail"},
    {0x53, "FW Version Fail"},
    {0x54, "IEEE Fail"},
    {0x55, "Disk Size Fail"},
    {0x56, "PCIe Speed Fail"},
    {0x57, "PCIe Lane Fail"},
    {0x58, "Spare Ratio Fail"},
    {0x59, "Form Factor Fail"},
    {0x5A, "Flash Clock Fail"},
    {0x5B, "PCI VID Fail"},
    {0x5C, "PCI DID Fail"},
    {0x5D, "PCI SSVID Fail"},
    {0x5E, "PCI SSID Fail"},
    {0x5F, "Output UART Fail"},
    {0x60, "PreCR Fail"},
    {0x61, "ASPM Support Fail"},
    {0x62, "ASPM L1.1 Support Fail"},
    {0x63, "ASPM L1.2 Support Fail"},
    {0x64, "Thermal Throttling Fail"},
    {0x65, "PS0-Sys Clock Fail"},
    {0x66, "PS0-LDPC Clock Fail"},
    {0x67, "PS0-Flash Clock Fail"},
    {0x68, "MT1 Fail"},
    {0x69, "MT2 Fail"},
    {0x6A, "MT3 Fail"},
    {0x6B, "Num of Power State Fail"},
    {0x6C, "EUI64 Fail"},
    {0x6D, "Disable HMB Fail"},
    {0x6E, "Multi NameSpace Fail"},
    {0x6F, "NVMe VID Fail"},
    {0x70, "NVMe SSVID Fail"},
    {0x71, "Clock Power Management Fail"},
    {0x72, "Smart Temperature Option Fail"},
    {0x73, "Smart Temperature Value Fail"},
};

// Linear search that returns the first matching row, so a code entered twice in one table would
// show only its first text. Null tells the caller to use its fallback.
template <size_t N>
const char* FindText(const CodeText (&rows)[N], uint8_t code) {
  auto row = std::find_if(std::begin(rows), std::end(rows), [code](const CodeText& r) { return r.Code == code; });
  return row == std::end(rows) ? nullptr : row->Text;
}

// Names the dies whose status byte is not 0, in channel order. Byte 6 is channel 1, CE 2, and adds
// "Ch1_Ce2, "; the separator also follows the last die. Only the first 16 bytes are looked at, and
// a shorter span is not read past its end.
std::string DieList(std::span<const uint8_t> statusDetail) {
  std::string list;
  for (int channel = 0; channel < 4; ++channel) {
    for (int ce = 0; ce < 4; ++ce) {
      const size_t index = static_cast<size_t>(channel * 4 + ce);
      if (index < statusDetail.size() && statusDetail[index] != 0) list += platform::Format("Ch%d_Ce%d, ", channel, ce);
    }
  }
  return list;
}

// The step code reached last tells which flow passed. Any code without a case here gets the main
// flow's line with firmware name and block counts.
std::string PassText(const WorkerResultInputs& in) {
  switch (in.MajorStepCode) {
    case 0x70: return "Clear Smart Pass!";
    case 0x62: return "QC Pass!";
    case 0x71: return "Erase System Block Pass!";
    case 0x72: return "Check B1x Same Grade Pass!";
    default: return MainFlowPassText(in.FirmwareName, in.PretestBadCount, in.SpareBlockCount);
  }
}

// Holds the same four codes as the cases of PassText, and the two must stay in step: a code added
// only there would get no line when the run's end formats the drive.
bool IsPassLineOfTheFlowsOwn(uint8_t majorStepCode) {
  return majorStepCode == 0x70 || majorStepCode == 0x62 || majorStepCode == 0x71 || majorStepCode == 0x72;
}

// The error half of a failure line. Codes whose text depends on further inputs, or whose format
// differs, are handled in the switch; the others come from the two tables. No code of the switch
// has a table row, and no code is in both tables, so each has one source.
std::string ErrorPart(const WorkerResultInputs& in) {
  const uint8_t e = in.SubErrorCode;
  // Puts error, library call and library return code before the text: error 0x16 from call 0x0A
  // with return code 0x03 reads "/(16/0A.03)Download ISP Fail".
  const auto withLibraryCodes = [&](const std::string& text) {
    return platform::Format("/(%.2X/%.2X.%.2X)", e, in.DllApiCode, in.DllReturnCode) + text;
  };
  const auto withErrorCode = [&](const char* text) { return platform::Format("/(%.2X)", e) + text; };
  switch (e) {
    case 0x01: return platform::Format("/(%.2X) Malloc MEM Fail", e);
    case 0x08:
      // Return code 0x03 concerns the flash type as a whole, so no dies are listed; for other
      // codes the list shows which ones failed.
      if (in.DllReturnCode == 0x03) return withLibraryCodes("DLL not Support the Nand Now");
      return withLibraryCodes("Flash Connect(DataBase Mismatch) Fail\r\n" + DieList(in.StatusDetail));
    case 0x09:
      // The return code chooses the hint: 0x0C and 0x0D list the failing dies, 0x10 points to the
      // flash ID map, and any other code gets the bare text.
      if (in.DllReturnCode == 0x0C || in.DllReturnCode == 0x0D)
        return withLibraryCodes("Generate CH/CE Fail\r\n" + DieList(in.StatusDetail));
      if (in.DllReturnCode == 0x10) return withLibraryCodes("Generate CH/CE Fail\r\nPlease Check Flash ID CH/CE Map");
      return withLibraryCodes("Generate CH/CE Fail");
    case 0x0A:
      return withLibraryCodes(
          "Driving Setting to Parameter Fail\r\nPlease Check Flash ID CH/CE, Maybe Someone is not good welding");
    case 0x0C: return withLibraryCodes("Tran. Adj. Fail\r\n" + DieList(in.StatusDetail));
    case 0x1D:
      // The error code is the same for both firmwares, so the run's ProgramRDT setting decides
      // which start is named as failed.
      return withLibraryCodes(in.ProgramRDT ? "Reset CPU Fail\r\n<MPISP -> RDT run fail>"
                                            : "Reset CPU Fail\r\n<MPISP -> ISP run fail>");
    case 0x1F:
      return withLibraryCodes(
          "Tran RTC Fail\r\nController issue, need to remount controller or send back to anlyze");
    case 0x29: return platform::Format("/(0x%.2X)Device is Not 4CH Fail", e);
    case 0x2A: return platform::Format("/(0x%.2X)Device CE Configuration Fail", e);
    case 0x41:
      // ResultExtra tells which check failed: 1 for SLC, 2 for TLC, and any other value is
      // reported as both.
      if (in.ResultExtra == 1) return withErrorCode("RDT Check SLC tProg Fail");
      if (in.ResultExtra == 2) return withErrorCode("RDT Check TLC tProg Fail");
      return withErrorCode("RDT Check TLC & SLC tProg Fail");
    case 0x42:
    case 0x43:
    case 0x44: return {};  // the step part names the failed eFuse or production-flag write
    case 0xB0:
      // The required width is 1 shifted by the index, so index 2 prints "Q:X4". An index of 31 or
      // more prints 0, which keeps the shift within the range of a positive int.
      return platform::Format("/(%.2X)Lane Mismatch(Current:X%d, Q:X%d)", e, in.CurrentLaneWidth,
                              in.PCIeLaneIndex < 31 ? 1 << in.PCIeLaneIndex : 0);
    case 0xE0: return platform::Format("ERROR : RDT SLC test loop over max value(0x%.2X)", e);
    case 0xE1: return platform::Format("ERROR : RDT TLC test loop over max value(0x%.2X)", e);
    default: break;
  }
  if (const char* text = FindText(kLibraryErrorRows, e)) return withLibraryCodes(text);
  if (const char* text = FindText(kErrorRows, e)) return withErrorCode(text);
  // A code without a text still shows its numbers, so error 0x99 from call 0x01 with return code
  // 0x02 reads "(99/01.02)".
  return platform::Format("(%.2X/%.2X.%.2X)", e, in.DllApiCode, in.DllReturnCode);
}

}  // namespace

std::optional<WorkerResultLine> WorkerResultText(const WorkerResultInputs& inputs) {
  if (inputs.SubErrorCode == 0) {
    // The run's end counts as formatting only outside USB-bridge mode; on a bridge station the
    // main flow therefore shows its own pass line even with FormatAfterRun set.
    const bool runEndFormats = inputs.FormatAfterRun && !inputs.UsbBridgeMode;
    // Tested before the lost format target, so a main flow that leaves its report to the run's end
    // shows no line here at all.
    if (runEndFormats && !IsPassLineOfTheFlowsOwn(inputs.MajorStepCode)) return std::nullopt;
    // The failure record is clear in this case, yet the line is a failure at 0 %, because the
    // drive was not found for formatting.
    if (inputs.FormatTargetLost) return WorkerResultLine{inputs.FormatTargetLost, false};
    return WorkerResultLine{PassText(inputs), true};
  }
  const char* step = FindText(kStepRows, inputs.MajorStepCode);
  // The table text serves as the format string, and the fallback takes the same single argument.
  // Step 0x62 with error 0x51 gives "QC Fail(62)/(51)SN Length Fail" in the end.
  std::string text = platform::Format(step ? step : "Unkown Fail(%.2X)", inputs.MajorStepCode);
  return WorkerResultLine{text + ErrorPart(inputs), false};
}

// Copies the values of the failure record, but StatusDetail stays a view into the context, which
// must therefore outlive the inputs. FormatTargetLost keeps its null default, since the context is
// not its source; ShowResultText fills it in.
WorkerResultInputs WorkerResultInputsOf(const PortMPContext& context, uint8_t currentLaneWidth,
                                        uint32_t pcieLaneIndex, bool usbBridgeMode) {
  WorkerResultInputs inputs;
  inputs.MajorStepCode = context.MajorStepCode;
  inputs.SubErrorCode = context.SubErrorCode;
  inputs.DllApiCode = context.DllApiCode;
  inputs.DllReturnCode = context.DllReturnCode;
  inputs.ResultExtra = context.ResultExtra;
  inputs.FirmwareName = FirmwareNameTextOf(context);
  inputs.PretestBadCount = context.PortReportRecord.PretestBadCount;
  inputs.SpareBlockCount = context.PortReportRecord.SpareBlockCount;
  inputs.CurrentLaneWidth = currentLaneWidth;
  inputs.PCIeLaneIndex = pcieLaneIndex;
  inputs.ProgramRDT = context.ProgramRDT != 0;
  inputs.FormatAfterRun = context.PortRunSettings.FormatAfterRun;
  inputs.UsbBridgeMode = usbBridgeMode;
  inputs.StatusDetail = context.StatusDetail;
  return inputs;
}

void ShowResultText(InitQvxDiskThread& worker) {
  // A copy: the packed record's field is not aligned for a reference.
  const int32_t laneIndex = worker.Run().Config.PCIeLaneIndex;
  // A negative configured index is raised to 0 before the conversion to unsigned, so it reads as a
  // required width of X1 and not as a huge index.
  WorkerResultInputs inputs =
      WorkerResultInputsOf(worker.Context(), worker.CurrentLaneWidth, static_cast<uint32_t>(std::max(laneIndex, 0)),
                           worker.Run().UsbBridgeMode != 0);
  inputs.FormatTargetLost = worker.FormatTargetLost;
  const std::optional<WorkerResultLine> line = WorkerResultText(inputs);
  // Without a line the label keeps what the flow showed last, until the run's end reports.
  if (line) worker.ShowStepStatus(line->Text, line->Progress(), line->Passed);
}

// Shared by the flow's end and the run's end, so a port reads the same whichever of them reports
// the pass.
std::string MainFlowPassText(const std::string& firmwareName, uint16_t pretestBadCount, uint16_t spareBlockCount) {
  return platform::Format("Pass! Firmware : %s \r\nPretest Total FBlock Bad:%d, Spare FBlock:%d", firmwareName.c_str(),
                          pretestBadCount, spareBlockCount);
}

std::string MainFlowPassText(const PortMPContext& context) {
  return MainFlowPassText(FirmwareNameTextOf(context), context.PortReportRecord.PretestBadCount,
                          context.PortReportRecord.SpareBlockCount);
}

// Returns a string of its own, because the field may fill all its bytes without a NUL, while the
// pass line prints the name through c_str().
std::string FirmwareNameTextOf(const PortMPContext& context) {
  return std::string(platform::FieldText(context.FirmwareNameText, kFirmwareNameSize));
}
