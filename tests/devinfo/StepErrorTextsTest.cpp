/*
 * Checks how a failed run's step code and sub error code become the head of the report, and which
 * codes attach a detail block. The step text must be written before the error text, because it
 * replaces whatever the string held while the error text is added behind it. A last test covers
 * the separate, shorter texts of the reference lists, which leave out some codes that do have a
 * report line.
 */
#include <gtest/gtest.h>

#include <string>

#include "devinfo/ReportDetailBlocks.h"
#include "devinfo/StepErrorTexts.h"
#include "tests/devinfo/ReportTestSummaries.h"

namespace {

using report_test::Failure;

std::string StepAndErrorPart(const PortRunSummary& summary) {
  // The old text must be gone from every result. This shows that AppendStepFailText starts the
  // report afresh, despite its name.
  std::string text = "left over from an earlier report";
  AppendStepFailText(summary, text);
  AppendSubErrorText(summary, text);
  return text;
}

TEST(StepErrorTextsTest, StepLineAndErrorPartOfEachCode) {
  struct Case {
    uint8_t step, subError, resultExtra;
    const char* expected;
  };
  // The texts are compared exactly, so spelling, spacing and the form of the code, (51) or (0x30),
  // are all fixed here. The line break after the step belongs to the step text: it is there even
  // when the error part is empty.
  const Case cases[] = {
      {0x30, 0x06, 0, "STEP : Pretest Fail (0x30)\r\nERROR : GPIO Setting Fail (0x06)"},
      {0x01, 0x01, 0, "STEP : Init Memory Fail (0x01)\r\nERROR : Malloc MEM Fail (0x01)"},
      // The spacing in front of the code differs between rows.
      {0x51, 0x1C, 0, "STEP : Write MPInfo Fail (51)\r\nERROR : Write MPInfo Fail (0x1C)"},
      {0x52, 0x2D, 0, "STEP : Download eFuse Fail(52)\r\nERROR : Force Rom Fail(0x2D)"},
      {0x56, 0x47, 0, "STEP : Compare Info/MPInfo Data Fail(56)\r\nERROR : Info Block LS Singature Mismatch(0x47)"},
      {0x62, 0x53, 0, "STEP : QC Fail (0x62)\r\nERROR : FW Version Fail(0x53)"},
      {0xF0, 0x90, 0, "STEP : TimeOut Fail (0xF0)\r\nERROR : Time is Up (0x90)"},
      {0x64, 0xA1, 0, "STEP : Copy Compare Fail (0x64)\r\nERROR : Read Secotr Fail(0xA1)"},
      {0x65, 0xB0, 0, "STEP : Check PCIe Lane Fail (0x65)\r\nERROR : Lane Mismatch (0xB0)"},
      {0x31, 0xE1, 0, "STEP : Check RDT Result Fail (0x31)\r\nERROR : RDT TLC test loop over max value(0xE1)"},
      // Codes outside the tables, 0 included.
      {0x00, 0x00, 0, "STEP : Unkown Fail (0x00)\r\nERROR : (0x00)"},
      {0x99, 0x3D, 0, "STEP : Unkown Fail (0x99)\r\nERROR : (0x3D)"},
      {0x02, 0xFF, 0, "STEP : Unkown Fail (0x02)\r\nERROR : (0xFF)"},
      // Two sentences with a line break between them.
      {0x30, 0x29, 0,
       "STEP : Pretest Fail (0x30)\r\nERROR : Device is Not 4CH Fail (0x29)\r\n"
       "Current Only Support 4Ch 1Way/2Way/4Way Configuration!"},
      {0x30, 0x2A, 0,
       "STEP : Pretest Fail (0x30)\r\nERROR : Device CE Configuration Fail (0x2A)\r\n"
       "Current Only Support 4Ch 1Way/2Way/4Way Configuration!"},
      // The tProg check's text by bits 0-1 of ResultExtra.
      {0x31, 0x41, 0, "STEP : Check RDT Result Fail (0x31)\r\n/(41)RDT Check TLC & SLC tProg Fail"},
      {0x31, 0x41, 1, "STEP : Check RDT Result Fail (0x31)\r\n/(41)RDT Check SLC tProg Fail"},
      {0x31, 0x41, 2, "STEP : Check RDT Result Fail (0x31)\r\n/(41)RDT Check TLC tProg Fail"},
      {0x31, 0x41, 3, "STEP : Check RDT Result Fail (0x31)\r\n/(41)RDT Check TLC & SLC tProg Fail"},
      {0x31, 0x41, 5, "STEP : Check RDT Result Fail (0x31)\r\n/(41)RDT Check SLC tProg Fail"},
      // The eFuse and production-flag failures leave the error part empty.
      {0x52, 0x42, 0, "STEP : Download eFuse Fail(52)\r\n"},
      {0x53, 0x43, 0, "STEP : Write eFuse Fail(53)\r\n"},
      {0x54, 0x44, 0, "STEP : Write production flag Fail(54)\r\n"},
  };
  for (const Case& c : cases) {
    PortRunSummary summary = Failure(c.step, c.subError);
    // Matters only for sub error 0x41. Just the two low bits count: 1 names SLC, 2 names TLC, 0
    // and 3 name both, and 5, which is binary 101, reads as 1.
    summary.ResultExtra = c.resultExtra;
    // The casts to int make the codes print as numbers; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(StepAndErrorPart(summary), c.expected) << std::hex << int(c.step) << "/" << int(c.subError);
  }
}

TEST(StepErrorTextsTest, DetailBlocksFollowTheErrorPart) {
  // One summary carries data for all three blocks, so a block that appears for the wrong code
  // would show up in the text.
  PortRunSummary summary = Failure(0x31, 0x21);
  summary.RdtFailFlags = 1 << 1 | 1 << 14;
  summary.SpeedRequirement = 900;
  summary.GradeDieMap[0] = 'X';
  summary.GradeDieMap[1] = 'X';
  std::string rdt, speed, grade;
  // The expected blocks come from the real functions, so this test checks only which codes call
  // for a block and how often. Their layout is covered by the tests of the detail blocks.
  AppendRDTFailDescription(summary, rdt);
  AppendSlcSpeedTable(summary, speed);
  AppendGradeDieMap(summary, grade);

  struct Case {
    uint8_t step, subError;
    std::string expected;
  };
  const Case cases[] = {
      {0x31, 0x21, "STEP : Check RDT Result Fail (0x31)\r\nERROR : RDT Result Fail (0x21)" + rdt},
      {0x30, 0x33, "STEP : Pretest Fail (0x30)\r\nERROR : Test Write Performance Not Enough Fail(0x33)" + speed},
      {0x30, 0x39, "STEP : Pretest Fail (0x30)\r\nERROR : B1x Mixed Different Grade Fail(0x39)" + grade},
      {0x72, 0x38, "STEP : Check B1x Same Grade (0x72)\r\nERROR : Distinguish B1x Grade Fail(0x38)" + grade},
      // The sub error and the step each call for the map.
      {0x72, 0x39,
       "STEP : Check B1x Same Grade (0x72)\r\nERROR : B1x Mixed Different Grade Fail(0x39)" + grade + grade},
  };
  for (const Case& c : cases) {
    // Only the two codes change between cases; the data must stay as it was when the expected
    // blocks were built.
    summary.MajorStepCode = c.step;
    summary.SubErrorCode = c.subError;
    EXPECT_EQ(StepAndErrorPart(summary), c.expected) << std::hex << int(c.step) << "/" << int(c.subError);
  }
}

TEST(StepErrorTextsTest, ReferenceListTexts) {
  int stepTexts = 0;
  int subErrorTexts = 0;
  // The counter is an int because a uint8_t wraps from 255 to 0 and would never end the loop. Each
  // comparison adds 1 for a code that has a text; a code without one must return an empty string,
  // not null, since the result is dereferenced.
  for (int code = 0; code < 256; ++code) {
    stepTexts += *StepCodeListText(uint8_t(code)) != '\0';
    subErrorTexts += *SubErrorCodeListText(uint8_t(code)) != '\0';
  }
  // The totals cover the codes not sampled below, so adding or removing a list text means changing
  // them.
  EXPECT_EQ(stepTexts, 21);
  EXPECT_EQ(subErrorTexts, 102);

  const std::pair<uint8_t, const char*> steps[] = {
      {0x00, ""},
      {0x30, "Do Pretest"},
      {0x66, "Set PSID/MSID"},
      {0x64, "Copy Compare"},
      {0xF0, "Fail Timeout"},
      // Steps with a report line but no list text.
      {0x21, ""},
      {0x55, ""},
      {0x56, ""},
      {0x65, ""},
  };
  for (auto [code, text] : steps) EXPECT_STREQ(StepCodeListText(code), text) << std::hex << int(code);
  // 0x47 and 0xB0 do have a text in the report but none in the list, so one table cannot stand in
  // for the other.
  const std::pair<uint8_t, const char*> subErrors[] = {
      {0x00, ""},
      {0x08, "DLL not Support the Nand Now or DataBase Mismatch"},
      {0x41, "RDT check tProg Fail"},
      {0x53, "QC FW Version Fail"},
      {0x6B, "QC Num of Power State Fai"},
      {0xA3, "Copy Compare Clear Copy Compare Fail"},
      {0x3C, ""},
      {0x42, ""},
      {0x47, ""},
      {0xB0, ""},
      {0xE0, ""},
      {0xFF, ""},
  };
  for (auto [code, text] : subErrors) EXPECT_STREQ(SubErrorCodeListText(code), text) << std::hex << int(code);
}

}  // namespace
