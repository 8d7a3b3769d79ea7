// The special flows of a worker on the bench, each chosen by its run option and run to the
// worker's end: QC only, clear SMART, the firmware update, the SPI programming and the erase of
// the system blocks. Each passes on a drive of the served controller, and each of its steps fails
// with an injected fault, a drive in the wrong run mode or work memory that runs out.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/StepCodes.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "sim/FaultInjector.h"
#include "tests/engine/WorkerBench.h"
#include "tests/support/OutOfMemory.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;

// A fault of the drive's NVMe commands of one opcode: calls that pass first, then one failing.
sim::FaultRule NvmeFault(uint8_t opcode, uint32_t after = 0) {
  return sim::FaultRule{.layer = sim::Layer::Nvme, .code = opcode, .after = after, .kind = sim::FaultKind::NvmeStatus,
                        .sc = 2};
}

// The three codes by which a failed flow is told apart, compared as one value so that a mismatch
// shows them together.
struct Codes {
  uint8_t step, error, api;
  bool operator==(const Codes&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Codes& codes) {
  // The casts to int matter: a uint8_t would be printed as a character, not as a number.
  return out << std::hex << int(codes.step) << "/" << int(codes.error) << "/" << int(codes.api);
}

// Fixture for one flow at a time on port 0. UseDrive comes first, since RunFlow needs the option
// it stores; injected faults go between the two. The outcome is then read from the context, the
// display and the command log.
class SpecialFlowsTest : public engine_test::WorkerBenchTest {
 protected:
  // Both sizes are globals that a firmware-update test sets, so they are put back to 0 for the
  // tests that follow.
  ~SpecialFlowsTest() override { IspImageSize = IspCore1Size = 0; }

  // One drive on port 0, its worker set to run the flow that `option` of its context chooses.
  void UseDrive(const std::string& keys, uint8_t PortMPContext::*option) {
    FreeVendorLibraries();
    UseDrives(MiniportDrives(1, keys));
    // The option is only remembered here. RunFlow sets it in the context, because it clears the
    // context first and would wipe a value set now.
    option_ = option;
    Log().Clear();
  }
  // The flow run on port 0 from a cleared context; true = the worker's pass. The worker stays
  // until the next flow, with its hold on the drive.
  bool RunFlow(const std::function<void(PortMPContext&)>& prepare = {}) {
    // The previous worker goes first because it still holds the drive.
    worker_.reset();
    engine_test::ClearContext(PortMPContexts[0], 0);
    PortMPContext& context = PortMPContexts[0];
    context.*option_ = 1;
    // This serial is part of the name of a failed run's dump, Port0_Fail_DRIVE1_StatusTable.bin,
    // which Dumped() looks for.
    std::strcpy(context.SerialText, "DRIVE1");
    for (size_t i = 0; i < kMpIspImageSize; ++i) context.MpIspImage[i] = static_cast<uint8_t>(i % 251);
    context.MpIspLength = 40000;
    // Called after the defaults are in place, so a test can override whichever of them it needs,
    // the images and lengths included.
    if (prepare) prepare(context);
    // Cleared just before the worker is made, so Statuses() and LastStatus() speak of this run and
    // not of an earlier case in the same test.
    display_.Clear();
    worker_ = MakeWorker(0);
    RunToEnd(*worker_);
    // Checked in this helper, and so for passing and failing runs alike: the worker must have
    // freed its work buffers and marked the port finished however the flow ended.
    for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr) << "work memory freed";
    EXPECT_EQ(context.Finished, 1);
    return worker_->Result;
  }
  Codes CodesOf() const {
    const PortMPContext& context = PortMPContexts[0];
    return {context.MajorStepCode, context.SubErrorCode, context.DllApiCode};
  }
  std::vector<PortStatus> Statuses() const { return display_.ShownOfKind<PortStatus>(0); }
  std::optional<PortStatus> LastStatus() const {
    const std::vector<PortStatus> shown = Statuses();
    return shown.empty() ? std::nullopt : std::optional(shown.back());
  }
  // The NVMe commands that reached the drive: opcode and, for vendor commands, sub-command.
  std::vector<std::pair<uint8_t, uint8_t>> NvmeCommands() {
    std::vector<std::pair<uint8_t, uint8_t>> sent;
    for (const sim::LogEntry& entry : Bench().Log().Entries(sim::Layer::Nvme)) {
      const platform::NvmeCommand command = entry.Nvme();
      // Opcodes from 0xC0 up are vendor commands, whose low byte of cdw12 tells them apart. For
      // the others it is set to 0, so a format appears as {0x80, 0}.
      sent.emplace_back(command.Opcode(), command.Opcode() >= 0xC0 ? static_cast<uint8_t>(command.cdw12) : 0);
    }
    return sent;
  }
  sim::NvmeDrive& Drive() { return *Bench().NvmeDriveOfDisk(1); }
  // The status table is kept under a different folder and name for a pass and for a failure, so
  // the caller says which of the two it expects.
  bool Dumped(bool passed) const {
    return platform::FileExists(passed ? TestResultFolder + "/Port0_StatusTable.bin"
                                       : TestResultFolder + "/Fail/Port0_Fail_DRIVE1_StatusTable.bin");
  }

  uint8_t PortMPContext::*option_ = nullptr;
  std::unique_ptr<InitQvxDiskThread> worker_;
};

// --- QC only ---------------------------------------------------------------------------------

class QcOnlyTest : public SpecialFlowsTest {
 protected:
  // A configuration whose identity checks the bench drive passes; the stored options unchecked.
  QcOnlyTest() {
    // MPParameter is a global. It is cleared before the fields are set, so that no check is
    // switched on by a value left over, and again in the destructor.
    MPParameter.Clear();
    platform::CopyToField(MPParameter.ModelName, "QV5813 Test Drive");
    platform::CopyToField(MPParameter.FWRevision, "FW000001");
    MPParameter.SerialLength = 6;  // DRIVE1
  }
  ~QcOnlyTest() override { MPParameter.Clear(); }
};

TEST_F(QcOnlyTest, TheQcProcedureRunsOnlyOnADriveInItsIspFirmware) {
  struct Case {
    const char* what;
    std::string keys;
    std::optional<sim::FaultRule> fault;
    uint8_t error;    // 0: passes
    bool qcCommands;  // the QC procedure's reads reached the drive
  } cases[] = {
      {"a produced drive", "Model=QV5813 Test Drive\n", std::nullopt, 0, true},
      {"flash-ID read", "Model=QV5813 Test Drive\n", NvmeFault(0xC2), 0x30, false},
      {"a drive in its MPISP", "Model=QV5813 Test Drive\nRunMode=1\n", std::nullopt, 0x1E, false},
      {"a check of the QC procedure", "Model=QV5813 Other Drive\n", std::nullopt, 0x50, true},
      {"a read of the QC procedure", "Model=QV5813 Test Drive\n", NvmeFault(0x06), 0x24, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    UseDrive("Firmware=FW000001\n" + test.keys, &PortMPContext::QcRunMode);
    if (test.fault) Bench().Faults().Add(*test.fault);
    EXPECT_EQ(RunFlow(), test.error == 0);
    EXPECT_EQ(CodesOf(), (Codes{kStepDoQc, test.error, 0}));
    // The flash-ID read is the first command of the flow. A count above 1 therefore means that the
    // QC procedure itself reached the drive, while a failed flash-ID read or a drive in its MPISP
    // stops the flow at that one command.
    EXPECT_EQ(NvmeCommands().size() > 1, test.qcCommands);
    EXPECT_TRUE(pretest_.CalledEntries().empty()) << "no library call";
    ASSERT_TRUE(LastStatus());
    if (test.error == 0) {
      EXPECT_EQ(*LastStatus(), (PortStatus{100, "QC Pass!", PortColor::Green}));
    }
    EXPECT_EQ(LastStatus()->Color, test.error == 0 ? PortColor::Green : PortColor::Red);
  }
}

// Only the main flow makes a trace file: with the debug log on, a special flow's trace lines are
// lost and the flow ends as it ends without the log.
TEST_F(SpecialFlowsTest, WithTheDebugLogOnEachSpecialFlowEndsAsWithoutItAndMakesNoTraceFile) {
  struct Case {
    const char* what;
    std::string keys;
    uint8_t PortMPContext::*option;
  } cases[] = {
      {"QC only", "Firmware=FW000001\n", &PortMPContext::QcRunMode},
      {"clear SMART", "IspVersion=Q1027-ISP\n", &PortMPContext::DoClearSmart},
      {"firmware update", "", &PortMPContext::FfuRunMode},
      {"SPI programming", "", &PortMPContext::DownloadSPI},
      {"erase of the system blocks", "", &PortMPContext::DoEraseSysBlock},
      {"RDT result read", "", &PortMPContext::ReadRdtResultRun},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Runs the case once and gathers its result, codes and last status for comparison. It sets up
    // a new drive for each run, because a flow can leave the drive changed: the erase, for one,
    // leaves it in its ROM.
    const auto outcomeWithDebugLog = [&](uint8_t debugLog) {
      UseDrive(test.keys, test.option);
      const bool passed = RunFlow([debugLog](PortMPContext& context) { context.EnableDebugLog = debugLog; });
      return std::make_tuple(passed, CodesOf(), LastStatus());
    };
    const auto withoutLog = outcomeWithDebugLog(0);
    // Whether the flow passes is not asserted. What counts is that both runs end alike.
    EXPECT_EQ(outcomeWithDebugLog(1), withoutLog);
    EXPECT_TRUE(worker_->TracePath.empty());
    EXPECT_TRUE(platform::ListFolder(AppDir + "Log File/Trace").empty());
  }
}

// --- clear SMART ---------------------------------------------------------------------------

TEST_F(SpecialFlowsTest, ClearSmartClearsTheCountersAndFormatsNamespaceOne) {
  UseDrive("IspVersion=Q1027-ISP\nPowerOnHours=500\n", &PortMPContext::DoClearSmart);
  ASSERT_TRUE(RunFlow());
  EXPECT_EQ(CodesOf(), (Codes{kStepClearSmart, 0, 0}));
  EXPECT_EQ(PortMPContexts[0].PortReportRecord.FinalResult, 2u) << "the special flows leave the preset";
  // In order: the flash-ID read, the drive information, the clear of the SMART counters and the
  // format. The counters are cleared before the format, so a failure of the format leaves them
  // cleared already.
  EXPECT_EQ(NvmeCommands(), (std::vector<std::pair<uint8_t, uint8_t>>{{0xC2, 0x40}, {0xC2, 0x87}, {0xC0, 0x0E}, {0x80, 0}}));
  EXPECT_EQ(Drive().FormatCount(), 1u);
  EXPECT_EQ(PortMPContexts[0].PortMapEntry->Controller->BoundDevice()->GetTimeout(), 30u)
      << "the worker's drive left at 30 s";
  EXPECT_EQ(LastStatus(), (PortStatus{100, "Clear Smart Pass!", PortColor::Green}));
}

// The firmware check takes the number after the Q: 1026 is refused and 1027 passes, as the test
// above shows. Q10x7 is refused because it does not read as a number, and R0001 passes because
// without the Q its number is not held against the limit.
TEST_F(SpecialFlowsTest, ClearSmartRefusesAndFailsWithTheCodeOfItsStep) {
  struct Case {
    const char* what;
    std::string keys;
    std::optional<sim::FaultRule> fault;
    uint8_t error;  // 0: passes
    size_t commands;  // that reached the drive
  } cases[] = {
      {"flash-ID read", "IspVersion=Q1027-ISP\n", NvmeFault(0xC2), 0x30, 1},
      {"a drive in its MPISP", "RunMode=1\n", std::nullopt, 0x1E, 1},
      {"a drive in its ROM", "RunMode=0\n", std::nullopt, 0x1E, 1},
      {"drive information", "IspVersion=Q1027-ISP\n", NvmeFault(0xC2, 1), 0x25, 2},
      {"firmware 1026", "IspVersion=Q1026-ISP\n", std::nullopt, 0x2F, 2},
      {"a firmware number that is no number", "IspVersion=Q10x7-ISP\n", std::nullopt, 0x2F, 2},
      {"a firmware without its mark", "IspVersion=R0001-ISP\n", std::nullopt, 0, 4},
      {"clear SMART", "IspVersion=Q9999-ISP\n", NvmeFault(0xC0), 0x2E, 3},
      {"format", "IspVersion=Q1027-ISP\n", NvmeFault(0x80), 0x31, 4},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    UseDrive(test.keys, &PortMPContext::DoClearSmart);
    if (test.fault) Bench().Faults().Add(*test.fault);
    EXPECT_EQ(RunFlow(), test.error == 0);
    EXPECT_EQ(CodesOf(), (Codes{kStepClearSmart, test.error, 0}));
    // The count shows how far the flow came: 1 stops at the run mode, 2 at the firmware check, 3
    // at the clear and 4 at the format. A refused drive thus has neither its counters cleared nor
    // its namespace formatted.
    EXPECT_EQ(NvmeCommands().size(), test.commands);
    ASSERT_TRUE(LastStatus());
    EXPECT_EQ(LastStatus()->Color, test.error == 0 ? PortColor::Green : PortColor::Red);
  }
}

// --- firmware update -----------------------------------------------------------------------

class FirmwareUpdateTest : public SpecialFlowsTest {
 protected:
  // The port's ISP image as the run loaded it: core 1 of `core1` bytes, then core 0.
  void UseImage(int32_t core0, int32_t core1) {
    UseDrive("", &PortMPContext::FfuRunMode);
    // The lengths are kept in the fixture until RunUpdate hands them to the context, which RunFlow
    // clears first.
    core0_ = core0;
    core1_ = core1;
  }
  bool RunUpdate() {
    return RunFlow([this](PortMPContext& context) {
      // The values run from 1 to 253 and are never 0, so image bytes cannot be taken for the zero
      // padding at the end. The pattern does not line up with 32 KB either: the piece at offset 0
      // starts with 1 and the one at 32,768 with 132, so a misplaced piece shows.
      for (size_t i = 0; i < kIspImageBufferSize; ++i) context.IspImage[i] = static_cast<uint8_t>(i % 253 + 1);
      context.IspCore0Length = core0_;
      context.IspCore1Length = core1_;
      context.IspTotalLength = core0_ + core1_;
    });
  }
  // The Firmware Image Download commands: (bytes, byte offset).
  std::vector<std::pair<uint32_t, uint32_t>> Pieces() {
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    for (const sim::LogEntry& entry : Bench().Log().Entries(sim::Layer::Nvme, 0x11)) {
      // The command counts in dwords, and its length is one less than the real number: a cdw10 of
      // 8191 means 8192 dwords, or 32,768 bytes. The offset in cdw11 is a plain dword count.
      pieces.emplace_back((entry.Nvme().cdw10 + 1) * 4, entry.Nvme().cdw11 * 4);
    }
    return pieces;
  }
  size_t Commits() { return Bench().Log().Entries(sim::Layer::Nvme, 0x10).size(); }

  int32_t core0_ = 0, core1_ = 0;
};

TEST_F(FirmwareUpdateTest, TheImageGoesInPiecesOf32KbAndSlotOneIsActivated) {
  // One byte more than two full pieces. The last piece carries that single byte, and since the
  // command cannot send less than a dword it goes out as 4 bytes, which makes the stored image
  // 65,540 bytes long.
  UseImage(65537 - 4096, 4096);  // core 0 after core 1: 65,537 bytes
  ASSERT_TRUE(RunUpdate());
  EXPECT_EQ(Pieces(), (std::vector<std::pair<uint32_t, uint32_t>>{{32768, 0}, {32768, 32768}, {4, 65536}}));
  const std::vector<uint8_t>& stored = Drive().Slot(1).image;
  ASSERT_EQ(stored.size(), 65540u) << "the last byte in a zero-padded dword";
  EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 65537, PortMPContexts[0].IspImage));
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 65537, stored.end()), std::vector<uint8_t>(3, 0));
  EXPECT_EQ(Drive().ActiveSlot(), 1);
  const platform::NvmeCommand commit = Bench().Log().Entries(sim::Layer::Nvme, 0x10).at(0).Nvme();
  // The slot is in bits 0 to 2 and the action in bits 3 to 5. The shift binds tighter than the or,
  // so the value is 1 | 24 = 0x19.
  EXPECT_EQ(commit.cdw10, 1u | 3u << 3) << "slot 1, replace and activate";
  EXPECT_EQ(CodesOf(), (Codes{0, 0, 0}));
  EXPECT_EQ(Statuses(), (std::vector<PortStatus>{{10, "Download FW Image Pass", PortColor::Green},
                                                 {60, "FW Active Pass", PortColor::Green},
                                                 {100, "FFU Pass", PortColor::Green}}));
}

// A part of another family than the one System.ini's folder measured, with the measured layout
// but smaller images (the run start refuses images of another layout): the whole image the run
// loaded goes to the drive, not the measured sizes.
TEST_F(FirmwareUpdateTest, TheImageOfTheLoadedFamilyGoesWhole) {
  IspImageSize = 0xA0000;  // measured: the other family's
  IspCore1Size = 0x20000;
  UseImage(0x90000, 0x18000);
  ASSERT_TRUE(RunUpdate());
  const std::vector<std::pair<uint32_t, uint32_t>> pieces = Pieces();
  // 0x90000 + 0x18000 is 0xA8000 bytes, exactly 21 pieces of 32 KB, the last of them at 20 x
  // 32,768 = 0xA0000. The measured sizes add up to 0xC0000 and would have given 24 pieces.
  ASSERT_EQ(pieces.size(), 21u);
  EXPECT_EQ(pieces.back(), (std::pair<uint32_t, uint32_t>{32768, 0xA0000}));
  const std::vector<uint8_t>& stored = Drive().Slot(1).image;
  ASSERT_EQ(stored.size(), 0xA8000u);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), PortMPContexts[0].IspImage));
}

TEST_F(FirmwareUpdateTest, AFailureEndsTheUpdateWithItsStatusAndACodeForTheLineComputer) {
  struct Case {
    const char* what;
    int32_t core0;
    std::optional<sim::FaultRule> fault;
    size_t memoryFrom;  // SIZE_MAX: enough
    // These counts show where the update stopped. An image of 70,000 + 4,096 bytes takes three
    // pieces, so a refused second piece leaves 2 and no commit, and a refused commit comes after
    // the full 3.
    size_t pieces, commits;
    PortStatus last;
    Codes codes;
  } cases[] = {
      {"second piece refused", 70000, NvmeFault(0x11, 1), SIZE_MAX, 2, 0,
       {55, "Download FW Image Fail", PortColor::Red}, {0x40, 0x16, 0xF0}},
      {"an image larger than the port's buffer", int32_t(kIspImageBufferSize), std::nullopt, SIZE_MAX, 0, 0,
       {55, "Download FW Image Fail", PortColor::Red}, {0x40, 0x16, 0xF0}},
      {"commit refused", 70000, NvmeFault(0x10), SIZE_MAX, 3, 1,
       {95, "FW Active Fail", PortColor::Red}, {0x61, 0x1E, 0xF0}},
      // No image: nothing to download, and the drive has nothing to commit.
      {"no image", -4096, std::nullopt, SIZE_MAX, 0, 1, {95, "FW Active Fail", PortColor::Red}, {0x61, 0x1E, 0xF0}},
      {"work memory", 70000, std::nullopt, 4000000, 0, 0, {5, "Init Memory Fail", PortColor::Red}, {0x01, 0x01, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Core 1 is 4,096 bytes in each case. A core 0 of -4,096 thus makes the total length 0, and a
    // core 0 as large as the buffer makes the image 4,096 bytes too long; that one must be refused
    // before its first piece goes out.
    UseImage(test.core0, 4096);
    if (test.fault) Bench().Faults().Add(*test.fault);
    bool passed;
    {
      // The shortage covers the run alone and ends with this block, before the results are
      // checked.
      test_support::ScopedOutOfMemory outOfMemory(test.memoryFrom);
      passed = RunUpdate();
    }
    EXPECT_FALSE(passed);
    EXPECT_EQ(Pieces().size(), test.pieces);
    EXPECT_EQ(Commits(), test.commits);
    EXPECT_EQ(LastStatus(), test.last);
    EXPECT_EQ(CodesOf(), test.codes);
  }
}

// --- SPI programming -------------------------------------------------------------------------

TEST_F(SpecialFlowsTest, TheSpiImageIsProgrammedUnderTheMpisp) {
  UseDrive("", &PortMPContext::DownloadSPI);
  // The image is filled through the callback because RunFlow clears the context first. Its 65,536
  // bytes are the 128 sectors of 512 bytes that the library call is expected to name.
  ASSERT_TRUE(RunFlow([](PortMPContext& context) { std::memset(context.SpiImage, 0x66, sizeof context.SpiImage); }));
  // Programming leaves the drive in its MPISP, run mode 1, into which the flow put it before the
  // library call.
  EXPECT_EQ(Drive().RunMode(), 1);
  EXPECT_EQ(Drive().SpiImage(), std::vector<uint8_t>(65536, 0x66));
  EXPECT_EQ(pretest_.CalledEntries().back(), "QvxDataOutVendorCmdProgSpiRom");
  EXPECT_EQ(pretest_.Calls().back().arguments[2], 128u) << "128 sectors";
  EXPECT_EQ(CodesOf().error | CodesOf().api, 0);
  EXPECT_TRUE(Dumped(true));
  const std::vector<PortStatus> shown = Statuses();
  // Checked with an assertion that ends the test, because the next line indexes two back from the
  // end.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], (PortStatus{50, "Download SPI", PortColor::Green}));
  EXPECT_EQ(shown.back(), (PortStatus{100, "Download SPI Pass", PortColor::Green}));
}

TEST_F(SpecialFlowsTest, ASpiFailureShowsItsStatusAndKeepsItsCodes) {
  struct Case {
    const char* what;
    // A library fault fails an entry point and leaves a status and return code in the context. A
    // drive fault fails the NVMe command below it, and the api code then stays 0.
    std::optional<MakerFaultRule> entryFault;
    std::optional<sim::FaultRule> driveFault;
    // Two shortages are tried. With 4000000 the work memory fails but the status table is still
    // there to be dumped; with 0 there is no table either, so the failed run leaves no dump.
    size_t memoryFrom;
    PortStatus last;
    Codes codes;
    bool dumped;
  } cases[] = {
      {"SPI programming refused", EntryFault("QvxDataOutVendorCmdProgSpiRom", -1, kMakerFaultFail, 0x44, 0x55),
       std::nullopt, SIZE_MAX, {0, "Download SPI Fail", PortColor::Red}, {0x40, 0, 0x1E}, true},
      {"run mode before the download", EntryFault("QvxPtestCheckRunMode", -1, kMakerFaultFail, 0x44, 0x55),
       std::nullopt, SIZE_MAX, {0, "Download SPI: Download MPISP Fail", PortColor::Red}, {0x20, 0x02, 0x01}, true},
      {"MPISP packet refused", std::nullopt, NvmeFault(0xC1, 1), SIZE_MAX,
       {0, "Download SPI: Download MPISP Fail", PortColor::Red}, {0x20, 0x04, 0}, true},
      {"work memory", std::nullopt, std::nullopt, 4000000, {5, "Init Memory Fail", PortColor::Red}, {0x01, 0x01, 0},
       true},
      {"no status table", std::nullopt, std::nullopt, 0, {5, "Init Memory Fail", PortColor::Red}, {0x01, 0x01, 0},
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    UseDrive("", &PortMPContext::DownloadSPI);
    // Library faults outlast a case, so the one of the previous case is dropped before the next is
    // added.
    pretest_.ClearFaults();
    if (test.entryFault) pretest_.AddFault(*test.entryFault);
    if (test.driveFault) Bench().Faults().Add(*test.driveFault);
    bool passed;
    {
      test_support::ScopedOutOfMemory outOfMemory(test.memoryFrom);
      passed = RunFlow();
    }
    EXPECT_FALSE(passed);
    EXPECT_EQ(LastStatus(), test.last);
    EXPECT_EQ(CodesOf(), test.codes);
    if (test.entryFault) {
      EXPECT_EQ(PortMPContexts[0].DllStatus, 0x44);
      EXPECT_EQ(PortMPContexts[0].DllReturnCode, 0x55);
    }
    // In none of these cases may the drive end up with an SPI image, the refused programming call
    // included.
    EXPECT_TRUE(Drive().SpiImage().empty());
    EXPECT_EQ(Dumped(false), test.dumped);
    // The dump has the same name in each case. Without this the last case, which expects none,
    // would find the one before it.
    platform::DeleteFile(TestResultFolder + "/Fail/Port0_Fail_DRIVE1_StatusTable.bin");
  }
  pretest_.ClearFaults();
}

// --- erase of the system blocks ----------------------------------------------------------------

class EraseSystemBlockTest : public SpecialFlowsTest {
 protected:
  // The erase commands as (block, a, b, c), with the fixed arguments checked.
  std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>> Erases() const {
    // Collects the erases in the order they were made, so a test can compare sequence and count at
    // once. Other library calls are skipped.
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>> erases;
    for (const MakerCallRecord& call : pretest_.Calls()) {
      if (std::string(call.entry) != "QvxNonDataVendorCmdErasePhysicalBlock") continue;
      const uint64_t* argument = call.arguments;  // the slot first
      EXPECT_EQ(argument[4], 0u);
      EXPECT_EQ(argument[6], 0x84u);
      // The order of the tuple is not that of the call: block is argument 1, a is argument 5, b is
      // argument 2 and c is argument 3. The tuple follows the nesting of the flow's loops.
      erases.emplace_back(argument[1], argument[5], argument[2], argument[3]);
    }
    return erases;
  }
};

TEST_F(EraseSystemBlockTest, BlocksZeroToNineteenOfEveryUnitAreErasedAndTheDriveFallsBackToItsRom) {
  // The drive information names 2 planes (byte 19), the channels of the channel map (byte 20)
  // and nothing at byte 18.
  struct Case {
    // The channel count is the number of bits set in the mask: 0x0F gives 4 and 0x03 gives 2. An
    // empty mask does not mean no channels but falls back to 4.
    const char* channelMask;
    uint32_t a, b, c;
  } cases[] = {{"0x0F", 2, 4, 1}, {"0x03", 2, 2, 1}, {"0x00", 2, 4, 1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.channelMask);
    UseDrive(std::string("ChannelMask=") + test.channelMask + "\n", &PortMPContext::DoEraseSysBlock);
    ASSERT_TRUE(RunFlow());
    // The list is built in the order the flow must follow, with the block outermost. For 2 x 4 x 1
    // units that is 160 erases, for 2 x 2 x 1 it is 80. Because of this order a failure in one
    // block leaves the later blocks whole.
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>> expected;
    for (uint64_t block = 0; block < 20; ++block) {
      for (uint64_t a = 0; a < test.a; ++a) {
        for (uint64_t b = 0; b < test.b; ++b) {
          for (uint64_t c = 0; c < test.c; ++c) expected.emplace_back(block, a, b, c);
        }
      }
    }
    EXPECT_EQ(Erases(), expected);
    // With its system blocks gone the drive cannot start its firmware, so after the reset it
    // reports run mode 0, its ROM.
    EXPECT_EQ(Drive().RunMode(), 0);
    EXPECT_EQ(CodesOf(), (Codes{kStepEraseSystemBlock, 0, 0}));
  }
  const std::vector<std::string> calls = pretest_.CalledEntries();
  // Before the first erase the flow sets the library up: run mode, GPIO, connectivity, CH/CE map,
  // parameter table, card mode and adjustment. The drive information comes last, as the loops take
  // their unit counts from it.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 8),
            (std::vector<std::string>{"QvxPtestCheckRunMode", "QvxPtestChkGPIOSetting", "QvxPtestFlashConnectivityTest",
                                      "QvxPtestSetChCeMap", "QvxPtestTranDriveSettingTableToParamTable",
                                      "QvxPtestSetCardMode", "QvxPtestTranAdj", "QvxPtestReadDriveInfo"}));
  // RunFlow clears the display at its start, so these are the statuses of the last case alone.
  EXPECT_EQ(Statuses(), (std::vector<PortStatus>{{10, "Start Erase System Block", PortColor::Green},
                                                 {50, "Erase System Block....", PortColor::Green},
                                                 {80, "Check Device Status....", PortColor::Green},
                                                 {100, "Erase System Block Pass!", PortColor::Green}}));
  // The drive's device lines, read once it answers in its ROM.
  const std::vector<DeviceInformation> lines = display_.ShownOfKind<DeviceInformation>(0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Mode, (DeviceInformation::RunMode{"ROM", PortColor::Gray}));
}

// A unit count that no drive of the controller has (200 planes) would run 20 x 200 x 4 erases:
// the flow refuses the drive information and erases nothing.
TEST_F(EraseSystemBlockTest, AnImpossibleUnitCountErasesNothing) {
  UseDrive("Planes=200\n", &PortMPContext::DoEraseSysBlock);
  EXPECT_FALSE(RunFlow());
  EXPECT_TRUE(Erases().empty());
  // The refusal carries the same codes as a failed QvxPtestReadDriveInfo call in the table of the
  // next test. The drive is not reset either, so it does not end in its ROM.
  EXPECT_EQ(CodesOf(), (Codes{kStepEraseSystemBlock, 0x25, 0x1D}));
  EXPECT_NE(Drive().RunMode(), 0);
}

TEST_F(EraseSystemBlockTest, EachCallFailingEndsTheFlowWithItsCodes) {
  struct Case {
    const char* entry;
    uint32_t after;  // calls of it that pass first
    uint8_t error, api;
    bool detail;  // the status detail taken before the codes
  } cases[] = {
      {"QvxPtestCheckRunMode", 0, 0x05, 0x01, false},  // the failing call leaves no MPISP mode
      {"QvxPtestChkGPIOSetting", 0, 0x06, 0x05, false},
      {"QvxPtestFlashConnectivityTest", 0, 0x08, 0x07, true},
      {"QvxPtestSetChCeMap", 0, 0x09, 0x08, true},
      {"QvxPtestTranDriveSettingTableToParamTable", 0, 0x0A, 0x09, false},
      {"QvxPtestSetCardMode", 0, 0x0B, 0x0A, false},
      {"QvxPtestTranAdj", 0, 0x0C, 0x0D, true},
      {"QvxPtestReadDriveInfo", 0, 0x25, 0x1D, false},
      {"QvxNonDataVendorCmdErasePhysicalBlock", 24, 0x37, 0x26, false},  // the first erase of block 3
      {"QvxPtestResetDrive", 0, 0x1D, 0x1B, false},
      {"QvxPtestCheckRunMode", 1, 0x02, 0x01, false},  // the run mode after the reset
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.entry) + " after " + std::to_string(test.after));
    UseDrive("", &PortMPContext::DoEraseSysBlock);
    pretest_.ClearFaults();
    pretest_.ClearCalls();
    pretest_.AddFault(EntryFault(test.entry, -1, kMakerFaultFail, 0x44, 0x55, 0, test.after, 1));
    // Fills the status detail with a value that a taken detail does not start with. Byte 0 then
    // shows which failures fetched it: 0x00 where they did, 0xEE where it was left alone.
    EXPECT_FALSE(RunFlow([](PortMPContext& context) { std::memset(context.StatusDetail, 0xEE, 64); }));
    const PortMPContext& context = PortMPContexts[0];
    EXPECT_EQ(CodesOf(), (Codes{kStepEraseSystemBlock, test.error, test.api}));
    EXPECT_EQ(context.DllStatus, 0x44);
    EXPECT_EQ(context.DllReturnCode, 0x55);
    EXPECT_EQ(context.StatusDetail[0], test.detail ? 0x00 : 0xEE);
    // A failure stops the flow on the spot: no further erase and no reset follow, unlike the RDT
    // result read, which resets the drive after a failure too.
    EXPECT_EQ(pretest_.CalledEntries().back(), test.entry) << "the failing call is the flow's last";
    EXPECT_EQ(LastStatus()->Color, PortColor::Red);
    if (test.error == 0x37) {
      // A block has 2 x 4 x 1 = 8 erases, so the 24 that pass cover blocks 0 to 2. The failing one
      // is recorded as well, which makes 25, the last of them in block 3.
      EXPECT_EQ(Erases().size(), 25u);
      EXPECT_EQ(std::get<0>(Erases().back()), 3u) << "blocks 4 to 19 are not touched";
    }
  }
  pretest_.ClearFaults();
}

TEST_F(EraseSystemBlockTest, FailuresBeforeTheLibraryCalls) {
  struct Case {
    const char* what;
    std::optional<sim::FaultRule> fault;
    size_t memoryFrom;
    Codes codes;
  } cases[] = {
      {"flash-ID read", NvmeFault(0xC2), SIZE_MAX, {0x71, 0x30, 0}},
      {"MPISP packet refused", NvmeFault(0xC1, 2), SIZE_MAX, {0x71, 0x04, 0}},
      {"work memory", std::nullopt, 4000000, {0x01, 0x01, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    UseDrive("", &PortMPContext::DoEraseSysBlock);
    if (test.fault) Bench().Faults().Add(*test.fault);
    bool passed;
    {
      test_support::ScopedOutOfMemory outOfMemory(test.memoryFrom);
      passed = RunFlow();
    }
    EXPECT_FALSE(passed);
    EXPECT_EQ(CodesOf(), test.codes);
    EXPECT_TRUE(pretest_.CalledEntries().empty());
    // A refused MPISP packet catches the drive after it has left its ISP firmware, so it is found
    // in its ROM, mode 0. The other two failures come before that and leave it in its ISP
    // firmware, mode 2.
    EXPECT_EQ(Drive().RunMode(), test.codes.error == 0x04 ? 0 : 2);
    EXPECT_EQ(LastStatus()->Color, PortColor::Red);
  }
}

}  // namespace
