/*
 * Checks the result line that a port shows at the end of its run. WorkerResultText turns a set of
 * plain inputs into an optional line with a text, a pass flag and a progress value; an empty
 * optional means that nothing is shown. An error code of zero leads to the pass lines, and
 * anything else to a fail line worded by step and error. The tests go from hand-filled inputs,
 * through WorkerResultInputsOf collecting them from a port's context, to ShowResultText putting
 * the line on a display that records it.
 */
#include "engine/WorkerResultText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include "tests/support/TestEnvironment.h"

#include "config/TestProcedure.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/PortMPContext.h"
#include "tests/support/RecordingPortDisplay.h"

namespace {

// One row of codes and the exact line expected for them. Extra goes into ResultExtra, which picks
// between the wordings of error 0x41.
struct FailCase {
  uint8_t Step, Error, Call, ReturnCode, Extra;
  const char* Text;
};

// The codes are printed as two-digit upper-case hex, but how many appear depends on the row: 0x51,
// 0x1C, 0x1A, 0x01 gives (51)/(1C/1A.01), an error such as 0x41 leaves out the call and its return
// code, and steps 0x52 to 0x54 show the step alone. A step without a wording of its own, 0x99
// here, still prints all its codes.
TEST(WorkerResultTextTest, FailLinesOverStepAndErrorCodes) {
  const FailCase cases[] = {
      {0x51, 0x1C, 0x1A, 0x01, 0, "Write MPInfo Fail(51)/(1C/1A.01)Write MPInfo Fail"},
      {0x30, 0x08, 0x07, 0x03, 0, "Pretest Fail(30)/(08/07.03)DLL not Support the Nand Now"},
      {0x30, 0x41, 0, 0, 1, "Pretest Fail(30)/(41)RDT Check SLC tProg Fail"},
      {0x30, 0x41, 0, 0, 2, "Pretest Fail(30)/(41)RDT Check TLC tProg Fail"},
      {0x30, 0x41, 0, 0, 3, "Pretest Fail(30)/(41)RDT Check TLC & SLC tProg Fail"},
      {0x52, 0x42, 0x2B, 0x01, 0, "Download eFuse Fail(52)"},
      {0x53, 0x43, 0, 0, 0, "Write eFuse Fail(53)"},
      {0x54, 0x44, 0, 0, 0, "Write production flag Fail(54)"},
      {0x99, 0x77, 0, 0, 0, "Unkown Fail(99)(77/00.00)"},
      {0x01, 0x01, 0, 0, 0, "Init Memory Fail(01)/(01) Malloc MEM Fail"},
      {0x20, 0x04, 0, 0, 0, "Download MPISP Fail(20)/(04/00.00)Download MPISP Fail"},
      {0x20, 0x2D, 0, 0, 0, "Download MPISP Fail(20)/(2D)Force Rom Fail"},
      {0x21, 0x3C, 0x2A, 0x05, 0, "Download RX MPISP Fail(21)/(3C)RX MPISP Function Test Fail"},
      {0x56, 0x47, 0, 0, 0, "Compare Info/MPInfo Data Fail(56)/(47)Info LS Singature Mismatch"},
      {0x55, 0x46, 0, 0, 0, "Compare MPInfo Data Fail(55)/(46)MPInfo Block Singature Mismatch"},
      {0x61, 0x1E, 0x01, 0x00, 0, "ISP Mode Fail(61)/(1E/01.00)Not ISP Mode Fail"},
      {0x31, 0x21, 0x0E, 0x02, 0, "CheckRDT Fail(31)/(21)RDT Result Fail"},
      {0xF0, 0x90, 0, 0, 0, "TimeOut Fail(F0)/(90)Timer is Up"},
      {0x62, 0x73, 0, 0, 0, "QC Fail(62)/(73)Smart Temperature Value Fail"},
      {0x30, 0x29, 0, 0, 0, "Pretest Fail(30)/(0x29)Device is Not 4CH Fail"},
      {0x30, 0x0A, 0x09, 0x02, 0,
       "Pretest Fail(30)/(0A/09.02)Driving Setting to Parameter Fail\r\nPlease Check Flash ID CH/CE, Maybe Someone "
       "is not good welding"},
      {0x30, 0x09, 0x08, 0x10, 0,
       "Pretest Fail(30)/(09/08.10)Generate CH/CE Fail\r\nPlease Check Flash ID CH/CE Map"},
      {0x30, 0x09, 0x08, 0x01, 0, "Pretest Fail(30)/(09/08.01)Generate CH/CE Fail"},
      {0x60, 0x1D, 0x1B, 0x01, 0, "Reset CPU Fail(60)/(1D/1B.01)Reset CPU Fail\r\n<MPISP -> ISP run fail>"},
      {0x30, 0xE1, 0, 0, 0, "Pretest Fail(30)ERROR : RDT TLC test loop over max value(0xE1)"},
  };
  for (const FailCase& c : cases) {
    // Fresh inputs for each row, so that no die detail or run flag carries over into the next
    // text.
    WorkerResultInputs in;
    in.MajorStepCode = c.Step;
    in.SubErrorCode = c.Error;
    in.DllApiCode = c.Call;
    in.DllReturnCode = c.ReturnCode;
    in.ResultExtra = c.Extra;
    const auto line = WorkerResultText(in);
    // Has to be an ASSERT, because the lines after it dereference the optional.
    ASSERT_TRUE(line.has_value()) << c.Text;
    EXPECT_EQ(line->Text, c.Text);
    EXPECT_FALSE(line->Passed);
    EXPECT_EQ(line->Progress(), 0);
  }
}

// The detail holds one byte per die at channel * 4 + CE, and a nonzero byte of any value marks a
// failing die: index 6 is 1 * 4 + 2, hence Ch1_Ce2.
TEST(WorkerResultTextTest, DieListsNameEveryFailingChannelAndCe) {
  std::array<uint8_t, 64> detail{};
  detail[0] = 1;       // Ch0 Ce0
  detail[6] = 0xFF;    // Ch1 Ce2
  detail[15] = 2;      // Ch3 Ce3
  detail[16] = 1;      // past the 4 x 4 dies: not a die
  WorkerResultInputs in;
  in.MajorStepCode = 0x30;
  in.DllApiCode = 0x07;
  in.StatusDetail = detail;
  // Each die is followed by a comma and a space, the last one too.
  const char* dies = "Ch0_Ce0, Ch1_Ce2, Ch3_Ce3, ";
  in.SubErrorCode = 0x08;
  in.DllReturnCode = 0x01;
  EXPECT_EQ(WorkerResultText(in)->Text,
            std::string("Pretest Fail(30)/(08/07.01)Flash Connect(DataBase Mismatch) Fail\r\n") + dies);
  in.SubErrorCode = 0x0C;
  EXPECT_EQ(WorkerResultText(in)->Text, std::string("Pretest Fail(30)/(0C/07.01)Tran. Adj. Fail\r\n") + dies);
  // For error 0x09 the return code decides what follows the heading: 0x0D brings the die list,
  // while 0x10 brings the hint about the CH/CE map and 0x01 nothing, as the fail table above
  // shows.
  in.SubErrorCode = 0x09;
  in.DllReturnCode = 0x0D;
  EXPECT_EQ(WorkerResultText(in)->Text, std::string("Pretest Fail(30)/(09/07.0D)Generate CH/CE Fail\r\n") + dies);
  // With no failing die the heading keeps its line break and the list after it is empty.
  in.StatusDetail = {};
  EXPECT_EQ(WorkerResultText(in)->Text, "Pretest Fail(30)/(09/07.0D)Generate CH/CE Fail\r\n");
}

TEST(WorkerResultTextTest, RdtAndLaneRowsTakeTheirRunValues) {
  WorkerResultInputs in;
  in.MajorStepCode = 0x60;
  in.SubErrorCode = 0x1D;
  in.DllApiCode = 0x1B;
  // Changes the hint of the failed reset from the ISP run to the RDT run.
  in.ProgramRDT = true;
  EXPECT_EQ(WorkerResultText(in)->Text, "Reset CPU Fail(60)/(1D/1B.00)Reset CPU Fail\r\n<MPISP -> RDT run fail>");
  in = {};
  in.MajorStepCode = 0x65;
  in.SubErrorCode = 0xB0;
  in.CurrentLaneWidth = 2;
  // The current width is printed as it is, but the wanted one is an index: 2 is shown as X4, and
  // the context test below has 1 shown as X2.
  in.PCIeLaneIndex = 2;
  EXPECT_EQ(WorkerResultText(in)->Text, "Check PCIe Lane Fail(65)/(B0)Lane Mismatch(Current:X2, Q:X4)");
}

// With no error the step picks the wording, and steps without their own get the firmware line.
// FormatAfterRun suppresses that firmware line unless the USB bridge mode is on; the lines of
// steps 0x70 and 0x72 are shown in spite of it.
TEST(WorkerResultTextTest, PassLinesChooseByStepAndTheRunEndFormatting) {
  struct PassCase {
    uint8_t Step;
    bool FormatAfterRun, UsbBridge;
    const char* Text;  // null: nothing shown
  };
  const char* mainPass = "Pass! Firmware : FW-NAME-1 \r\nPretest Total FBlock Bad:12, Spare FBlock:345";
  const PassCase cases[] = {
      {0x70, true, false, "Clear Smart Pass!"},
      {0x62, false, false, "QC Pass!"},
      {0x71, false, false, "Erase System Block Pass!"},
      {0x72, true, false, "Check B1x Same Grade Pass!"},
      {0x63, false, false, mainPass},
      {0x31, false, false, mainPass},  // the pass test is the error code alone
      {0x63, true, true, mainPass},
      {0x63, true, false, nullptr},
  };
  for (const PassCase& c : cases) {
    WorkerResultInputs in;
    in.MajorStepCode = c.Step;
    in.DllApiCode = 0x55;  // left from an earlier call: not looked at
    in.FirmwareName = "FW-NAME-1";
    in.PretestBadCount = 12;
    in.SpareBlockCount = 345;
    in.FormatAfterRun = c.FormatAfterRun;
    in.UsbBridgeMode = c.UsbBridge;
    const auto line = WorkerResultText(in);
    if (!c.Text) {
      EXPECT_FALSE(line.has_value()) << int(c.Step);
      continue;
    }
    ASSERT_TRUE(line.has_value()) << int(c.Step);
    EXPECT_EQ(line->Text, c.Text);
    EXPECT_TRUE(line->Passed);
    EXPECT_EQ(line->Progress(), 100);
  }
}

TEST(WorkerResultTextTest, TheInputsOfAPortsContext) {
  auto context = std::make_unique<PortMPContext>();
  context->MajorStepCode = 0x30;
  context->SubErrorCode = 0x0C;
  context->DllApiCode = 0x0A;
  context->DllReturnCode = 0x02;
  // Index 5 is 1 * 4 + 1, so the list names Ch1_Ce1.
  context->StatusDetail[5] = 1;
  EXPECT_EQ(WorkerResultText(WorkerResultInputsOf(*context, 0, 0, false))->Text,
            "Pretest Fail(30)/(0C/0A.02)Tran. Adj. Fail\r\nCh1_Ce1, ");
  // Clearing the error code alone turns the failure into a pass; the call code, return code and
  // die detail stay set and must not show.
  context->SubErrorCode = 0;
  context->MajorStepCode = 0x63;
  std::memcpy(context->FirmwareNameText, "QFW1.00", 7);
  context->PortReportRecord.PretestBadCount = 7;
  context->PortReportRecord.SpareBlockCount = 90;
  EXPECT_EQ(WorkerResultText(WorkerResultInputsOf(*context, 0, 0, false))->Text,
            "Pass! Firmware : QFW1.00 \r\nPretest Total FBlock Bad:7, Spare FBlock:90");
  // A name that fills its 16 bytes is shown whole, and nothing after them.
  std::memcpy(context->FirmwareNameText, "Q0100B16-ISP-RN1?", sizeof context->FirmwareNameText);
  // The copy fills the field to its last byte and leaves no terminating null, so the name has to
  // be read by the field's length.
  EXPECT_EQ(WorkerResultText(WorkerResultInputsOf(*context, 0, 0, false))->Text,
            "Pass! Firmware : Q0100B16-ISP-RN1 \r\nPretest Total FBlock Bad:7, Spare FBlock:90");
  context->PortRunSettings.FormatAfterRun = true;
  EXPECT_FALSE(WorkerResultText(WorkerResultInputsOf(*context, 0, 0, false)).has_value());
  // The last argument is the USB bridge mode, which brings the suppressed pass line back.
  EXPECT_TRUE(WorkerResultText(WorkerResultInputsOf(*context, 0, 0, true)).has_value());
  context->MajorStepCode = 0x65;
  context->SubErrorCode = 0xB0;
  // FormatAfterRun is still set here, which shows that it holds back pass lines but not a failure.
  EXPECT_EQ(WorkerResultText(WorkerResultInputsOf(*context, 1, 1, false))->Text,
            "Check PCIe Lane Fail(65)/(B0)Lane Mismatch(Current:X1, Q:X2)");
}

}  // namespace

// The line on the port's label, from the worker's context and its lane check.
TEST(WorkerResultTextTest, ShownOnThePortsLabel) {
  // An empty shown means that the display must get no message at all for the port.
  struct Case {
    uint8_t step, error, call, returnCode;
    bool formatAfterRun, kmb;
    std::optional<PortStatus> shown;
  } cases[] = {
      {0x51, 0x1C, 0x1A, 0x01, false, false,
       PortStatus{0, "Write MPInfo Fail(51)/(1C/1A.01)Write MPInfo Fail", PortColor::Red}},
      {0x65, 0xB0, 0, 0, false, false,
       PortStatus{0, "Check PCIe Lane Fail(65)/(B0)Lane Mismatch(Current:X2, Q:X4)", PortColor::Red}},
      {0x63, 0, 0, 0, false, false,
       PortStatus{100, "Pass! Firmware : FW1 \r\nPretest Total FBlock Bad:7, Spare FBlock:0", PortColor::Green}},
      {0x63, 0, 0, 0, true, false, std::nullopt},  // the run's end formats the drive and reports
      {0x51, 0x1C, 0x1A, 0x01, false, true, std::nullopt},  // the KMB page shows its compact result
  };
  // The wanted lane index comes from this global and not from the port's context. It is put back
  // to its defaults at the end, so that later tests don't inherit it.
  MPParameter.PCIeLaneIndex = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    test_support::RecordingPortDisplay display;
    auto context = std::make_unique<PortMPContext>();
    // The same port number has to be used here, in the snapshot's port mask and when the display
    // is read.
    context->UiPortIndex = 3;
    context->MajorStepCode = c.step;
    context->SubErrorCode = c.error;
    context->DllApiCode = c.call;
    context->DllReturnCode = c.returnCode;
    context->KMBMPMode = c.kmb;
    context->PortRunSettings.FormatAfterRun = c.formatAfterRun;
    context->PortReportRecord.PretestBadCount = 7;
    std::strcpy(context->FirmwareNameText, "FW1");
    // The worker is handed a plain pointer to the context, so the context is declared first and
    // outlives it.
    InitQvxDiskThread worker(display);
    worker.SetPortContext(context.get());
    worker.SetRunSnapshot(TakeRunSnapshot(PortBit(3)));
    worker.CurrentLaneWidth = 2;
    test_support::RunOnStationThreads(1, [&](int) { ShowResultText(worker); });
    const auto shown = display.ShownOn(3);
    if (!c.shown) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<PortStatus>(shown[0]), *c.shown);
  }
  MPParameter = _TestProcedureStruct{};
}
