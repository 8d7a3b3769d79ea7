/*
 * Runs the QC checks against a simulated NVMe drive and compares the error code they leave in the
 * port's SubErrorCode. A test builds an MP info block from a known good configuration, stores it
 * and resets the drive so that the firmware takes it, then changes what the run asks for and looks
 * for the matching code. Configuration and port state live in globals (MPParameter,
 * PortMPContexts, the barcode input), so a change has to be made before Worker() takes its
 * snapshot of the run. Fault rules on the simulated bench stand for reads that fail.
 */
#include "engine/QcProcedure.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/TestProcedure.h"
#include "engine/BarcodeInput.h"
#include "engine/MPInfoBlock.h"
#include "platform/ByteOrder.h"
#include "platform/FixedText.h"
#include "tests/engine/WorkerBench.h"

namespace {

using engine_test::MiniportDrives;

// The rule gives 97,696,368 + 1,953,504 x (GB - 50) blocks of 512 bytes, so 240 GB is 97,696,368 +
// 371,165,760 = 468,862,128.
constexpr uint64_t k240GbBlocks = 468862128;  // the IDEMA rule for 240 GB

// A configuration that sets every value the checks compare.
void SetGoodConfiguration(_TestProcedureStruct& c) {
  // The table test calls this again for each row, so what the row before left in the structure has
  // to go first.
  c.Clear();
  platform::CopyToField(c.ModelName, "QV5813 NVMe SSD 240GB");
  platform::CopyToField(c.FWRevision, "QF010203");
  c.SerialLength = 12;
  platform::CopyToField(c.IEEE, "ABCDEF");
  platform::CopyToField(c.EUI64, "0011223344556677");
  // The B17 in this name matters: with FlashClock 0 below, the expected clock is derived from the
  // part name.
  platform::CopyToField(c.FlashPartNum, "B17A-TLC-512Gb");
  c.CapacityMethod = 1;
  c.DiskSizeIndex = 1;
  c.CapacitySectors = static_cast<uint32_t>(k240GbBlocks);
  c.ModifyISPCID = 1;
  c.PCIeSpeedIndex = 2;
  c.PCIeLaneIndex = 2;
  c.SpareRatioIndex = 1;
  c.FormFactor = 2;
  c.FlashClock = 0;
  c.EnOutputUART = 1;
  c.EnPreCR = 1;
  c.ASPMSupport = 2;
  c.ASPM_L1_1 = 1;
  c.ASPM_L1_2 = 0;
  c.EnThermalThrottle = 1;
  c.PS0SysClock = 3;
  c.PS0LDPCClock = 2;
  c.PS0FlashClock = 4;
  c.MT1 = 30;
  c.MT2 = 40;
  c.MT3 = 45;
  c.NPSS = 5;
  c.DisableHMB = 1;
  c.MultiNameSpace = 0;
  c.ClockPowerManagement = 1;
  c.SmartTemperatureOption = 1;
  platform::CopyToField(c.SmartTemperatureValue, "75");
  // The four vendor ids (1E7B to 1E7E) differ on purpose of comparison: a check that read a
  // neighbouring vendor field would fail on a good drive.
  platform::CopyToField(c.PCIVendorID, "1E7B");
  platform::CopyToField(c.PCIDeviceID, "5813");
  platform::CopyToField(c.PCISubsystemVendorID, "1E7C");
  platform::CopyToField(c.PCISubSystemID, "0001");
  platform::CopyToField(c.NVMeVendorID, "1E7D");
  platform::CopyToField(c.NVMeSSVID, "1E7E");
}

// Fixture with one worker on port 0 and one simulated drive, disk 1. The constructor leaves a
// configuration and port context that agree with ProducedBlock(), so a test only has to introduce
// its own difference.
class QcProcedureTest : public engine_test::WorkerBenchTest {
 protected:
  QcProcedureTest() {
    SystemIniSetting.ShowSmartTemperature = 1;
    SetGoodConfiguration(MPParameter);
    // This starting capacity is not the 240 GB count, so a later match with k240GbBlocks shows
    // that the drive took its size from the stored block.
    UseDrives(MiniportDrives(1, "Capacity=500000000\n"));
    worker_ = MakeWorker(0);
    PortMPContext& context = PortMPContexts[0];
    context.ShowSmartTemperature = 1;
    // Serial and model are padded with spaces to 20 and 40 characters, the widths ProducedBlock()
    // copies. A shorter literal here would change the bytes that reach the drive.
    platform::CopyToField(context.SerialText, "QS2026000001        ");
    platform::CopyToField(context.ModelText, "QV5813 NVMe SSD 240GB                   ");
  }
  // The configuration and the barcode input are globals that outlive the fixture; without this a
  // later test would start with a serial length taken from an old barcode.
  ~QcProcedureTest() override {
    MPParameter.Clear();
    ClearBarcodeInput();
  }

  sim::NvmeDrive& Drive() { return *Bench().NvmeDriveOfDisk(1); }
  // The worker on the configuration as the test has set it, as a run start would take it.
  InitQvxDiskThread& Worker() {
    // The snapshot is renewed on each call. Tests that change MPParameter between rows must
    // therefore go through Worker(); using worker_ directly would keep the earlier configuration.
    worker_->SetRunSnapshot(TakeRunSnapshot(PortBit(0)));
    return *worker_;
  }

  // The MP info block that a production run with the configuration stores: the light-switch
  // half as the run maps the configuration, the identity of the port, and the drive-setting
  // table's words of the flash clock (B17 flash of maker 2Ch: 333 MHz), the form factor, the
  // capacity and the spare ratio.
  std::vector<uint8_t> ProducedBlock() {
    // The vector starts as zeros, so bytes that nothing below writes are zero on the drive.
    std::vector<uint8_t> block(kMPInfoBlockSize);
    ApplyConfigToLightSwitchBlock(MPParameter, MPInfoBlockBytes(block.data(), kMPInfoBlockSize));
    const PortMPContext& context = PortMPContexts[0];
    using namespace mpinfo;
    std::memcpy(kAreaSerial.In(block).data(), context.SerialText, 20);
    std::memcpy(kAreaModel.In(block).data(), context.ModelText, 40);
    StoreHexIdReversed(kAreaIeee.In(block), platform::FieldText(MPParameter.IEEE), 3);
    StoreHexIdReversed(kAreaEui64.In(block), platform::FieldText(MPParameter.EUI64), 8);
    std::memcpy(kAreaFwRevision.In(block).data(), MPParameter.FWRevision, 8);
    std::memcpy(kFlashPartName.In(block).data(), MPParameter.FlashPartNum, sizeof MPParameter.FlashPartNum);
    // These words hold resolved values, not the configuration's indexes: FormFactor 2 is stored as
    // 5, for example. Apart from the capacity they are fixed numbers that fit only the good
    // configuration, so a test that produces a drive with another clock, form factor or spare
    // ratio has to patch the block itself.
    platform::StoreLe32(block, kDriveSettingTable.offset + 0x00, 333);
    platform::StoreLe32(block, kDriveSettingTable.offset + 0x08, 5);
    platform::StoreLe32(block, kDriveSettingTable.offset + 0x14, MPParameter.CapacitySectors);
    platform::StoreLe32(block, kDriveSettingTable.offset + 0x1C, 1);
    return block;
  }
  // The drive as a production run leaves it: the block stored, then the reset into the ISP
  // firmware, which takes its identity and capacity.
  void Produce(const std::vector<uint8_t>& block) {
    // The order matters: the firmware takes the block at the reset, so a block stored afterwards
    // would not show in the drive's identity or capacity.
    Drive().StoreMpInfoBlock(block);
    Drive().ResetCpu();
  }

  uint8_t RunQc() {
    // Cleared first, so that a code from an earlier run is not taken for the result of this one.
    PortMPContexts[0].SubErrorCode = 0;
    const bool passed = DoQcProcedure(Worker());
    // Return value and code must agree: true exactly when the code is 0. Callers can then compare
    // the code alone.
    EXPECT_EQ(passed, PortMPContexts[0].SubErrorCode == 0);
    return PortMPContexts[0].SubErrorCode;
  }

  std::unique_ptr<InitQvxDiskThread> worker_;
};

TEST_F(QcProcedureTest, AProducedDrivePassesEveryCheck) {
  Produce(ProducedBlock());
  EXPECT_EQ(RunQc(), 0);
  // Programmed() is dereferenced below, so the test has to stop here if it is empty.
  ASSERT_TRUE(Drive().Programmed());
  EXPECT_EQ(Drive().Programmed()->serial, "QS2026000001        ");
  EXPECT_EQ(Drive().Namespace(1)->BlockCount(), k240GbBlocks);
}

// Each row changes one thing between what the drive holds and what the run asked for, and
// names the check that must catch it.
struct QcCase {
  const char* name;
  // The three arguments act on different sides. The block is changed before it is stored, so it
  // alters the drive; config is a copy that takes effect only after production; context is the
  // live port context, changed after the block was built from it.
  std::function<void(std::vector<uint8_t>& block, _TestProcedureStruct& config, PortMPContext& context)> change;
  // The code expected in SubErrorCode; 0 means that the procedure must pass in spite of the
  // change.
  uint8_t error;
};

// Rows that expect 0 mark the limits of a check: they repeat a difference that would fail
// elsewhere, together with the condition that switches the check off, or show a value that counts
// as equal.
const QcCase kQcCases[] = {
    {"model", [](auto&, auto& c, auto&) { c.ModelName[0] = 'X'; }, kErrorQcModel},
    {"model padded by the drive passes", [](auto& b, auto& c, auto&) {
       // The first 6 characters, QV5813, stay and the other 34 of 40 become spaces. The longer
       // configured name still passes, so the text after the drive's own name must not be
       // compared.
       std::memset(mpinfo::kAreaModel.In(b).data() + 6, ' ', 34);
       platform::CopyToField(c.ModelName, "QV5813 anything");
     }, 0},
    {"serial", [](auto&, auto&, auto& x) { x.SerialText[3] = '9'; }, kErrorQcSerial},
    {"serial length", [](auto&, auto& c, auto&) { c.SerialLength = 11; }, kErrorQcSerialLength},
    {"firmware revision", [](auto&, auto& c, auto&) { c.FWRevision[7] = '4'; }, kErrorQcFwRevision},
    {"empty revision takes the image's", [](auto&, auto& c, auto& x) {
       // With no configured revision the expected one comes from FwRevisionText, which is set to
       // the revision the block already holds.
       std::memset(c.FWRevision, 0, sizeof c.FWRevision);
       platform::CopyToField(x.FwRevisionText, "QF010203");
     }, 0},
    {"disk size", [](auto&, auto& c, auto&) { c.DiskSizeIndex = 2; }, kErrorQcDiskSize},
    {"no disk size check with several namespaces", [](auto& b, auto& c, auto&) {
       // Index 2 alone fails in the row above. Bit 1 of byte 0x02B7 is set along with
       // MultiNameSpace so that drive and configuration agree; the bit alone gives
       // kErrorQcMultiNamespace further down.
       c.DiskSizeIndex = 2;
       c.MultiNameSpace = 1;
       b[0x02B7] |= 2;
     }, 0},
    {"IEEE", [](auto&, auto& c, auto&) { platform::CopyToField(c.IEEE, "ABCDEE"); }, kErrorQcIeee},
    {"IEEE not checked without ModifyISPCID", [](auto&, auto& c, auto&) {
       // The same wrong IEEE value as in the row above, so only ModifyISPCID makes the difference.
       platform::CopyToField(c.IEEE, "ABCDEE");
       c.ModifyISPCID = 0;
     }, 0},
    {"EUI-64", [](auto&, auto& c, auto&) { platform::CopyToField(c.EUI64, "1011223344556677"); }, kErrorQcEui64},
    {"PCIe speed", [](auto&, auto& c, auto&) { c.PCIeSpeedIndex = 1; }, kErrorQcPcieSpeed},
    {"PCIe lanes", [](auto&, auto& c, auto&) { c.PCIeLaneIndex = 1; }, kErrorQcPcieLanes},
    {"spare ratio", [](auto&, auto& c, auto&) { c.SpareRatioIndex = 2; }, kErrorQcSpareRatio},
    {"spare ratio of the Brevik table", [](auto&, auto&, auto& x) { x.Brevik = 1; }, kErrorQcSpareRatio},
    {"form factor", [](auto&, auto& c, auto&) { c.FormFactor = 3; }, kErrorQcFormFactor},
    {"flash clock", [](auto&, auto& c, auto&) { c.FlashClock = 4; }, kErrorQcFlashClock},
    {"automatic clock of a 1V8 part is 266 even with B17", [](auto& b, auto&, auto&) {
       // Nine bytes include the terminating zero, which cuts off the rest of the longer name
       // already in the field. The clock word must change too, since the derived clock is now 266
       // instead of 333.
       std::memcpy(mpinfo::kFlashPartName.In(b).data(), "B17A-1V8", 9);
       platform::StoreLe32(b, mpinfo::kDriveSettingTable.offset, 266);
     }, 0},
    {"PCI vendor id", [](auto&, auto& c, auto&) { platform::CopyToField(c.PCIVendorID, "7B1E"); }, kErrorQcPciVendorId},
    {"PCI device id", [](auto&, auto& c, auto&) { platform::CopyToField(c.PCIDeviceID, "5814"); }, kErrorQcPciDeviceId},
    {"PCI subsystem vendor id", [](auto&, auto& c, auto&) { platform::CopyToField(c.PCISubsystemVendorID, "0000"); },
     kErrorQcPciSubsystemVendorId},
    {"PCI subsystem id", [](auto&, auto& c, auto&) { platform::CopyToField(c.PCISubSystemID, "0100"); },
     kErrorQcPciSubsystemId},
    {"output UART", [](auto&, auto& c, auto&) { c.EnOutputUART = 0; }, kErrorQcOutputUart},
    {"PreCR", [](auto&, auto& c, auto&) { c.EnPreCR = 0; }, kErrorQcPreCr},
    {"ASPM", [](auto&, auto& c, auto&) { c.ASPMSupport = 1; }, kErrorQcAspm},
    {"ASPM L1.1", [](auto&, auto& c, auto&) { c.ASPM_L1_1 = 0; }, kErrorQcAspmL11},
    {"ASPM L1.2", [](auto&, auto& c, auto&) { c.ASPM_L1_2 = 1; }, kErrorQcAspmL12},
    {"thermal throttling", [](auto&, auto& c, auto&) { c.EnThermalThrottle = 0; }, kErrorQcThermalThrottle},
    {"PS0 system clock", [](auto&, auto& c, auto&) { c.PS0SysClock = 4; }, kErrorQcPs0SysClock},
    {"PS0 LDPC clock", [](auto&, auto& c, auto&) { c.PS0LDPCClock = 3; }, kErrorQcPs0LdpcClock},
    {"PS0 flash clock", [](auto&, auto& c, auto&) { c.PS0FlashClock = 5; }, kErrorQcPs0FlashClock},
    {"MT1", [](auto&, auto& c, auto&) { c.MT1 = 31; }, kErrorQcMt1},
    {"MT2", [](auto&, auto& c, auto&) { c.MT2 = 41; }, kErrorQcMt2},
    {"MT3", [](auto&, auto& c, auto&) { c.MT3 = 46; }, kErrorQcMt3},
    {"MT not checked in the Halvard mode", [](auto&, auto& c, auto& x) {
       // MT1 31 fails in its own row above; here Halvard turns that comparison off. Clearing
       // ShowSmartTemperature keeps the SMART temperature checks out as well.
       c.MT1 = 31;
       x.Halvard = 1;
       x.ShowSmartTemperature = 0;
     }, 0},
    {"power states of NPSS 4 as of 5", [](auto&, auto& c, auto&) { c.NPSS = 4; }, 0},
    {"power states", [](auto&, auto& c, auto&) { c.NPSS = 3; }, kErrorQcPowerStates},
    {"HMB", [](auto&, auto& c, auto&) { c.DisableHMB = 0; }, kErrorQcHmbDisabled},
    {"multiple namespaces", [](auto& b, auto&, auto&) { b[0x02B7] |= 2; }, kErrorQcMultiNamespace},
    {"NVMe vendor id", [](auto&, auto& c, auto&) { platform::CopyToField(c.NVMeVendorID, "1E7B"); },
     kErrorQcNvmeVendorId},
    {"NVMe subsystem vendor id", [](auto&, auto& c, auto&) { platform::CopyToField(c.NVMeSSVID, "1E7B"); },
     kErrorQcNvmeSubsystemVendorId},
    {"clock power management", [](auto&, auto& c, auto&) { c.ClockPowerManagement = 0; },
     kErrorQcClockPowerManagement},
    {"SMART temperature option", [](auto&, auto& c, auto&) { c.SmartTemperatureOption = 2; },
     kErrorQcSmartTemperatureOption},
    {"SMART temperature value", [](auto&, auto& c, auto&) { platform::CopyToField(c.SmartTemperatureValue, "76"); },
     kErrorQcSmartTemperatureValue},
    {"SMART temperature value that is no number", [](auto&, auto& c, auto&) {
       // Text that does not parse gives the same code as a wrong number.
       platform::CopyToField(c.SmartTemperatureValue, "7x");
     }, kErrorQcSmartTemperatureValue},
    {"SMART temperature not checked unless shown", [](auto&, auto& c, auto& x) {
       // Option 2 gives an error in its own row above while ShowSmartTemperature is 1.
       c.SmartTemperatureOption = 2;
       x.ShowSmartTemperature = 0;
     }, 0},
};

TEST_F(QcProcedureTest, EachCheckCatchesItsDifference) {
  for (const QcCase& row : kQcCases) {
    SCOPED_TRACE(row.name);
    // Rows write to the global configuration and port context, so both are put back before the
    // block is built; otherwise one row's difference would be built into the next drive or
    // reported in its place.
    SetGoodConfiguration(MPParameter);
    PortMPContext& context = PortMPContexts[0];
    context.Brevik = context.Halvard = 0;
    context.ShowSmartTemperature = 1;
    platform::CopyToField(context.SerialText, "QS2026000001        ");
    std::vector<uint8_t> block = ProducedBlock();
    // What the drive holds is made first; a change of the configuration after it is a
    // difference the check must see.
    _TestProcedureStruct asked = MPParameter;
    // The block was built from the good values, so edits to asked or context do not reach the
    // drive. MPParameter takes the edited copy only after production, and RunQc() then snapshots
    // it.
    row.change(block, asked, context);
    Produce(block);
    MPParameter = asked;
    EXPECT_EQ(RunQc(), row.error);
  }
}

TEST_F(QcProcedureTest, SerialLengthFollowsTheBarcodeSerialWhenOneWasRead) {
  Produce(ProducedBlock());
  // SerialLength stays 12 throughout. The 12-character barcode passes and the 13-character one
  // fails, so once this flag is set the length of BarcodeSN for the port replaces the configured
  // one.
  BarcodeInputDone = true;
  platform::CopyToField(BarcodeSN[0], "QS2026000001");
  EXPECT_EQ(RunQc(), 0);
  platform::CopyToField(BarcodeSN[0], "QS20260000011");
  EXPECT_EQ(RunQc(), kErrorQcSerialLength);
}

TEST_F(QcProcedureTest, AFailedReadEndsTheProcedureWithItsCode) {
  Produce(ProducedBlock());
  // The field after is the number of matching commands let through before the fault. Both Identify
  // commands (opcode 06h) share one code, while the first C2h read is the drive information and
  // the second the MP info block, each with its own code.
  const struct {
    uint8_t opcode;
    uint32_t after;
    uint8_t error;
  } reads[] = {{0x06, 0, kErrorQcIdentify}, {0x06, 1, kErrorQcIdentify}, {0xC2, 0, kErrorQcDriveInfo},
               {0xC2, 1, kErrorQcMpInfoBlock}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.after);
    // The rule of the row before would otherwise still be active and could fail an earlier command
    // than the one under test.
    Bench().Faults().Clear();
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = read.opcode, .after = read.after,
                                        .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    EXPECT_EQ(RunQc(), read.error);
  }
}

TEST_F(QcProcedureTest, DiskSizeByCapacityMethod) {
  Produce(ProducedBlock());
  // The drive stays at 468,862,128 blocks and only the expected size varies. The manual text is a
  // block count for method 2 but gigabytes for method 3, where 240 gives the same count through
  // the IDEMA rule. An unknown method expects 0, which this drive cannot match.
  const struct {
    int32_t method, index;
    const char* manual;
    bool showMoreIdema, passes;
  } cases[] = {
      {0, 0, "", false, true},             // no check
      {1, 1, "", false, true},             // 240 GB of the three-entry list
      {1, 1, "", true, false},             // 30 GB of the long list
      {2, 0, "468862128", false, true},    // blocks
      {2, 0, "468862128x", false, false},  // no decimal number
      {3, 0, "240", false, true},          // the IDEMA rule for 240 GB
      {4, 1, "", false, false},            // 317,465,568 blocks
      {5, 0, "", false, false},            // an unknown method expects 0
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.method);
    // Each row sets all the inputs it lists, even unused ones, so no value carries over from the
    // row before.
    MPParameter.CapacityMethod = row.method;
    MPParameter.DiskSizeIndex = row.index;
    platform::CopyToField(MPParameter.ManualSize, row.manual);
    PortMPContexts[0].ShowMoreIDEMA = row.showMoreIdema ? 1 : 0;
    EXPECT_EQ(CheckDiskSize(Worker()), row.passes);
  }
}

TEST_F(QcProcedureTest, RdtCheckLooksAtTheStoredLoopCounts) {
  // The third row has an SLC count of 0x7F that passes and lets the TLC check report its own 0x80,
  // which places the SLC limit between 0x7F and 0x80.
  const struct {
    uint8_t slcLoop, tlcLoop, error;
  } cases[] = {{10, 20, 0}, {0x80, 0, kErrorRdtQcSlcLoop}, {0x7F, 0x80, kErrorRdtQcTlcLoop}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.error);
    std::vector<uint8_t> block(kMPInfoBlockSize);
    WriteField(block, mpinfo::kSlcRdtLoop, row.slcLoop);
    WriteField(block, mpinfo::kTlcRdtLoop, row.tlcLoop);
    // The RDT firmware's stored block, where its QC reads it: page 0 of block 0 in read mode 2.
    Drive().WriteFlashPage(2, 0, 0, block);
    PortMPContexts[0].SubErrorCode = 0;
    EXPECT_EQ(RdtQcCheck(Worker()), row.error == 0);
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, row.error);
  }
  // Here too the first C2h read is the drive information and the second the block, so letting one
  // command through moves the error from the one code to the other.
  const struct {
    uint32_t after;
    uint8_t error;
  } reads[] = {{0, kErrorQcDriveInfo}, {1, kErrorQcMpInfoBlock}};
  for (const auto& read : reads) {
    Bench().Faults().Clear();
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC2, .after = read.after,
                                        .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    EXPECT_FALSE(RdtQcCheck(Worker()));
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, read.error);
  }
}

TEST_F(QcProcedureTest, PcieLaneCheckKeepsTheWidthItRead) {
  // The simulated link is 4 lanes wide, which is what index 2 asks for; 1 and 3 stand for other
  // widths and must be refused.
  const struct {
    int32_t laneIndex;
    uint8_t error;
  } cases[] = {{2, 0}, {1, kErrorQcPcieLaneWidth}, {3, kErrorQcPcieLaneWidth}};
  for (const auto& row : cases) {
    MPParameter.PCIeLaneIndex = row.laneIndex;
    PortMPContexts[0].SubErrorCode = 0;
    // Zeroed so that the 4 expected below can only come from this read. It must be kept even when
    // the comparison fails.
    worker_->CurrentLaneWidth = 0;
    EXPECT_EQ(CheckPcieLane(Worker()), row.error == 0);
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, row.error);
    EXPECT_EQ(worker_->CurrentLaneWidth, 4);
  }
  // A failed read has its own code, apart from a wrong width and from a firmware that has no such
  // block, which the run mode below brings about.
  Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC2, .kind = sim::FaultKind::NvmeStatus, .sc = 2});
  EXPECT_FALSE(CheckPcieLane(Worker()));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorQcPcieConfigRead);
  // A firmware other than the ISP one does not offer the block.
  Drive().SetRunMode(1);
  EXPECT_FALSE(CheckPcieLane(Worker()));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorQcPcieConfigUnknown);
}

}  // namespace
