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

constexpr size_t kBadBlockStatusBytes = 0x40000;
constexpr uint32_t kBadBlockStatusSectors = 0x200;
constexpr uint32_t kBitmapSectors = 2;
constexpr uint32_t kCountInfoSectors = 4;
constexpr size_t kCountInfoBytes = 0x800;
// The system information's byte that, with the parameter table, places the original bad-block
// status in the info block.
constexpr size_t kSystemInfoOrgStatusPlace = 0x70;
constexpr uint32_t kMpInfoSectors = 16;

// The error of a row whose failure is not looked at.
constexpr uint8_t kNotLookedAt = 0;

// A numbered row of the pretest: its trace name, status and the codes its failure records.
struct Row {
  const char* Number;
  const char* Entry;   // as the trace names it
  const char* Status;  // null: none shown
  int Progress;
  uint8_t Error;
  uint8_t Api;
  bool Detail;  // the status detail is copied before the codes
};

class Pretest {
 public:
  explicit Pretest(InitQvxDiskThread& worker)
      : worker_(worker),
        context_(worker.Context()),
        run_(worker.Run()),
        slot_(worker.HandleSlot()),
        status_(StatusTableOf(context_)) {}

  bool Run();
  // A failure after which the drive's old info block may be written back.
  bool MayRestore() const { return mayRestore_; }
  // The grade check alone was asked for, and passed: the step ends there as passed.
  bool GradeOnlyPassed() const { return gradeOnlyPassed_; }
  void RestoreInfoBlock();

 private:
  uint8_t* Buffer(WorkBuffer buffer) { return context_.WorkBuffers[buffer]; }
  uint8_t* Dst() { return context_.DriveSettingTable; }
  uint32_t DriveSetting(BlockField field) const { return ReadField(context_.DriveSettingTable, field); }
  uint8_t* Pt() { return context_.ParamTable; }

  void Trace(const char* number, const char* entry) {
    worker_.AppendTrace(std::string("       <") + number + ">" + entry + "()\r\n");
  }
  void Dump(std::string_view name, const uint8_t* bytes, size_t size) {
    DumpBufferToFile(run_.TestResultFolder, name, std::span(bytes, size), worker_.Port(),
                     platform::FieldText(context_.SerialText), true);
  }
  // True when a stop was requested; the step then ends without the restore.
  bool Stopped() {
    if (!worker_.CheckStopRequest()) return false;
    mayRestore_ = false;
    return true;
  }
  // A row: its trace line and status, the call, and on failure its codes.
  template <class Call>
  bool RunRow(const Row& row, Call call) {
    Trace(row.Number, row.Entry);
    if (row.Status) worker_.ShowStepStatus(row.Status, row.Progress, true);
    if (call()) return true;
    if (row.Error == kNotLookedAt) return false;
    if (row.Detail) CopyStatusDetail(context_);
    RecordLibraryFailure(context_, row.Error, row.Api);
    return false;
  }
  bool Fail(uint8_t error) {
    context_.SubErrorCode = error;
    return false;
  }
  // A check's outcome into the failure record.
  bool Record(const CheckOutcome& outcome) {
    if (outcome.Passed()) return true;
    if (outcome.DllApiCode != 0) {
      RecordLibraryFailure(context_, outcome.SubErrorCode, outcome.DllApiCode);
    } else {
      context_.SubErrorCode = outcome.SubErrorCode;
    }
    return false;
  }

  bool GenBadBlockBitMap(const Row& row) {
    return RunRow(row, [&] {
      return run_.Entries.dll_QvxPtestGenBadBlockBitMap(
          Pt(), Buffer(OrgBadBlockStatus), kBadBlockStatusSectors, Buffer(EraseBadBlockStatus), kBadBlockStatusSectors,
          Buffer(ProgramBadBlockStatus), kBadBlockStatusSectors, Buffer(TotalBadBlockStatus), kBadBlockStatusSectors,
          Buffer(BadBlockBitMap), kBitmapSectors, status_);
    });
  }
  bool CountBadBlocks(const char* number, const char* status, int progress, uint8_t error, uint8_t* statusBuffer,
                      uint8_t* countInfo) {
    if (context_.Brevik) {
      return RunRow({number, "QvxPtestCalBadBlockCnt2", status, progress, error, 0x3A, false}, [&] {
        return run_.Entries.dll_QvxPtestCalBadBlockCnt2(Dst(), Pt(), statusBuffer, kBadBlockStatusSectors, countInfo,
                                                        kCountInfoSectors, status_);
      });
    }
    return RunRow({number, "QvxPtestCalBadBlockCnt", status, progress, error, 0x11, false}, [&] {
      return run_.Entries.dll_QvxPtestCalBadBlockCnt(statusBuffer, kBadBlockStatusSectors, countInfo, kCountInfoSectors,
                                                     status_);
    });
  }
  bool ScanEraseBadBlock(const char* number) {
    return RunRow({number, "QvxPtestScanEraseBadBlock", "Scan Erase Bad Block", 55, 0x0D, 0x0F, false}, [&] {
      return run_.Entries.dll_QvxPtestScanEraseBadBlock(slot_, Buffer(EraseBadBlockStatus), kBadBlockStatusSectors,
                                                        Buffer(TotalBadBlockStatus), kBadBlockStatusSectors, Dst(),
                                                        status_);
    });
  }
  bool SetSystemBlockAndBoundaryBlock(const char* number, int progress) {
    return RunRow({number, "QvxPtestSetSystemBlockAndBoundaryBlock", "Set System Block and First Block", progress, 0x13,
                   0x13, false},
                  [&] {
                    return run_.Entries.dll_QvxPtestSetSystemBlockAndBoundaryBlock(
                        slot_, Dst(), Pt(), Buffer(TotalBadBlockStatus), kBadBlockStatusSectors, status_);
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

  RdtCheckSettings RdtSettings() const {
    return {context_.CheckRDTResult != 0, context_.CheckTProg != 0, context_.SlcTProgSorting != 0,
            static_cast<int32_t>(context_.SLCTProgTime), context_.TlcTProgSorting != 0,
            static_cast<int32_t>(context_.TLCTProgTime)};
  }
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
  uint8_t romFlags_ = 0;
  uint8_t dumpFlags_ = 0;
  bool eraseScanDone_ = false;
  bool systemBlockRdtCheckFailed_ = false;
  bool mayRestore_ = true;
  bool gradeOnlyPassed_ = false;
  std::array<std::vector<uint8_t>, 4> counts_{std::vector<uint8_t>(kCountInfoBytes), std::vector<uint8_t>(kCountInfoBytes),
                                              std::vector<uint8_t>(kCountInfoBytes),
                                              std::vector<uint8_t>(kCountInfoBytes)};
  enum CountInfo { OrgCount, EraseCount, ProgramCount, TotalCount };
};



bool Pretest::Run() {
  if (Stopped()) return false;
  return ReadRomAndSetUp() && CheckSystemBlock() && BuildTables() && CheckRdtAndSpeed() && CountAllBadBlocks() &&
         FinishAddressTables();
}

// Rows 1 to 3: the ROM, the PMIC and the GPIO setting.
bool Pretest::ReadRomAndSetUp() {
  std::array<uint8_t, 512> romVersion{}, gpio{};
  if (!RunRow({"1", "QvxPtestReadRomVersion", "Check IC ROM", 9, 0x23, 0x04, false}, [&] {
        return run_.Entries.dll_QvxPtestReadRomVersion(slot_, romVersion.data(), 1, &romFlags_, status_);
      })) {
    return false;
  }
  if (context_.RomCodeTagBound && !RunRow({"1.1", "QvxPtestRomCodeTag", nullptr, 0, 0x40, 0x2B, false}, [&] {
        return run_.Entries.dll_QvxPtestRomCodeTag(slot_, &romFlags_, Pt(), status_);
      })) {
    return false;
  }
  if (romFlags_ & 0x01) {
    context_.RomIsA1 = 1;
    WriteField(context_.MPInfoBlock, mpinfo::kRomRevision, mpinfo::kRomRevisionA1);
  } else if (romFlags_ & 0x02) {
    context_.RomIsA1 = 0;
    WriteField(context_.MPInfoBlock, mpinfo::kRomRevision, mpinfo::kRomRevisionA2);
  }
  if (context_.SetPMIC && !RunRow({"2", "QvxPtestSetPMIC", "Set PMIC", 10, 0x22, 0x0C, false}, [&] {
        return run_.Entries.dll_QvxPtestSetPMIC(slot_, Pt(), context_.I2CTable, status_);
      })) {
    return false;
  }
  if (!worker_.RdtResultFound && (context_.CheckRDTResult || context_.PretestOption == 3)) {
    SetGpioCheckFlags({&run_.Entries, slot_, status_}, context_.DriveSettingTable);
  }
  return RunRow({"3", "QvxPtestChkGPIOSetting", "Check GPIO Setting", 10, 0x06, 0x05, false},
                [&] { return run_.Entries.dll_QvxPtestChkGPIOSetting(slot_, Dst(), gpio.data(), 1, status_); });
}

// Rows 4 to 6: the system block dumped, the RDT result it may carry, the last bad blocks.
bool Pretest::CheckSystemBlock() {
  std::array<uint8_t, 256> sideBuffer{};
  if (!RunRow({"4", "QvxPtestDumpSysBlock", "Dump System Block", 12, 0x26, 0x1F, false}, [&] {
        return run_.Entries.dll_QvxPtestDumpSysBlock(slot_, Buffer(SystemInfo), Buffer(InfoBlockDump),
                                                     Buffer(IspBlockDump), sideBuffer.data(), Buffer(BadInfoBlockDump),
                                                     &dumpFlags_, status_);
      })) {
    return false;
  }
  worker_.IspBlockFound = dumpFlags_ & 0x01;
  if (worker_.IspBlockFound) {
    const size_t dumpBytes = WorkBufferSize(context_, run_.Options, InfoBlockDump);
    const uint32_t length = FindIspRevisionOffset(std::span(Buffer(InfoBlockDump), dumpBytes));
    // The mark may stand so near the end that the code it promises runs past the dump.
    if (length > dumpBytes) return Fail(0x26);
    worker_.IspCodeLength = length;
  }
  Dump("DumpInfoBlockBuf.bin", Buffer(InfoBlockDump), worker_.IspCodeLength);
  Dump("DumpISPBlockBuf.bin", Buffer(IspBlockDump), 0x48000);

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
    KeepRdtValues(values);
    if (outcome.Passed()) {
      worker_.RdtResultFound = true;
    } else if (worker_.RdtResultFromSysBlock) {
      systemBlockRdtCheckFailed_ = true;
    } else {
      return Record(outcome);
    }
  }
  if (!RunRow({"6", "QvxPtestRefRTLastBad", "Ref. Last Bad", 13, 0x20, 0x20, false}, [&] {
        return run_.Entries.dll_QvxPtestRefRTLastBad(slot_, &dumpFlags_, Buffer(BadInfoBlockDump), Buffer(SystemInfo),
                                                     Buffer(InfoBlockDump), Dst(), Buffer(TotalBadBlockStatus),
                                                     status_);
      })) {
    return false;
  }
  Dump("DumpBadInfoBlockBuf.bin", Buffer(BadInfoBlockDump), 0x4000);
  Dump("DumpTotalBlockStatusBuf.bin", Buffer(TotalBadBlockStatus), kBadBlockStatusBytes);
  return true;
}

// Rows 7 to 15: SRAM and flash connectivity, the map and the tables, the card mode, the flash
// configuration, RTC, the grade check, the shallow-erase fix and TranAdj.
bool Pretest::BuildTables() {
  if (!RunRow({"7", "QvxPtestSramTest", "Check SRAM Test", 15, 0x07, 0x06, false},
              [&] { return run_.Entries.dll_QvxPtestSramTest(slot_, status_); })) {
    return false;
  }
  std::array<uint8_t, 1024> chCe{};
  if (!RunRow({"8", "QvxPtestFlashConnectivityTest", "Flash Connectivity Test", 20, 0x08, 0x07, true},
              [&] { return run_.Entries.dll_QvxPtestFlashConnectivityTest(slot_, Dst(), chCe.data(), 2, status_); })) {
    return false;
  }
  if (Stopped()) return false;
  if (!RunRow({"9", "QvxPtestSetChCeMap", "Generate CH/CE Map", 25, 0x09, 0x08, true},
              [&] { return run_.Entries.dll_QvxPtestSetChCeMap(slot_, Dst(), chCe.data(), Pt(), status_); })) {
    return false;
  }
  if (!RunRow(
          {"10", "QvxPtestTranDriveSettingTableToParamTable", "Tran Database to ParamTable", 30, 0x0A, 0x09, false},
          [&] { return run_.Entries.dll_QvxPtestTranDriveSettingTableToParamTable(slot_, Dst(), Pt(), status_); })) {
    return false;
  }
  Dump("upParamTableBufBysetCardMode.bin", Pt(), paramtable::kSize);

  CardModeBuffer cardMode = MakeCardModeBuffer(context_);
  Dump("upSetCardModeBuf.bin", cardMode.Bytes.data(), std::min<size_t>(cardMode.Sectors * 512, kCardModeBufferBytes));
  if (!RunRow({"11", "QvxPtestSetCardMode", "Set Card Mode", 40, 0x0B, 0x0A, false}, [&] {
        return run_.Entries.dll_QvxPtestSetCardMode(slot_, cardMode.Bytes.data(), cardMode.Sectors, status_);
      })) {
    return false;
  }
  if (!context_.DoNotCheckFlashConfiguration) {
    Trace("12", "DoCheckDeviceFlashConfiguration");
    if (!Record(DoCheckDeviceFlashConfiguration({&run_.Entries, slot_, status_}))) {
      mayRestore_ = false;
      return false;
    }
  }
  if (Stopped()) return false;
  if (!RunRow({"13", "QvxPtestTranRTC", "Tran RTC", 40, 0x1F, 0x0B, false},
              [&] { return run_.Entries.dll_QvxPtestTranRTC(slot_, Pt(), status_); })) {
    return false;
  }
  if (context_.OnlyCheckB1xSameGrade || context_.CheckB1xMix) {
    worker_.ShowStepStatus("Check Same Grade", 42, true);
    const PretestFiles files{[this](std::string_view line) { worker_.AppendTrace(line); },
                             [this](std::string_view name, std::span<const uint8_t> bytes, bool passed) {
                               DumpBufferToFile(run_.TestResultFolder, name, bytes, worker_.Port(),
                                                platform::FieldText(context_.SerialText), passed);
                             }};
    if (!Record(DistinguishB1xGrade({&run_.Entries, slot_, status_}, context_.DriveSettingTable, Pt(),
                                    run_.Config.FlashPartNum, context_.GradeDieMap, files))) {
      return false;
    }
    if (context_.OnlyCheckB1xSameGrade) {
      gradeOnlyPassed_ = true;
      return false;
    }
  }
  if (context_.EnShallowEraseChk && DriveSetting(dst::kFlashMakerWord) == kFlashMakerMicron &&
      GetFlashTypeFromName(platform::FieldText(run_.Config.FlashPartNum)) == 5) {
    std::memset(context_.ShallowEraseFixMap, 0, sizeof context_.ShallowEraseFixMap);
    if (!RunRow({"14", "QVXPtestShallowEraseFix", "Shallow Erase", 45, 0x34, 0x23, false}, [&] {
          return run_.Entries.dll_QVXPtestShallowEraseFix(slot_, context_.ShallowEraseFixMap, Pt(), status_);
        })) {
      return false;
    }
    Dump("ShallowEraseFix.bin", context_.ShallowEraseFixMap, 0x400);
  }
  if (DriveSetting(dst::kTransferAdjust) == 0) {
    std::vector<uint8_t> tranAdj(4608);
    if (!RunRow({"15", "QvxPtestTranAdj", "TranAdj", 50, 0x0C, 0x0D, true},
                [&] { return run_.Entries.dll_QvxPtestTranAdj(slot_, tranAdj.data(), Pt(), Dst(), status_); })) {
      return false;
    }
  }
  return !Stopped();
}

// Rows 16 and 17: the RDT report of the library and the program-time check.
bool Pretest::CheckRdtAndSpeed() {
  if ((systemBlockRdtCheckFailed_ || !worker_.RdtResultFound) &&
      (context_.CheckRDTResult || context_.KeepRDTResult || context_.PretestOption == 3)) {
    if (!RunRow({"16", "QvxPtestCheckRDTReport", "Check RDT Result", 52, 0x20, 0x0E, false}, [&] {
          RecordStepCode(context_, kStepCheckRdtResult);
          return run_.Entries.dll_QvxPtestCheckRDTReport(slot_, Buffer(RdtResultBuffer), Buffer(TotalBadBlockStatus),
                                                         Pt(), context_.SeedTable, status_);
        })) {
      return false;
    }
    if (!CheckRdtReport()) return false;
  }
  if (context_.PortRunSettings.TestWritePerformance && context_.TestWritePerformance) {
    if (!RunRow({"17", "QvxPtestChkProgTime", "Test Write Performance", 55, 0x32, 0x22, false}, [&] {
          return run_.Entries.dll_QvxPtestChkProgTime(slot_, context_.ProgramTimeBuffer, 2, Pt(), status_);
        })) {
      return false;
    }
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
  if (eraseScan && (maker == kFlashMakerMicron || maker == kFlashMakerIntel || maker == kFlashMakerSamsung ||
                    maker == kFlashMakerToshiba)) {
    const bool scanned = ScanEraseBadBlock("18");
    eraseScanDone_ = true;
    worker_.InfoBlockRestorable = true;
    if (!scanned) return false;
    if (!GenBadBlockBitMap({"19", "QvxPtestGenBadBlockBitMap", nullptr, 0, 0x0E, 0x10, false})) return false;
    if (!CountBadBlocks("20", nullptr, 0, 0x0F, Buffer(EraseBadBlockStatus), counts_[EraseCount].data())) return false;
  }
  if (Stopped()) return false;
  if (dumpFlags_ == 0 && DriveSetting(dst::kScanBadCount) != 0) {
    if (!RunRow({"21", "QvxPtestScanOrgBadBlock", "Scan Org Bad Block", 55, 0x10, 0x12, false}, [&] {
          return run_.Entries.dll_QvxPtestScanOrgBadBlock(slot_, Buffer(OrgBadBlockStatus), kBadBlockStatusSectors,
                                                          Dst(), status_);
        })) {
      return false;
    }
    Dump("ScanOrgBadBlockBuf.bin", Buffer(OrgBadBlockStatus), kBadBlockStatusBytes);
    if (!GenBadBlockBitMap({"22", "QvxPtestGenBadBlockBitMap", "Gen Org Bad Block BitMap", 55, 0x11, 0x10, false})) {
      return false;
    }
    if (Stopped()) return false;
  } else if (!CopyOrgBadBlocksFromInfoBlock()) {
    return false;
  }
  if (!CountBadBlocks("23", nullptr, 0, 0x12, Buffer(OrgBadBlockStatus), counts_[OrgCount].data())) return false;
  if (eraseScan && !eraseScanDone_) {
    worker_.InfoBlockRestorable = true;
    if (!ScanEraseBadBlock("24")) return false;
    Dump("upScanEraseBadBlockBuf.bin", Buffer(EraseBadBlockStatus), kBadBlockStatusBytes);
    if (!GenBadBlockBitMap({"25", "QvxPtestGenBadBlockBitMap", "Gen Erase Bad Block BitMap", 55, 0x0E, 0x10, false})) {
      return false;
    }
    if (!CountBadBlocks("26", "Cal Erase Bad Block cnt", 55, 0x0F, Buffer(EraseBadBlockStatus),
                        counts_[EraseCount].data())) {
      return false;
    }
    if (Stopped()) return false;
  }
  if (run_.Options.Fw2LargeCore1) {
    if (!SetSystemBlockAndBoundaryBlock("26.1", 57)) return false;
    if (!GenBadBlockBitMap({"26.2", "QvxPtestGenBadBlockBitMap", nullptr, 0, 0x0E, 0x10, false})) return false;
  }
  // The total count's failure does not fail the step.
  CountBadBlocks("27", nullptr, 0, kNotLookedAt, Buffer(TotalBadBlockStatus), counts_[TotalCount].data());

  if (context_.Halvard) AddBadBlockListsAndCounts();
  DumpBadBlockBuffers();
  SumBadBlocksPerChCe(counts_[TotalCount], context_.BadBlocksPerChCe, context_.BadBlocksPerPlane);
  context_.PlaneCount = ReadField(context_.ParamTable, paramtable::kPlaneCount);
  return !Stopped();
}

// The original bad-block status out of the info block: the whole sectors of the parameter
// table's status blocks, from the sector that the system information and the parameter table
// place it at. A place outside the dump fails like the scan it stands for.
bool Pretest::CopyOrgBadBlocksFromInfoBlock() {
  const size_t bytes = size_t{InfoBlockBitmapSectors(context_.ParamTable)} * kLibrarySectorSize;
  const size_t sector = size_t{Buffer(SystemInfo)[kSystemInfoOrgStatusPlace]} *
                        ReadField(context_.ParamTable, paramtable::kOrgStatusSectorFactor);
  const size_t offset = sector * kLibrarySectorSize;
  const size_t dumpBytes = WorkBufferSize(context_, run_.Options, InfoBlockDump);
  if (bytes > kBadBlockStatusBytes || offset > dumpBytes || bytes > dumpBytes - offset) return Fail(0x10);
  std::memcpy(Buffer(OrgBadBlockStatus), Buffer(InfoBlockDump) + offset, bytes);
  return true;
}

void Pretest::AddBadBlockListsAndCounts() {
  if (run_.Options.Halvard2) {
    BadBlockBitmapToList(std::span(Buffer(OrgBadBlockStatus), kBadBlockStatusBytes), std::span(Buffer(BadBlockList), 0x2000));
    BadBlockBitmapToList(std::span(Buffer(TotalBadBlockStatus), kBadBlockStatusBytes),
                         std::span(Buffer(BadBlockList) + 0x2000, 0x2000));
  }
  uint8_t* seedWithCounts = Buffer(SeedTableWithBadCount);
  const size_t seedBytes = std::min<size_t>(std::max(context_.SeedTableLength, 0), 0x2000);
  std::memcpy(seedWithCounts, context_.SeedTable, seedBytes);
  std::memcpy(seedWithCounts + 0x2000, counts_[OrgCount].data(), kCountInfoBytes);
  std::memcpy(seedWithCounts + 0x2800, counts_[EraseCount].data(), kCountInfoBytes);
  std::memcpy(seedWithCounts + 0x3000, counts_[TotalCount].data(), kCountInfoBytes);
  Dump("SeedTabWithBadCntBuf.bin", seedWithCounts, 0x4000);
}

void Pretest::DumpBadBlockBuffers() {
  Dump("OrgBadBlockStatusBuf.bin", Buffer(OrgBadBlockStatus), kBadBlockStatusBytes);
  Dump("EraseBadBlockStatusBuf.bin", Buffer(EraseBadBlockStatus), kBadBlockStatusBytes);
  Dump("ProgramBadBlockStatusBuf.bin", Buffer(ProgramBadBlockStatus), kBadBlockStatusBytes);
  Dump("TotalBadBlockStatusBuf.bin", Buffer(TotalBadBlockStatus), kBadBlockStatusBytes);
  Dump("OrgBadBlockCntInfo.bin", counts_[OrgCount].data(), kCountInfoBytes);
  Dump("EraseBadBlockCntInfo.bin", counts_[EraseCount].data(), kCountInfoBytes);
  Dump("ProgramBadBlockCntInfo.bin", counts_[ProgramCount].data(), kCountInfoBytes);
  Dump("TotalBadBlockCntInfo.bin", counts_[TotalCount].data(), kCountInfoBytes);
  Dump("OrgBadBlockBitMapBuf.bin", Buffer(BadBlockBitMap), 0x400);
  Dump("upParamTableBuf_BeforeSetSystemBlock.bin", Pt(), paramtable::kSize);
}

// Rows 28 to 31: the total bitmap, the system and boundary blocks, the address tables and the
// disk capacity with the spare count.
bool Pretest::FinishAddressTables() {
  if (!GenBadBlockBitMap({"28", "QvxPtestGenBadBlockBitMap", "Update Total Bad Block Status", 60, 0x0E, 0x10, false})) {
    return false;
  }
  if (!run_.Options.Fw2LargeCore1 && !SetSystemBlockAndBoundaryBlock("29", 62)) return false;
  if (!RunRow({"30", "QvxPtestGenDiffAddrTable", "Gen Diff Addr Table", 65, 0x14, 0x14, false}, [&] {
        return run_.Entries.dll_QvxPtestGenDiffAddrTable(slot_, Dst(), Pt(), Buffer(TotalBadBlockStatus),
                                                         Buffer(BadBlockBitMap), Buffer(DiffFullAddrTable),
                                                         Buffer(TotalDiffAddrTable), status_);
      })) {
    return false;
  }
  if (Stopped()) return false;
  Dump("TotalDiffAddrTable.bin", Buffer(TotalDiffAddrTable), 0x10000);
  Dump("upDiffFullAddrTable.bin", Buffer(DiffFullAddrTable), 0x20000);
  Dump("NewBadBlockBitMapBuf.bin", Buffer(BadBlockBitMap), 0x400);
  if (!RunRow({"31", "QvxPtestSetDiskCapacity", "Set Disk Capacity", 70, 0x15, 0x15, true}, [&] {
        return run_.Entries.dll_QvxPtestSetDiskCapacity(slot_, Dst(), Pt(), Buffer(BadBlockBitMap), kBitmapSectors,
                                                        status_);
      })) {
    WriteTooMuchBadReport(worker_.Port(), platform::FieldText(context_.SerialText), context_.BadBlocksPerChCe);
    return false;
  }
  CopyStatusDetail(context_);
  context_.PortReportRecord.SpareBlockCount = SpareBlockCount(context_.StatusDetail);
  return !Stopped();
}

// The drive's old info block and MP info written back after a failure; results not looked at.
void Pretest::RestoreInfoBlock() {
  uint8_t* driveInfo = context_.DriveInfoBuffer;
  Trace("31.1", "QvxPtestSaveInfoBlockOnly");
  worker_.ShowStepStatus("Restore Info Block", 75, true);
  run_.Entries.dll_QvxPtestSaveInfoBlockOnly(slot_, Buffer(InfoBlockDump), worker_.IspCodeLength / 512, driveInfo,
                                             status_);
  Trace("31.2", "QvxPtestWriteMpInfo");
  worker_.ShowStepStatus("Restore MpInfo", 95, true);
  run_.Entries.dll_QvxPtestWriteMpInfo(slot_, context_.MPInfoReadBack, kMpInfoSectors, driveInfo, status_);
}
}  // namespace

bool DoPretest(InitQvxDiskThread& worker) {
  Pretest pretest(worker);
  if (pretest.Run()) return true;
  if (pretest.GradeOnlyPassed()) return true;
  if (pretest.MayRestore() && worker.IspBlockFound && worker.InfoBlockRestorable && worker.IspCodeLength != 0 &&
      worker.Run().Options.EnableRestoreInfo && worker.Entries().dll_QvxPtestSaveInfoBlockOnly != nullptr) {
    pretest.RestoreInfoBlock();
  }
  return false;
}
