/*
 * Runs the pretest of one drive as a fixed sequence of library calls, and decides after a failure
 * whether the drive's old info block is written back. DoPretest builds one Pretest, whose Run
 * chains six stages and stops at the first that returns false. The rows share the port context's
 * work buffers and tables: the system block dump, the parameter table and the bad-block statuses
 * are filled by early rows and read by later ones, so their order matters. RunRow gives the rows
 * their common handling of trace, status display and failure codes. Stop requests are polled
 * between rows and end the step without a restore.
 */
#include "engine/PretestStep.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/FlashIdBlock.h"
#include "device/FlashType.h"
#include "engine/BadBlockStatistics.h"
#include "engine/CardModeBuffer.h"
#include "engine/DllEntryPoints.h"
#include "engine/DriveSettingLayout.h"
#include "engine/InfoBlockInputs.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/MPInfoLayout.h"
#include "engine/ParameterTableLayout.h"
#include "engine/PretestChecks.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "platform/FixedText.h"

namespace {

// The library takes this size in sectors, while the vectors need bytes: 4 sectors of 512 bytes are
// the 0x800 below, so both constants must change together.
constexpr uint32_t kCountInfoSectors = 4;
constexpr size_t kCountInfoBytes = 0x800;
// The system information's byte that, with the parameter table, places the original bad-block
// status in the info block.
constexpr size_t kSystemInfoOrgStatusPlace = 0x70;

// The error of a row whose failure is not looked at.
constexpr uint8_t kNotLookedAt = 0;

// A numbered row of the pretest: its trace name, status and the codes its failure records.
struct Row {
  // Text for the trace; the order in which the rows run comes from the stage methods, not from
  // this number.
  const char* Number;
  const char* Entry;             // as the trace names it
  const char* Status = nullptr;  // none shown without one
  int Progress = 0;
  // With kNotLookedAt here, RunRow still returns false on failure but records nothing.
  uint8_t Error;                 // SubErrorCode
  uint8_t Call;                  // DllApiCode
  bool Detail = false;           // the status detail is copied before the codes
};

// The rows in their order. The bad-block counts name the count entry of the modes without
// Brevik; the Brevik mode calls the second one (WithSecondCount).
constexpr Row kReadRomVersion{.Number = "1", .Entry = "QvxPtestReadRomVersion", .Status = "Check IC ROM",
                              .Progress = 9, .Error = 0x23, .Call = 0x04};
// Without a Status the display keeps showing the row before, here "Check IC ROM".
constexpr Row kRomCodeTag{.Number = "1.1", .Entry = "QvxPtestRomCodeTag", .Error = 0x40, .Call = 0x2B};
constexpr Row kSetPmic{.Number = "2", .Entry = "QvxPtestSetPMIC", .Status = "Set PMIC", .Progress = 10,
                       .Error = 0x22, .Call = 0x0C};
constexpr Row kCheckGpio{.Number = "3", .Entry = "QvxPtestChkGPIOSetting", .Status = "Check GPIO Setting",
                         .Progress = 10, .Error = 0x06, .Call = 0x05};
constexpr Row kDumpSystemBlock{.Number = "4", .Entry = "QvxPtestDumpSysBlock", .Status = "Dump System Block",
                               .Progress = 12, .Error = 0x26, .Call = 0x1F};
constexpr Row kRefLastBad{.Number = "6", .Entry = "QvxPtestRefRTLastBad", .Status = "Ref. Last Bad", .Progress = 13,
                          .Error = 0x20, .Call = 0x20};
constexpr Row kSramTest{.Number = "7", .Entry = "QvxPtestSramTest", .Status = "Check SRAM Test", .Progress = 15,
                        .Error = 0x07, .Call = 0x06};
constexpr Row kConnectivityTest{.Number = "8", .Entry = "QvxPtestFlashConnectivityTest",
                                .Status = "Flash Connectivity Test", .Progress = 20, .Error = 0x08, .Call = 0x07,
                                .Detail = true};
constexpr Row kChCeMap{.Number = "9", .Entry = "QvxPtestSetChCeMap", .Status = "Generate CH/CE Map", .Progress = 25,
                       .Error = 0x09, .Call = 0x08, .Detail = true};
constexpr Row kBuildParameterTable{.Number = "10", .Entry = "QvxPtestTranDriveSettingTableToParamTable",
                              .Status = "Tran Database to ParamTable", .Progress = 30, .Error = 0x0A, .Call = 0x09};
constexpr Row kSetCardMode{.Number = "11", .Entry = "QvxPtestSetCardMode", .Status = "Set Card Mode", .Progress = 40,
                           .Error = 0x0B, .Call = 0x0A};
constexpr Row kTranRtc{.Number = "13", .Entry = "QvxPtestTranRTC", .Status = "Tran RTC", .Progress = 40,
                       .Error = 0x1F, .Call = 0x0B};
constexpr Row kShallowEraseFix{.Number = "14", .Entry = "QVXPtestShallowEraseFix", .Status = "Shallow Erase",
                               .Progress = 45, .Error = 0x34, .Call = 0x23};
constexpr Row kTranAdj{.Number = "15", .Entry = "QvxPtestTranAdj", .Status = "TranAdj", .Progress = 50, .Error = 0x0C,
                       .Call = 0x0D, .Detail = true};
constexpr Row kCheckRdtReport{.Number = "16", .Entry = "QvxPtestCheckRDTReport", .Status = "Check RDT Result",
                              .Progress = 52, .Error = 0x20, .Call = 0x0E};
constexpr Row kProgramTime{.Number = "17", .Entry = "QvxPtestChkProgTime", .Status = "Test Write Performance",
                           .Progress = 55, .Error = 0x32, .Call = 0x22};
constexpr Row kEraseScan{.Number = "18", .Entry = "QvxPtestScanEraseBadBlock", .Status = "Scan Erase Bad Block",
                         .Progress = 55, .Error = 0x0D, .Call = 0x0F};
// The bitmap rows share one entry and the call code 0x10. Row 22 alone has the error 0x11; the
// others record 0x0E, so the trace number is what tells those apart.
constexpr Row kEraseBitmap{.Number = "19", .Entry = "QvxPtestGenBadBlockBitMap", .Error = 0x0E, .Call = 0x10};
constexpr Row kEraseCount{.Number = "20", .Entry = "QvxPtestCalBadBlockCnt", .Error = 0x0F, .Call = 0x11};
constexpr Row kOrgScan{.Number = "21", .Entry = "QvxPtestScanOrgBadBlock", .Status = "Scan Org Bad Block",
                       .Progress = 55, .Error = 0x10, .Call = 0x12};
constexpr Row kOrgBitmap{.Number = "22", .Entry = "QvxPtestGenBadBlockBitMap", .Status = "Gen Org Bad Block BitMap",
                         .Progress = 55, .Error = 0x11, .Call = 0x10};
constexpr Row kOrgCount{.Number = "23", .Entry = "QvxPtestCalBadBlockCnt", .Error = 0x12, .Call = 0x11};
// Rows 24 to 26 carry the same codes as rows 18 to 20. They are the same work done after the
// original bad blocks instead of before, and a run does one set or the other.
constexpr Row kLateEraseScan{.Number = "24", .Entry = "QvxPtestScanEraseBadBlock", .Status = "Scan Erase Bad Block",
                             .Progress = 55, .Error = 0x0D, .Call = 0x0F};
constexpr Row kLateEraseBitmap{.Number = "25", .Entry = "QvxPtestGenBadBlockBitMap",
                               .Status = "Gen Erase Bad Block BitMap", .Progress = 55, .Error = 0x0E, .Call = 0x10};
constexpr Row kLateEraseCount{.Number = "26", .Entry = "QvxPtestCalBadBlockCnt", .Status = "Cal Erase Bad Block cnt",
                              .Progress = 55, .Error = 0x0F, .Call = 0x11};
// The same library call as row 29, made earlier. Options.Fw2LargeCore1 selects which of the two
// rows runs.
constexpr Row kEarlySystemBlock{.Number = "26.1", .Entry = "QvxPtestSetSystemBlockAndBoundaryBlock",
                                .Status = "Set System Block and First Block", .Progress = 57, .Error = 0x13,
                                .Call = 0x13};
constexpr Row kEarlySystemBitmap{.Number = "26.2", .Entry = "QvxPtestGenBadBlockBitMap", .Error = 0x0E, .Call = 0x10};
constexpr Row kTotalCount{.Number = "27", .Entry = "QvxPtestCalBadBlockCnt", .Error = kNotLookedAt, .Call = 0x11};
constexpr Row kTotalBitmap{.Number = "28", .Entry = "QvxPtestGenBadBlockBitMap",
                           .Status = "Update Total Bad Block Status", .Progress = 60, .Error = 0x0E, .Call = 0x10};
constexpr Row kSystemBlock{.Number = "29", .Entry = "QvxPtestSetSystemBlockAndBoundaryBlock",
                           .Status = "Set System Block and First Block", .Progress = 62, .Error = 0x13, .Call = 0x13};
constexpr Row kDiffAddrTable{.Number = "30", .Entry = "QvxPtestGenDiffAddrTable", .Status = "Gen Diff Addr Table",
                             .Progress = 65, .Error = 0x14, .Call = 0x14};
constexpr Row kDiskCapacity{.Number = "31", .Entry = "QvxPtestSetDiskCapacity", .Status = "Set Disk Capacity",
                            .Progress = 70, .Error = 0x15, .Call = 0x15, .Detail = true};

// Works on a copy, so the number, status, progress and error of the row stay. For example,
// kOrgCount keeps error 0x12 but has its call code changed from 0x11 to 0x3A.
constexpr Row WithSecondCount(Row row) {
  row.Entry = "QvxPtestCalBadBlockCnt2";
  row.Call = 0x3A;
  return row;
}

// The state of one pretest run. It holds references into the worker and its context, so it must
// not outlive them, and its flags start fresh with each object, which is why DoPretest makes a new
// one per run.
class Pretest {
 public:
  // Members are initialised in the order they are declared, and status_ is computed from context_,
  // so context_ has to stay declared before it.
  explicit Pretest(InitQvxDiskThread& worker)
      : worker_(worker),
        context_(worker.Context()),
        run_(worker.Run()),
        slot_(worker.HandleSlot()),
        status_(StatusTableOf(context_)) {}

  // False does not always mean failure: a passed grade-only run also ends with false, and the
  // caller must ask GradeOnlyPassed to tell the two apart.
  bool Run();
  // A failure after which the drive's old info block may be written back.
  bool MayRestore() const { return mayRestore_; }
  // The grade check alone was asked for, and passed: the step ends there as passed.
  bool GradeOnlyPassed() const { return gradeOnlyPassed_; }
  void RestoreInfoBlock();

 private:
  // Hands out the context's own buffer, not a copy, so what one row writes is what a later row
  // reads.
  uint8_t* Buffer(WorkBuffer buffer) { return context_.WorkBuffers[buffer]; }
  uint8_t* DriveSettingTable() { return context_.DriveSettingTable; }
  uint32_t DriveSetting(BlockField field) const { return ReadField(context_.DriveSettingTable, field); }
  uint8_t* ParameterTable() { return context_.ParamTable; }

  // Written before the library is called, so the last such line in the trace names the row that
  // was under way when a run ended.
  void Trace(const char* number, const char* entry) {
    worker_.AppendTrace(std::string("       <") + number + ">" + entry + "()\r\n");
  }
  void Dump(std::string_view name, const uint8_t* bytes, size_t size) {
    DumpBufferToFile(run_.TestResultFolder, name, std::span(bytes, size), worker_.Port(),
                     platform::FieldText(context_.SerialText), true);
  }
  // The size depends on the run's options, so callers ask for it here rather than assuming a
  // constant.
  size_t BufferSize(WorkBuffer buffer) const { return WorkBufferSize(context_, run_.Options, buffer); }
  void DumpWhole(std::string_view name, WorkBuffer buffer) { Dump(name, Buffer(buffer), BufferSize(buffer)); }
  // True when a stop was requested; the step then ends without the restore.
  bool Stopped() {
    if (!worker_.CheckStopRequest()) return false;
    // Nothing sets this back to true, so one detected stop rules out the restore for the rest of
    // the run.
    mayRestore_ = false;
    return true;
  }
  // A row: its trace line and status, the call, and on failure its codes.
  template <class Call>
  bool RunRow(const Row& row, Call call) {
    Trace(row.Number, row.Entry);
    // Rows without a status text leave both the text and the progress value on display untouched.
    if (row.Status) worker_.ShowStepStatus(row.Status, row.Progress, true);
    // The library entry's result is used as a truth value: nonzero is success.
    if (call()) return true;
    if (row.Error == kNotLookedAt) return false;
    if (row.Detail) CopyStatusDetail(context_);
    RecordLibraryFailure(context_, row.Error, row.Call);
    return false;
  }
  // Records a failure judged by this step itself, without a library call code. It returns false so
  // that a caller can write "return Fail(code)".
  bool Fail(uint8_t error) {
    context_.SubErrorCode = error;
    return false;
  }
  // A check's outcome into the failure record.
  bool Record(const CheckOutcome& outcome) {
    if (outcome.Passed()) return true;
    // A nonzero call code means that a library call inside the check failed, so both codes are
    // recorded. Zero means the check itself rejected the result, and the sub error code stands
    // alone.
    if (outcome.DllApiCode != 0) {
      RecordLibraryFailure(context_, outcome.SubErrorCode, outcome.DllApiCode);
    } else {
      context_.SubErrorCode = outcome.SubErrorCode;
    }
    return false;
  }

  // Each call passes the same four status buffers and the same bitmap. What differs between the
  // rows is how far those buffers have been filled by then, so a row has to follow the scans whose
  // results it should cover.
  bool GenBadBlockBitMap(const Row& row) {
    return RunRow(row, [&] {
      return run_.Entries.dll_QvxPtestGenBadBlockBitMap(
          ParameterTable(), Buffer(OrgBadBlockStatus), kBadBlockStatusSectors, Buffer(EraseBadBlockStatus),
          kBadBlockStatusSectors, Buffer(ProgramBadBlockStatus), kBadBlockStatusSectors, Buffer(TotalBadBlockStatus),
          kBadBlockStatusSectors, Buffer(BadBlockBitMap), kBitmapSectors, status_);
    });
  }
  // Brevik mode uses an entry that also takes the drive setting and parameter tables. Both
  // variants write to countInfo, which must have room for kCountInfoSectors sectors.
  bool CountBadBlocks(const Row& row, uint8_t* statusBuffer, uint8_t* countInfo) {
    if (context_.Brevik) {
      return RunRow(WithSecondCount(row), [&] {
        return run_.Entries.dll_QvxPtestCalBadBlockCnt2(DriveSettingTable(), ParameterTable(), statusBuffer,
                                                        kBadBlockStatusSectors, countInfo, kCountInfoSectors, status_);
      });
    }
    return RunRow(row, [&] {
      return run_.Entries.dll_QvxPtestCalBadBlockCnt(statusBuffer, kBadBlockStatusSectors, countInfo, kCountInfoSectors,
                                                     status_);
    });
  }
  // Shared by rows 18 and 24. It passes the total status along with the erase status, so the total
  // buffer should already hold what row 6 put there.
  bool ScanEraseBadBlock(const Row& row) {
    return RunRow(row, [&] {
      return run_.Entries.dll_QvxPtestScanEraseBadBlock(slot_, Buffer(EraseBadBlockStatus), kBadBlockStatusSectors,
                                                        Buffer(TotalBadBlockStatus), kBadBlockStatusSectors,
                                                        DriveSettingTable(), status_);
    });
  }
  bool SetSystemBlockAndBoundaryBlock(const Row& row) {
    return RunRow(row, [&] {
      return run_.Entries.dll_QvxPtestSetSystemBlockAndBoundaryBlock(
          slot_, DriveSettingTable(), ParameterTable(), Buffer(TotalBadBlockStatus), kBadBlockStatusSectors, status_);
    });
  }

  bool ReadRomAndSetUp();
  bool CheckSystemBlock();
  bool BuildTables();
  bool CheckRdtAndSpeed();
  bool CountAllBadBlocks();
  bool FinishAddressTables();
  bool CopyOrgBadBlocksFromInfoBlock();
  bool CheckRdtReport();
  void AddBadBlockListsAndCounts();
  void DumpBadBlockBuffers();

  // Turns the context's numeric switches into booleans and its time limits into signed values, so
  // both RDT checks work from identical settings.
  RdtCheckSettings RdtSettings() const {
    return {context_.CheckRDTResult != 0, context_.CheckTProg != 0, context_.SlcTProgSorting != 0,
            static_cast<int32_t>(context_.SLCTProgTime), context_.TlcTProgSorting != 0,
            static_cast<int32_t>(context_.TLCTProgTime)};
  }
  // A working copy for the RDT checks, which update it. KeepRdtValues writes the same five fields
  // back, so a field added to one of the two must be added to the other.
  RdtCheckValues RdtValues() const {
    return {context_.SlcTProgResult, context_.TlcTProgResult, context_.TlcTProgResult2, context_.ResultExtra,
            context_.RdtFailFlags};
  }
  void KeepRdtValues(const RdtCheckValues& values) {
    context_.SlcTProgResult = values.SlcTProgResult;
    context_.TlcTProgResult = values.TlcTProgResult;
    context_.TlcTProgResult2 = values.TlcTProgResult2;
    context_.ResultExtra = values.ResultExtra;
    context_.RdtFailFlags = values.RdtFailFlags;
  }

  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  const RunSnapshot& run_;
  HandleSlotRef slot_;
  uint8_t* status_;
  // Set by rows 1 and 1.1. Bit 0 selects revision A1 and bit 1 revision A2.
  uint8_t romFlags_ = 0;
  // Set by row 4 and passed by address to row 6 as well. Bit 0 says that the ISP block was found,
  // and any nonzero value rules out a fresh scan of the original bad blocks.
  uint8_t dumpFlags_ = 0;
  // Set once rows 18 to 20 have been entered, so that rows 24 to 26 do not scan a second time.
  bool eraseScanDone_ = false;
  // Remembers that row 5 rejected an RDT result from the system block. That is not yet a failure;
  // it makes row 16 eligible to run even if RdtResultFound is set.
  bool systemBlockRdtCheckFailed_ = false;
  bool mayRestore_ = true;
  bool gradeOnlyPassed_ = false;
  // The vectors start zeroed, so a count whose row did not run is dumped as zeros; the erase count
  // is one such case when the drive settings ask for no erase scan.
  std::array<std::vector<uint8_t>, 4> counts_{std::vector<uint8_t>(kCountInfoBytes), std::vector<uint8_t>(kCountInfoBytes),
                                              std::vector<uint8_t>(kCountInfoBytes),
                                              std::vector<uint8_t>(kCountInfoBytes)};
  // Indexes counts_, so the number of names must match the size of the array.
  enum CountInfo { OrgCount, EraseCount, ProgramCount, TotalCount };
};



bool Pretest::Run() {
  if (Stopped()) return false;
  // The && chain stops at the first stage returning false, so a stage can rely on the ones to its
  // left having completed.
  return ReadRomAndSetUp() && CheckSystemBlock() && BuildTables() && CheckRdtAndSpeed() && CountAllBadBlocks() &&
         FinishAddressTables();
}

// Rows 1 to 3: the ROM, the PMIC and the GPIO setting.
bool Pretest::ReadRomAndSetUp() {
  std::array<uint8_t, 512> romVersion{}, gpio{};
  if (!RunRow(kReadRomVersion, [&] {
        return run_.Entries.dll_QvxPtestReadRomVersion(slot_, romVersion.data(), 1, &romFlags_, status_);
      })) {
    return false;
  }
  // Row 1.1 gets the flags that row 1 filled and may change them, so the revision is decided after
  // both.
  if (context_.RomCodeTagBound && !RunRow(kRomCodeTag, [&] {
        return run_.Entries.dll_QvxPtestRomCodeTag(slot_, &romFlags_, ParameterTable(), status_);
      })) {
    return false;
  }
  // Bit 0 wins over bit 1: flags of 0x03 give A1. With neither bit set, the revision already in
  // the context and the MP info stays as it was.
  if (romFlags_ & 0x01) {
    context_.RomIsA1 = 1;
    WriteField(context_.MPInfoBlock, mpinfo::kRomRevision, mpinfo::kRomRevisionA1);
  } else if (romFlags_ & 0x02) {
    context_.RomIsA1 = 0;
    WriteField(context_.MPInfoBlock, mpinfo::kRomRevision, mpinfo::kRomRevisionA2);
  }
  if (context_.SetPMIC && !RunRow(kSetPmic, [&] {
        return run_.Entries.dll_QvxPtestSetPMIC(slot_, ParameterTable(), context_.I2CTable, status_);
      })) {
    return false;
  }
  // This comes before row 3 because row 3 passes the same drive setting table to the library.
  if (!worker_.RdtResultFound && (context_.CheckRDTResult || context_.PretestOption == 3)) {
    SetGpioCheckFlags({&run_.Entries, slot_, status_}, context_.DriveSettingTable);
  }
  return RunRow(kCheckGpio, [&] {
    return run_.Entries.dll_QvxPtestChkGPIOSetting(slot_, DriveSettingTable(), gpio.data(), 1, status_);
  });
}

// Rows 4 to 6: the system block dumped, the RDT result it may carry, the last bad blocks.
bool Pretest::CheckSystemBlock() {
  std::array<uint8_t, 256> sideBuffer{};
  // The system information and info block dumps filled here are needed well beyond this stage: by
  // row 6, by the copy of the original bad blocks, and by the restore after a failure.
  if (!RunRow(kDumpSystemBlock, [&] {
        return run_.Entries.dll_QvxPtestDumpSysBlock(slot_, Buffer(SystemInfo), Buffer(InfoBlockDump),
                                                     Buffer(IspBlockDump), sideBuffer.data(), Buffer(BadInfoBlockDump),
                                                     &dumpFlags_, status_);
      })) {
    return false;
  }
  worker_.IspBlockFound = dumpFlags_ & 0x01;
  // Without an ISP block, IspCodeLength keeps the value it had. The restore tests IspBlockFound as
  // well as the length for that reason.
  if (worker_.IspBlockFound) {
    const size_t dumpBytes = WorkBufferSize(context_, run_.Options, InfoBlockDump);
    // The returned offset serves as the length of the ISP code. A length equal to the dump size is
    // accepted, and one byte more fails with the error code of row 4.
    const uint32_t length = FindIspRevisionOffset(std::span(Buffer(InfoBlockDump), dumpBytes));
    // The mark may stand so near the end that the code it promises runs past the dump.
    if (length > dumpBytes) return Fail(0x26);
    worker_.IspCodeLength = length;
  }
  // Unlike the other dumps, this one is cut to the ISP code length instead of the full buffer
  // size.
  Dump("DumpInfoBlockBuf.bin", Buffer(InfoBlockDump), worker_.IspCodeLength);
  DumpWhole("DumpISPBlockBuf.bin", IspBlockDump);

  if (worker_.RdtResultFound || worker_.RdtResultFromSysBlock) {
    Trace("5", "CheckISPReadRDTResultForRefRDTBad");
    RdtCheckValues values = RdtValues();
    const CheckOutcome outcome = CheckISPReadRDTResultForRefRDTBad(
        dumpFlags_, {&run_.Entries, slot_, status_},
        {context_.DriveInfoBuffer,
         std::span(Buffer(InfoBlockDump), WorkBufferSize(context_, run_.Options, InfoBlockDump)),
         std::span(Buffer(RdtResultBuffer), WorkBufferSize(context_, run_.Options, RdtResultBuffer)),
         context_.RDTResultSize, worker_.RdtResultFromSysBlock},
        RdtSettings(), values);
    // Kept before the outcome is judged, so the values are in the context even when the check
    // fails.
    KeepRdtValues(values);
    if (outcome.Passed()) {
      // Setting this makes row 16 unnecessary, since CheckRdtAndSpeed then sees a result already
      // found.
      worker_.RdtResultFound = true;
    } else if (worker_.RdtResultFromSysBlock) {
      // A rejected result from the system block is put off, not fatal: row 16 can obtain the RDT
      // report from the library instead. A result from elsewhere has no such second chance and
      // fails the step.
      systemBlockRdtCheckFailed_ = true;
    } else {
      return Record(outcome);
    }
  }
  // Passes the dumps of row 4 together with the total status buffer, which is dumped right
  // afterwards and feeds the later scans and counts.
  if (!RunRow(kRefLastBad, [&] {
        return run_.Entries.dll_QvxPtestRefRTLastBad(slot_, &dumpFlags_, Buffer(BadInfoBlockDump), Buffer(SystemInfo),
                                                     Buffer(InfoBlockDump), DriveSettingTable(),
                                                     Buffer(TotalBadBlockStatus), status_);
      })) {
    return false;
  }
  DumpWhole("DumpBadInfoBlockBuf.bin", BadInfoBlockDump);
  DumpWhole("DumpTotalBlockStatusBuf.bin", TotalBadBlockStatus);
  return true;
}

// Rows 7 to 15: SRAM and flash connectivity, the map and the tables, the card mode, the flash
// configuration, RTC, the grade check, the shallow-erase fix and TranAdj.
bool Pretest::BuildTables() {
  if (!RunRow(kSramTest, [&] { return run_.Entries.dll_QvxPtestSramTest(slot_, status_); })) {
    return false;
  }
  // Two sectors of 512 bytes, matching the 2 passed to row 8. Row 9 builds the CH/CE map from what
  // row 8 leaves here, so the buffer has to live across both.
  std::array<uint8_t, 1024> chCe{};
  if (!RunRow(kConnectivityTest, [&] {
        return run_.Entries.dll_QvxPtestFlashConnectivityTest(slot_, DriveSettingTable(), chCe.data(), 2, status_);
      })) {
    return false;
  }
  if (Stopped()) return false;
  if (!RunRow(kChCeMap, [&] {
        return run_.Entries.dll_QvxPtestSetChCeMap(slot_, DriveSettingTable(), chCe.data(), ParameterTable(), status_);
      })) {
    return false;
  }
  // Has to follow row 9, which works on the same parameter table, and precede the rows that take
  // the table as input, such as 13 and 15.
  if (!RunRow(kBuildParameterTable, [&] {
        return run_.Entries.dll_QvxPtestTranDriveSettingTableToParamTable(slot_, DriveSettingTable(), ParameterTable(),
                                                                          status_);
      })) {
    return false;
  }
  Dump("upParamTableBufBysetCardMode.bin", ParameterTable(), paramtable::kSize);

  CardModeBuffer cardMode = MakeCardModeBuffer(context_);
  // Limits the dump to the buffer's capacity, so a sector count larger than the buffer cannot make
  // it read past the end.
  Dump("upSetCardModeBuf.bin", cardMode.Bytes.data(), std::min<size_t>(cardMode.Sectors * 512, kCardModeBufferBytes));
  if (!RunRow(kSetCardMode, [&] {
        return run_.Entries.dll_QvxPtestSetCardMode(slot_, cardMode.Bytes.data(), cardMode.Sectors, status_);
      })) {
    return false;
  }
  if (!context_.DoNotCheckFlashConfiguration) {
    Trace("12", "DoCheckDeviceFlashConfiguration");
    if (!Record(DoCheckDeviceFlashConfiguration({&run_.Entries, slot_, status_}))) {
      // After a failed flash configuration check the old info block is not written back, whatever
      // the other restore conditions say.
      mayRestore_ = false;
      return false;
    }
  }
  if (Stopped()) return false;
  if (!RunRow(kTranRtc, [&] { return run_.Entries.dll_QvxPtestTranRTC(slot_, ParameterTable(), status_); })) {
    return false;
  }
  if (context_.OnlyCheckB1xSameGrade || context_.CheckB1xMix) {
    worker_.ShowStepStatus("Check Same Grade", 42, true);
    // The grade check reports through these two callbacks, so its trace lines and dumps land in
    // the same places as those of the rows. They capture this and are used within this block.
    const PretestFiles files{[this](std::string_view line) { worker_.AppendTrace(line); },
                             [this](std::string_view name, std::span<const uint8_t> bytes, bool passed) {
                               DumpBufferToFile(run_.TestResultFolder, name, bytes, worker_.Port(),
                                                platform::FieldText(context_.SerialText), passed);
                             }};
    if (!Record(DistinguishB1xGrade({&run_.Entries, slot_, status_}, context_.DriveSettingTable, ParameterTable(),
                                    run_.Config.FlashPartNum, context_.GradeDieMap, files))) {
      return false;
    }
    if (context_.OnlyCheckB1xSameGrade) {
      gradeOnlyPassed_ = true;
      // False stops the chain in Run, while the flag makes DoPretest report success. With
      // CheckB1xMix alone, a passed check goes on to the next rows.
      return false;
    }
  }
  if (context_.EnShallowEraseChk && DriveSetting(dst::kFlashMakerWord) == kFlashMakerMicron &&
      GetFlashTypeFromName(platform::FieldText(run_.Config.FlashPartNum)) == 5) {
    // The map lives in the context and outlasts a run, so it is cleared first to keep old entries
    // out of the call and the dump.
    std::memset(context_.ShallowEraseFixMap, 0, sizeof context_.ShallowEraseFixMap);
    if (!RunRow(kShallowEraseFix, [&] {
          return run_.Entries.dll_QVXPtestShallowEraseFix(slot_, context_.ShallowEraseFixMap, ParameterTable(),
                                                          status_);
        })) {
      return false;
    }
    Dump("ShallowEraseFix.bin", context_.ShallowEraseFixMap, sizeof context_.ShallowEraseFixMap);
  }
  // A setting of zero asks for this row; any other value skips it. The 4608 bytes are local, and
  // just the success of the call matters afterwards.
  if (DriveSetting(dst::kTransferAdjust) == 0) {
    std::vector<uint8_t> tranAdj(4608);
    if (!RunRow(kTranAdj, [&] {
          return run_.Entries.dll_QvxPtestTranAdj(slot_, tranAdj.data(), ParameterTable(), DriveSettingTable(),
                                                  status_);
        })) {
      return false;
    }
  }
  return !Stopped();
}

// Rows 16 and 17: the RDT report of the library and the program-time check.
bool Pretest::CheckRdtAndSpeed() {
  // Skipped when row 5 found a good result. It runs when no result was found or the system block's
  // was rejected, provided that the RDT check, keeping the RDT result or pretest option 3 is set.
  if ((systemBlockRdtCheckFailed_ || !worker_.RdtResultFound) &&
      (context_.CheckRDTResult || context_.KeepRDTResult || context_.PretestOption == 3)) {
    if (!RunRow(kCheckRdtReport, [&] {
          // Recorded inside the call, so the step code is set after the row's trace and status and
          // before the library starts.
          RecordStepCode(context_, kStepCheckRdtResult);
          return run_.Entries.dll_QvxPtestCheckRDTReport(slot_, Buffer(RdtResultBuffer), Buffer(TotalBadBlockStatus),
                                                         ParameterTable(), context_.SeedTable, status_);
        })) {
      return false;
    }
    // The library's success means the report was obtained; whether its content is acceptable is
    // decided here.
    if (!CheckRdtReport()) return false;
  }
  // The port's run settings and the context's own switch must both be on.
  if (context_.PortRunSettings.TestWritePerformance && context_.TestWritePerformance) {
    if (!RunRow(kProgramTime, [&] {
          return run_.Entries.dll_QvxPtestChkProgTime(slot_, context_.ProgramTimeBuffer, 2, ParameterTable(), status_);
        })) {
      return false;
    }
    // Judges the times that row 17 has just put into ProgramTimeBuffer, so it cannot be moved
    // ahead of it.
    if (!Record(CheckWritePerformance({&run_.Entries, slot_, status_}, context_.DriveInfoBuffer,
                                      platform::FieldText(context_.SpeedRequirementText), context_.ProgramTimeBuffer,
                                      context_.SlcSpeedTable))) {
      return false;
    }
  }
  return true;
}

// The library's RDT result dumped and checked; only the error code is recorded.
bool Pretest::CheckRdtReport() {
  const size_t bytes = RdtResultBytes(context_.RDTResultSize);
  Dump("RDT_Result.bin", Buffer(RdtResultBuffer), bytes);
  RdtCheckValues values = RdtValues();
  // Starts from zero so that a value left by row 5 is not carried into this check.
  values.ResultExtra = 0;
  const uint8_t error =
      CheckRdtResultBlock(*reinterpret_cast<const RdtResultBlock*>(Buffer(RdtResultBuffer)), RdtSettings(), values);
  KeepRdtValues(values);
  return error == 0 || Fail(error);
}

// Rows 18 to 27: the erase and original bad blocks scanned (or the original ones taken from
// the info block), their bitmaps and counts, and the statistics of the total count.
bool Pretest::CountAllBadBlocks() {
  const uint32_t maker = DriveSetting(dst::kFlashMakerWord);
  const bool eraseScan = DriveSetting(dst::kBadBlockErase) != 0;
  // These four makers have the erase scan before the original bad blocks are read. For other
  // makers the same scan waits until rows 24 to 26.
  if (eraseScan && (maker == kFlashMakerMicron || maker == kFlashMakerIntel || maker == kFlashMakerSamsung ||
                    maker == kFlashMakerToshiba)) {
    const bool scanned = ScanEraseBadBlock(kEraseScan);
    // Both flags are set before the scan's result is looked at. A failed scan therefore still
    // counts as done and still allows DoPretest to restore the info block.
    eraseScanDone_ = true;
    worker_.InfoBlockRestorable = true;
    if (!scanned) return false;
    if (!GenBadBlockBitMap(kEraseBitmap)) return false;
    if (!CountBadBlocks(kEraseCount, Buffer(EraseBadBlockStatus), counts_[EraseCount].data())) return false;
  }
  if (Stopped()) return false;
  // A fresh scan needs both a zero dumpFlags_ and a nonzero scan setting. With dump flags of 0x01,
  // for instance, the original status is copied from the info block dump even if the setting asks
  // for a scan.
  if (dumpFlags_ == 0 && DriveSetting(dst::kScanBadCount) != 0) {
    if (!RunRow(kOrgScan, [&] {
          return run_.Entries.dll_QvxPtestScanOrgBadBlock(slot_, Buffer(OrgBadBlockStatus), kBadBlockStatusSectors,
                                                          DriveSettingTable(), status_);
        })) {
      return false;
    }
    DumpWhole("ScanOrgBadBlockBuf.bin", OrgBadBlockStatus);
    if (!GenBadBlockBitMap(kOrgBitmap)) {
      return false;
    }
    if (Stopped()) return false;
  } else if (!CopyOrgBadBlocksFromInfoBlock()) {
    return false;
  }
  if (!CountBadBlocks(kOrgCount, Buffer(OrgBadBlockStatus), counts_[OrgCount].data())) return false;
  // With the erase setting on, a Samsung drive has done rows 18 to 20 and skips this, while a
  // maker outside the four does it now. With the setting at zero neither set runs.
  if (eraseScan && !eraseScanDone_) {
    // Set ahead of the scan so that a failure inside it already permits the restore.
    worker_.InfoBlockRestorable = true;
    if (!ScanEraseBadBlock(kLateEraseScan)) return false;
    DumpWhole("upScanEraseBadBlockBuf.bin", EraseBadBlockStatus);
    if (!GenBadBlockBitMap(kLateEraseBitmap)) {
      return false;
    }
    if (!CountBadBlocks(kLateEraseCount, Buffer(EraseBadBlockStatus), counts_[EraseCount].data())) {
      return false;
    }
    if (Stopped()) return false;
  }
  // In this mode the system and boundary blocks are set before the total count, so the count is
  // taken after that call has worked on the total status. FinishAddressTables then leaves out row
  // 29.
  if (run_.Options.Fw2LargeCore1) {
    if (!SetSystemBlockAndBoundaryBlock(kEarlySystemBlock)) return false;
    if (!GenBadBlockBitMap(kEarlySystemBitmap)) return false;
  }
  // The total count's failure does not fail the step.
  CountBadBlocks(kTotalCount, Buffer(TotalBadBlockStatus), counts_[TotalCount].data());

  // Has to follow the total count, because it copies the count information into the seed buffer.
  if (context_.Halvard) AddBadBlockListsAndCounts();
  DumpBadBlockBuffers();
  // The sums per CH/CE are kept in the context because the report written when row 31 fails needs
  // them.
  SumBadBlocksPerChCe(counts_[TotalCount], context_.BadBlocksPerChCe, context_.BadBlocksPerPlane);
  context_.PlaneCount = ReadField(context_.ParamTable, paramtable::kPlaneCount);
  return !Stopped();
}

// The original bad-block status out of the info block: the whole sectors of the parameter
// table's status blocks, from the sector that the system information and the parameter table
// place it at. A place outside the dump fails like the scan it stands for.
bool Pretest::CopyOrgBadBlocksFromInfoBlock() {
  // Widened to size_t before multiplying, so the product is not computed in a narrower type.
  const size_t bytes = size_t{InfoBlockBitmapSectors(context_.ParamTable)} * kLibrarySectorSize;
  // The place byte counts in units of the table's factor: a byte of 3 with a factor of 16 gives
  // sector 48.
  const size_t sector = size_t{Buffer(SystemInfo)[kSystemInfoOrgStatusPlace]} *
                        ReadField(context_.ParamTable, paramtable::kOrgStatusSectorFactor);
  const size_t offset = sector * kLibrarySectorSize;
  const size_t dumpBytes = WorkBufferSize(context_, run_.Options, InfoBlockDump);
  // The offset is compared first, since dumpBytes - offset would wrap around if it were larger.
  // With a dump of 1000 bytes and an offset of 900, a copy of 200 fails because 100 remain. The
  // error is that of row 21.
  if (bytes > BufferSize(OrgBadBlockStatus) || offset > dumpBytes || bytes > dumpBytes - offset) return Fail(0x10);
  std::memcpy(Buffer(OrgBadBlockStatus), Buffer(InfoBlockDump) + offset, bytes);
  return true;
}

// The lists of the original and the total bad blocks in the two halves of the list buffer, and
// the seed table followed by the original, erase and total count information.
void Pretest::AddBadBlockListsAndCounts() {
  if (run_.Options.Halvard2) {
    // With a list buffer of 4096 bytes, the original blocks go to the first 2048 and the total
    // blocks to the last 2048.
    const std::span<uint8_t> lists(Buffer(BadBlockList), BufferSize(BadBlockList));
    BadBlockBitmapToList(std::span(Buffer(OrgBadBlockStatus), BufferSize(OrgBadBlockStatus)),
                         lists.first(lists.size() / 2));
    BadBlockBitmapToList(std::span(Buffer(TotalBadBlockStatus), BufferSize(TotalBadBlockStatus)),
                         lists.last(lists.size() / 2));
  }
  uint8_t* seedWithCounts = Buffer(SeedTableWithBadCount);
  // The length is signed: a negative one becomes 0 and copies nothing, and one above
  // kSeedTableSize is cut to it, so the seed cannot run into the counts.
  const size_t seedBytes = std::min<size_t>(std::max(context_.SeedTableLength, 0), kSeedTableSize);
  std::memcpy(seedWithCounts, context_.SeedTable, seedBytes);
  // The counts start at the full table size even when the seed is shorter, which keeps their
  // places fixed: original at 0, erase at 0x800 and total at 0x1000 after the seed area. The
  // buffer must hold kSeedTableSize plus 0x1800 bytes.
  uint8_t* counts = seedWithCounts + kSeedTableSize;
  for (const CountInfo info : {OrgCount, EraseCount, TotalCount}) {
    std::memcpy(counts, counts_[info].data(), kCountInfoBytes);
    counts += kCountInfoBytes;
  }
  DumpWhole("SeedTabWithBadCntBuf.bin", SeedTableWithBadCount);
}

// Called before row 28, so the bitmap saved here is the one of the last bitmap row so far. The
// same buffer is saved again after row 30 under another name, and comparing the two files shows
// what the rows between changed.
void Pretest::DumpBadBlockBuffers() {
  DumpWhole("OrgBadBlockStatusBuf.bin", OrgBadBlockStatus);
  DumpWhole("EraseBadBlockStatusBuf.bin", EraseBadBlockStatus);
  DumpWhole("ProgramBadBlockStatusBuf.bin", ProgramBadBlockStatus);
  DumpWhole("TotalBadBlockStatusBuf.bin", TotalBadBlockStatus);
  Dump("OrgBadBlockCntInfo.bin", counts_[OrgCount].data(), kCountInfoBytes);
  Dump("EraseBadBlockCntInfo.bin", counts_[EraseCount].data(), kCountInfoBytes);
  Dump("ProgramBadBlockCntInfo.bin", counts_[ProgramCount].data(), kCountInfoBytes);
  Dump("TotalBadBlockCntInfo.bin", counts_[TotalCount].data(), kCountInfoBytes);
  DumpWhole("OrgBadBlockBitMapBuf.bin", BadBlockBitMap);
  Dump("upParamTableBuf_BeforeSetSystemBlock.bin", ParameterTable(), paramtable::kSize);
}

// Rows 28 to 31: the total bitmap, the system and boundary blocks, the address tables and the
// disk capacity with the spare count.
bool Pretest::FinishAddressTables() {
  // Built again because the total status may have changed since the last bitmap, and rows 30 and
  // 31 both take the bitmap as input.
  if (!GenBadBlockBitMap(kTotalBitmap)) {
    return false;
  }
  // Row 29 is left out when row 26.1 has already made this call, so the blocks are set once per
  // run.
  if (!run_.Options.Fw2LargeCore1 && !SetSystemBlockAndBoundaryBlock(kSystemBlock)) return false;
  if (!RunRow(kDiffAddrTable, [&] {
        return run_.Entries.dll_QvxPtestGenDiffAddrTable(
            slot_, DriveSettingTable(), ParameterTable(), Buffer(TotalBadBlockStatus), Buffer(BadBlockBitMap),
            Buffer(DiffFullAddrTable), Buffer(TotalDiffAddrTable), status_);
      })) {
    return false;
  }
  if (Stopped()) return false;
  DumpWhole("TotalDiffAddrTable.bin", TotalDiffAddrTable);
  DumpWhole("upDiffFullAddrTable.bin", DiffFullAddrTable);
  DumpWhole("NewBadBlockBitMapBuf.bin", BadBlockBitMap);
  if (!RunRow(kDiskCapacity, [&] {
        return run_.Entries.dll_QvxPtestSetDiskCapacity(slot_, DriveSettingTable(), ParameterTable(),
                                                        Buffer(BadBlockBitMap), kBitmapSectors, status_);
      })) {
    // Written for any failure of this row, from the sums that CountAllBadBlocks stored.
    WriteTooMuchBadReport(worker_.Port(), platform::FieldText(context_.SerialText), context_.BadBlocksPerChCe);
    return false;
  }
  // RunRow copies the detail on failure alone, so after success it must be fetched here before the
  // spare count is read from it.
  CopyStatusDetail(context_);
  context_.PortReportRecord.SpareBlockCount = SpareBlockCount(context_.StatusDetail);
  // A stop requested this late still makes the step fail, although all its rows have passed.
  return !Stopped();
}

// The drive's old info block and MP info written back after a failure; results not looked at.
void Pretest::RestoreInfoBlock() {
  uint8_t* driveInfo = context_.DriveInfoBuffer;
  Trace("31.1", "QvxPtestSaveInfoBlockOnly");
  worker_.ShowStepStatus("Restore Info Block", 75, true);
  // The library takes whole sectors, so the byte length is divided by 512: 10240 bytes are 20
  // sectors, and a remainder would be dropped.
  run_.Entries.dll_QvxPtestSaveInfoBlockOnly(slot_, Buffer(InfoBlockDump), worker_.IspCodeLength / 512, driveInfo,
                                             status_);
  Trace("31.2", "QvxPtestWriteMpInfo");
  worker_.ShowStepStatus("Restore MpInfo", 95, true);
  // Writes the MP info read back from the drive, not MPInfoBlock, into which this run may have put
  // a new ROM revision.
  run_.Entries.dll_QvxPtestWriteMpInfo(slot_, context_.MPInfoReadBack, kMPInfoSectors, driveInfo, status_);
}
}  // namespace

// Runs the step and returns true when it passed, which includes a passed grade-only check. A
// restore does not turn a failure into success: the result is false either way.
bool DoPretest(InitQvxDiskThread& worker) {
  Pretest pretest(worker);
  if (pretest.Run()) return true;
  if (pretest.GradeOnlyPassed()) return true;
  // The restore needs an info block worth writing back, found in row 4 with a nonzero length, and
  // a run that has come as far as an erase scan or was already marked restorable. It must also be
  // enabled in the options, and the library must offer the save entry, which is why the pointer is
  // tested.
  if (pretest.MayRestore() && worker.IspBlockFound && worker.InfoBlockRestorable && worker.IspCodeLength != 0 &&
      worker.Run().Options.EnableRestoreInfo && worker.Entries().dll_QvxPtestSaveInfoBlockOnly != nullptr) {
    pretest.RestoreInfoBlock();
  }
  return false;
}
