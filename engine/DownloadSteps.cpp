/*
 * Carries out the firmware steps of a port through the library calls in the worker's run snapshot:
 * MPISP and RX MPISP downloads, ISP download, info block, MP info, reset and the final mode check.
 * Each step is a free function that builds a StepFrame, shows its status, makes its calls and
 * returns false at the first failure, with the cause left in the port's context. The steps pass
 * data on through that context: the MPISP step may change the drive settings that the ISP download
 * sends, and the info-block step completes the MP info block that WriteMpInfo writes. Their order
 * therefore matters.
 */
#include "engine/DownloadSteps.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/QV5813RN.h"
#include "engine/DllEntryPoints.h"
#include "engine/DriveSettingLayout.h"
#include "engine/InfoBlockInputs.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/MpispDownload.h"
#include "engine/PortIspImage.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr int32_t kMpispPacketBytes = 0x4000;
constexpr int32_t kRxMpispPacketBytes = 0x8000;
constexpr uint32_t kDriveInfoSectors = 2;
constexpr size_t kDriveInfoBytes = 0x400;
constexpr size_t kGlobEraseCountBytes = 0x200;

// The plain numbers the info-block entries take (sectors of the work buffers they describe).
constexpr uint32_t kInfoBlockLayout = 2;
constexpr uint32_t kDiffAddrSectors = 0x80;
// Unlike its neighbours this count is decimal: 80 sectors, 40,960 bytes.
constexpr uint32_t kInfoDataSectors = 80;
constexpr uint32_t kBadBlockListSectors = 0x20;
constexpr uint32_t kSeedWithBadCountBytes = 0x4000;

// The RX MPISP's RAM test and data reads.
constexpr uint32_t kRxSettleMs = 500;
constexpr uint32_t kRxRamAddress = 0x40040000;
// The pattern is 0x10000 bytes and one read takes 0x8000, so the second read starts at 0x40040000
// + 0x8000.
constexpr uint32_t kRxRamSecondHalf = 0x40048000;
constexpr size_t kRxPatternBytes = 0x10000;
constexpr size_t kRxReadBackBytes = 0x8000;
constexpr uint8_t kRxPattern = 0x5A;
constexpr size_t kRxDataBytes = 2048;
constexpr uint32_t kRxDataReads = 7;
constexpr uint32_t kVendorReadOpcode = 0xC2;
constexpr uint32_t kRxDataSubCommand = 0xFE;

// What every step does around its calls: trace lines, dumps and failures recorded.
class StepFrame {
 public:
  // The context's status table is looked up once here and serves every library call of the step,
  // so it must not be replaced while the frame is alive.
  explicit StepFrame(InitQvxDiskThread& worker)
      : worker_(worker),
        context_(worker.Context()),
        run_(worker.Run()),
        slot_(worker.HandleSlot()),
        status_(StatusTableOf(context_)) {}

  // Trace("1.1", "X") appends the line "<1.1>X()" with seven blanks before it.
  void Trace(const char* number, const char* call) {
    worker_.AppendTrace(std::string("       <") + number + ">" + call + "()\r\n");
  }
  void Dump(std::string_view name, const uint8_t* bytes, size_t size) {
    // The last argument is the place where DownloadSpiFlow passes its outcome. Here it is always
    // true, as a step's dumps are written before its result is known.
    DumpBufferToFile(run_.TestResultFolder, name, std::span(bytes, size), worker_.Port(),
                     platform::FieldText(context_.SerialText), true);
  }
  // Returns false so that a step can record the failure and leave in one statement. This form is
  // for a library call that failed; the one below is for failures that no library call caused,
  // such as missing memory or a refused image.
  bool Fail(uint8_t error, uint8_t api) {
    RecordLibraryFailure(context_, error, api);
    return false;
  }
  bool Fail(uint8_t error) {
    context_.SubErrorCode = error;
    return false;
  }
  // True when the step may end as passed: no stop was requested.
  bool NotStopped() { return !worker_.CheckStopRequest(); }
  // The run mode the drive reports; 0 when the call fails.
  uint8_t RunMode() {
    uint8_t mode = 0;
    if (!run_.Entries.dll_QvxPtestCheckRunMode(slot_, &mode, status_)) return 0;
    return mode;
  }

  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  const RunSnapshot& run_;
  HandleSlotRef slot_;
  uint8_t* status_;
};

// A zero-filled buffer of the info-block step, or none when the memory is not there.
std::unique_ptr<uint8_t[]> ZeroedBuffer(size_t bytes) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]()); }

}  // namespace

// The span is built with kMpIspImageSize whatever the length says, so the image must be a buffer
// of at least that size. SubErrorCode is written on success too and then becomes 0. Without a
// controller nothing is sent and the step fails with kErrorReadFlashId.
bool DownloadMpispImage(InitQvxDiskThread& worker, const uint8_t* image, int32_t length, int32_t packetBytes) {
  QV5813RN* controller = worker.Controller();
  const uint8_t error =
      controller ? DownloadMPISPBySmallPacket(*controller, std::span(image, kMpIspImageSize), length, packetBytes)
                 : kErrorReadFlashId;
  worker.Context().SubErrorCode = error;
  return error == 0;
}

// Works in three parts: it finds out what the drive is running and adjusts the pretest options to
// it, saves what the drive already holds, then sends the MPISP image and checks that the drive now
// runs it. The first two must come before the download, while the drive is still in the state they
// ask about.
bool DownloadMPISP(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  PortMPContext& context = step.context_;
  worker.ShowStepStatus("Download MPISP", 0, true);
  step.Trace("1", "QvxPtestCheckRunMode");
  uint8_t runMode = 0;
  // Called directly and not through RunMode, which would return 0 for a failed call. The failure
  // gets its own code here and is not taken for a drive outside the ISP.
  if (!step.run_.Entries.dll_QvxPtestCheckRunMode(step.slot_, &runMode, step.status_))
    return step.Fail(kErrorCheckRunMode, kApiCheckRunMode);
  // Only a drive that runs its ISP is asked for drive info and erase counts; any other goes to the
  // branch below, which decides from the options alone.
  if (runMode == kRunModeIsp) {
    step.Trace("1.1", "QvxDataInVendorCmdReadGlobEraseCnt");
    if (!step.run_.Entries.dll_QvxPtestReadDriveInfo(step.slot_, context.DriveInfoBuffer, kDriveInfoSectors,
                                                     step.status_)) {
      return step.Fail(kErrorReadDriveInfo, kApiReadDriveInfo);
    }
    step.Dump("DumpDriveInfo.bin", context.DriveInfoBuffer, kDriveInfoBytes);
    step.Trace("2", "QvxDataInVendorCmdReadGlobEraseCnt");
    std::array<uint8_t, kGlobEraseCountBytes> eraseCounts{};
    if (!step.run_.Entries.dll_QvxDataInVendorCmdReadGlobEraseCnt(step.slot_, eraseCounts.data(), 1, step.status_)) {
      return step.Fail(kErrorReadGlobEraseCount, kApiReadGlobEraseCount);
    }
    step.Dump("DumpGlobEraseCnt.bin", eraseCounts.data(), eraseCounts.size());
    // Both this probe and the test below judge the drive info read above, so they cannot move
    // ahead of that read.
    if (context.PretestOption == 3 || context.KeepRDTResult) {
      worker.RdtResultFound = ProbeRdtResult(step.run_.Entries, step.slot_, context.DriveInfoBuffer, step.status_);
    }
    // Option 3 needs drive info that IsRdtDriveInfo accepts. Without it the port falls back to
    // option 2 and the check of the RDT result is turned off. The change stays in the context, and
    // DownloadIsp later hands the changed drive setting table to the library.
    if (context.PretestOption == 3 && !IsRdtDriveInfo(context.DriveInfoBuffer)) {
      WriteField(context.DriveSettingTable, dst::kSkipRdtCheck, 1);
      context.PretestOption = 2;
      context.CheckRDTResult = 0;
    }
  } else {
    // There is no drive info on this path, so KeepRDTResult alone decides the flag. The fallback
    // to option 2 below also needs the Fw2Firmware option, and it leaves CheckRDTResult as it was.
    worker.RdtResultFromSysBlock = context.KeepRDTResult != 0;
    if (context.KeepRDTResult && step.run_.Options.Fw2Firmware) {
      WriteField(context.DriveSettingTable, dst::kSkipRdtCheck, 1);
      context.PretestOption = 2;
    }
  }
  // What an already programmed drive keeps is saved; its failure does not fail the step.
  if (QV5813RN* controller = context.PortMapEntry ? context.PortMapEntry->Controller : nullptr;
      controller && controller->ReadLightSwitch(context.MPInfoReadBack, kMPInfoBlockSize) == 0) {
    step.Dump("DumpMPInfo.bin", context.MPInfoReadBack, kMPInfoBlockSize);
  }
  step.Trace("3", "DownloadMPISPBySmallPacket");
  // A plain false is enough, because DownloadMpispImage has already stored the sub error code.
  if (!DownloadMpispImage(worker, context.MpIspImage, context.MpIspLength, kMpispPacketBytes)) return false;
  step.Trace("4", "QvxPtestCheckRunMode");
  // A failing call leaves no run mode, so it fails as a drive outside the MPISP does.
  return step.RunMode() == kRunModeMpisp || step.Fail(kErrorNotMpispMode, kApiCheckRunMode);
}

// Sends the RX MPISP image, then tries out the running firmware: a RAM write, two RAM reads and
// seven data reads. The test fails only when a call fails; the bytes that come back are not
// compared with anything here.
bool DownloadRxMPISP(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  PortMPContext& context = step.context_;
  worker.ShowStepStatus("Download RX MPISP", 0, true);
  step.Trace("1", "DownloadMPISPBySmallPacket");
  if (!DownloadMpispImage(worker, context.RxMpIspImage, context.RxMpIspLength, kRxMpispPacketBytes)) return false;
  // The pause gives the new firmware time to start before it is asked for its run mode.
  platform::Sleep(kRxSettleMs);
  step.Trace("2", "QvxPtestCheckRunMode");
  if (step.RunMode() != kRunModeMpisp) return step.Fail(kErrorNotMpispMode, kApiCheckRunMode);

  std::vector<uint8_t> pattern(kRxPatternBytes, kRxPattern);
  // 0x10000 bytes are 128 sectors, which covers both halves that are read back below.
  if (!step.run_.Entries.dll_QvxDataOutVendorCmdWriteRam(step.slot_, pattern.data(), kRxPatternBytes / kSectorBytes,
                                                         kRxRamAddress, step.status_)) {
    return step.Fail(kErrorWriteRam, kApiWriteRam);
  }
  // The RAM read back at the pattern's two halves; what they hold is the firmware's to judge.
  std::vector<uint8_t> readBack(kRxReadBackBytes);
  for (uint32_t address : {kRxRamAddress, kRxRamSecondHalf}) {
    // Cleared before each read, so the second half cannot show bytes left from the first.
    std::fill(readBack.begin(), readBack.end(), 0);
    if (!step.run_.Entries.dll_QvxDataInVendorCmdReadRam(step.slot_, readBack.data(), kRxReadBackBytes / kSectorBytes,
                                                         address, step.status_)) {
      return step.Fail(kErrorReadRam, kApiReadRam);
    }
  }
  std::array<uint8_t, kRxDataBytes> data{};
  // The loop counter is an argument of the command, so each pass asks for a different block, 0 to
  // 6. Every block is 2048 bytes, or 4 sectors, and goes to its own file, RX_MPISP_Data0.bin to
  // RX_MPISP_Data6.bin.
  for (uint32_t k = 0; k < kRxDataReads; ++k) {
    if (!step.run_.Entries.dll_QvxNVMePassThrough(step.slot_, data.data(), kRxDataBytes / kSectorBytes,
                                                  kVendorReadOpcode, kRxDataSubCommand, k, 0, 0, step.status_)) {
      return step.Fail(kErrorRxMpispFunctionTest, kApiNvmePassThrough);
    }
    step.Dump(platform::Format("RX_MPISP_Data%u.bin", k), data.data(), data.size());
  }
  // Unlike DownloadIsp and the steps after it, this one does not check for a stop request at its
  // end.
  return true;
}

// Prepares the ISP image for this port and sends it together with the parameter table and the
// drive setting table. A refused image fails before anything goes to the drive.
bool DownloadIsp(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  PortMPContext& context = step.context_;
  // The image span covers the same context buffer that is sent below, so the preparation must come
  // before the download. The MP info block goes in read-only.
  const PortIspImage port{std::span(context.IspImage),
                          context.IspCore0Length,
                          context.IspCore1Length,
                          context.IspTotalLength,
                          std::span<const uint8_t>(context.MPInfoBlock),
                          context.RomIsA1 != 0,
                          context.ProgramRDT != 0,
                          context.FWAuthentication != 0,
                          context.PortRunSettings.FlashPartName};
  const _TestProcedureStruct& config = step.run_.Config;
  const PortIspAuthentication authentication{config.EnableFWAuth != 0, config.FWAuthenticationOffset};
  std::string refusal;
  if (!PreparePortIspImage(port, step.run_.Files, authentication, step.run_.Options, refusal)) {
    // The reason for the refusal is kept only in the trace; the context gets just the general
    // download error, without a call number.
    worker.AppendTrace("       " + refusal + "\r\n");
    return step.Fail(kErrorDownloadIsp);
  }
  step.Trace("1", "QvxPtestDownloadIsp");
  worker.ShowStepStatus("Download Isp", 75, true);
  if (!step.run_.Entries.dll_QvxPtestDownloadIsp(step.slot_, context.IspImage,
                                                 IspDownloadSectors(context.IspTotalLength), context.ParamTable,
                                                 context.DriveSettingTable, step.status_)) {
    return step.Fail(kErrorDownloadIsp, kApiDownloadIsp);
  }
  // A stop request makes the step return false although the download succeeded, and no error code
  // is set here for it.
  return step.NotStopped();
}

// Builds the info block in memory and saves it to the drive in a fixed order: ask the library for
// the size, allocate, generate, save, compare the checksum. The size and generate calls must be
// given the same seed length, sector counts and layout variant, because the buffer is allocated
// from the first call's answer and filled by the second.
bool WriteInfoBlock(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  PortMPContext& context = step.context_;
  if (!step.NotStopped()) return false;
  const uint32_t bitmapSectors = InfoBlockBitmapSectors(context.ParamTable);
  const uint32_t rdtSectors = InfoBlockRdtSectors(step.run_.Options, context.RDTResultSize);
  const bool halvard2 = step.run_.Options.Halvard2 != 0;
  // A negative length counts as 0; converted straight to unsigned it would become a huge sector
  // count. 0x8000 bytes give 64 sectors.
  const uint32_t core0Sectors = static_cast<uint32_t>(std::max(context.IspCore0Length, 0)) / kSectorBytes;
  const uint32_t core1Sectors = static_cast<uint32_t>(std::max(context.IspCore1Length, 0)) / kSectorBytes;
  uint8_t* const* buffer = context.WorkBuffers;

  worker.ShowStepStatus("Calculate Info Block Buf Size", 80, true);
  step.Trace("1", "QvxPtestCalculateInfoBlockBufSize");
  // The library reads that many sectors of each bad-block status buffer.
  if (bitmapSectors > kBadBlockStatusSectors) return step.Fail(kErrorCalculateInfoBlockSize);
  // The seeds the block is built with; the block's size must count the same bytes, or the
  // build writes past it.
  const uint32_t seedLength =
      context.Halvard ? kSeedWithBadCountBytes
                      : static_cast<uint32_t>(std::clamp<int32_t>(context.SeedTableLength, 0,
                                                                   static_cast<int32_t>(sizeof context.SeedTable)));
  uint32_t infoSectors = 0;
  uint16_t dataTypeBytes = 0;
  // The Halvard2 variant also takes the size of the bad-block list. The same flag picks the
  // variant of the generate call, so an argument added to one pair of calls usually concerns the
  // other pair as well.
  const bool sized =
      halvard2 ? step.run_.Entries.dll_QvxPtestCalculateInfoBlockBufSize2(
                     &infoSectors, &dataTypeBytes, context.ParamTable, context.InfoBlockScratch,
                     static_cast<uint32_t>(context.BootIspLength), kInfoBlockLayout, seedLength, bitmapSectors,
                     bitmapSectors, bitmapSectors, bitmapSectors, kBitmapSectors, kDiffAddrSectors, kInfoDataSectors,
                     kBadBlockListSectors, rdtSectors, core0Sectors, core1Sectors, step.status_)
               : step.run_.Entries.dll_QvxPtestCalculateInfoBlockBufSize(
                     &infoSectors, &dataTypeBytes, context.ParamTable, context.InfoBlockScratch,
                     static_cast<uint32_t>(context.BootIspLength), kInfoBlockLayout, seedLength, bitmapSectors,
                     bitmapSectors, bitmapSectors, bitmapSectors, kBitmapSectors, kDiffAddrSectors, kInfoDataSectors,
                     rdtSectors, core0Sectors, core1Sectors, step.status_);
  if (!sized) return step.Fail(kErrorCalculateInfoBlockSize, kApiCalculateInfoBlockSize);

  // Widened to size_t before multiplying, so that the product is not worked out in 32 bits. 300
  // sectors give 153,600 bytes.
  const size_t infoBytes = size_t{infoSectors} * kSectorBytes;
  // A failed allocation gives null and not an exception, so it can be reported with its own error
  // code. The unique_ptr frees the buffer on each return below.
  const std::unique_ptr<uint8_t[]> infoBlock = ZeroedBuffer(infoBytes);
  if (!infoBlock) return step.Fail(kErrorAllocInfoBlockMemory);
  worker.InfoBlockSectors = infoSectors;
  // A length of 0 still gives a non-null pointer, so null here means only that memory ran out.
  const std::unique_ptr<uint8_t[]> dataType = ZeroedBuffer(dataTypeBytes);
  if (!dataType) return step.Fail(kErrorAllocDataTypeMemory);

  worker.ShowStepStatus("Gen Info Block Buf", 85, true);
  step.Trace("2", "QvxPtestGenInfoBlockBuf");
  const PortRunSettings& settings = context.PortRunSettings;
  // The table file fills the RDT result buffer that the generate call takes, so it must be loaded
  // before that call. At most rdtSectors of it are read. Nothing here checks whether the file was
  // found, so a missing one does not fail the step. Halvard ports skip it.
  if (!context.Halvard && settings.UseMagTableFile && !settings.MagTableFileName.empty()) {
    ReadFileToBuffer(AppDir + "RDT File/" + settings.MagTableFileName,
                     std::span(buffer[RdtResultBuffer], size_t{rdtSectors} * kSectorBytes));
  }
  // Either boot image is passed with the one BootIspLength, so that length must fit the image
  // picked here.
  uint8_t* bootIsp = context.RomIsA1 ? context.BootIspA1Image : context.BootIspA2Image;
  // Must follow the same Halvard test as seedLength above: the 0x4000-byte length belongs to the
  // work buffer, the clamped one to the context's seed table.
  uint8_t* seed = context.Halvard ? buffer[SeedTableWithBadCount] : context.SeedTable;
  const uint32_t bootIspBytes = static_cast<uint32_t>(context.BootIspLength);
  const uint32_t ispSectors = IspDownloadSectors(context.IspTotalLength);
  const bool generated =
      halvard2 ? step.run_.Entries.dll_QvxPtestGenInfoBlockBuf2(
                     dataType.get(), context.InfoBlockScratch, infoBlock.get(), infoSectors, bootIsp, bootIspBytes,
                     context.ParamTable, kInfoBlockLayout, seed, seedLength, buffer[OrgBadBlockStatus], bitmapSectors,
                     buffer[EraseBadBlockStatus], bitmapSectors, buffer[ProgramBadBlockStatus], bitmapSectors,
                     buffer[TotalBadBlockStatus], bitmapSectors, buffer[BadBlockBitMap], kBitmapSectors,
                     buffer[TotalDiffAddrTable], kDiffAddrSectors, buffer[InfoBlockDataBuffer], kInfoDataSectors,
                     buffer[BadBlockList], kBadBlockListSectors, buffer[RdtResultBuffer], rdtSectors, context.IspImage,
                     ispSectors, step.status_)
               : step.run_.Entries.dll_QvxPtestGenInfoBlockBuf(
                     dataType.get(), context.InfoBlockScratch, infoBlock.get(), infoSectors, bootIsp, bootIspBytes,
                     context.ParamTable, kInfoBlockLayout, seed, seedLength, buffer[OrgBadBlockStatus], bitmapSectors,
                     buffer[EraseBadBlockStatus], bitmapSectors, buffer[ProgramBadBlockStatus], bitmapSectors,
                     buffer[TotalBadBlockStatus], bitmapSectors, buffer[BadBlockBitMap], kBitmapSectors,
                     buffer[TotalDiffAddrTable], kDiffAddrSectors, buffer[InfoBlockDataBuffer], kInfoDataSectors,
                     buffer[RdtResultBuffer], rdtSectors, context.IspImage, ispSectors, step.status_);
  if (!generated) return step.Fail(kErrorGenInfoBlock, kApiGenInfoBlock);

  // Puts the data type code into the MP info block that WriteMpInfo sends later, so this step has
  // to run before that one.
  StoreDataTypeCode(std::span(dataType.get(), dataTypeBytes), context.MPInfoBlock);
  step.Dump("upInfoDataType.bin", dataType.get(), dataTypeBytes);
  // Called after the block is generated and before it is saved, so the save and checksum calls get
  // the parameter table as this leaves it.
  WriteLinuxToolParameterTable(context.ParamTable);
  step.Dump("upParamTableBuf_BeforeWriteInfoBlock.bin", context.ParamTable, paramtable::kSize);

  worker.ShowStepStatus("Save Info Block", 86, true);
  step.Trace("3", "QvxPtestSaveInfoBlock");
  step.Dump("InfoBlockBuf.bin", infoBlock.get(), infoBytes);
  // Only 1 is a saved block; the library answers other values that are not.
  if (step.run_.Entries.dll_QvxPtestSaveInfoBlock(step.slot_, dataType.get(), infoBlock.get(), infoSectors,
                                                  context.ParamTable, step.status_) != 1) {
    return step.Fail(kErrorSaveInfoBlock, kApiSaveInfoBlock);
  }
  step.Trace("4", "QvxPtestCompareInfoCheckSum");
  // Passing the save is not enough: the library also has to confirm the checksum for the same
  // buffer and sector count.
  if (!step.run_.Entries.dll_QvxPtestCompareInfoCheckSum(step.slot_, context.ParamTable, infoBlock.get(), infoSectors,
                                                         step.status_)) {
    return step.Fail(kErrorCompareInfoChecksum, kApiCompareInfoChecksum);
  }
  // The block and the parameter table are dumped a second time, so their state before the save and
  // after the checksum call can be set side by side.
  step.Dump("InfoBlockBuf_new.bin", infoBlock.get(), infoBytes);
  step.Dump("upParamTableBuf_AfterWriteInfoBlock.bin", context.ParamTable, paramtable::kSize);
  return step.NotStopped();
}

// Sends the MP info block from the context, including the data type code that WriteInfoBlock
// stored in it.
bool WriteMpInfo(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  PortMPContext& context = step.context_;
  worker.ShowStepStatus("Write MpInfo", 87, true);
  step.Trace("1", "QvxPtestWriteMpInfo");
  // Dumped before the call, so the block that was meant for the drive is on file even when the
  // write fails.
  step.Dump("MPInfo_new.bin", context.MPInfoBlock, kMPInfoBlockSize);
  if (!step.run_.Entries.dll_QvxPtestWriteMpInfo(step.slot_, context.MPInfoBlock, kMPInfoSectors, context.ParamTable,
                                                 step.status_)) {
    return step.Fail(kErrorWriteMpInfo, kApiWriteMpInfo);
  }
  return step.NotStopped();
}

// Success means only that the library accepted the reset. Which firmware the drive comes back in
// is left to CheckIspMode.
bool ResetDrive(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  worker.ShowStepStatus("Reset Drive", 88, true);
  step.Trace("1", "QvxPtestResetDrive");
  if (!step.run_.Entries.dll_QvxPtestResetDrive(step.slot_, 0, step.status_))
    return step.Fail(kErrorResetCpu, kApiResetDrive);
  return step.NotStopped();
}

// Passes only when the drive reports the ISP run mode and no stop was requested. A stop returns
// false without setting an error code here.
bool CheckIspMode(InitQvxDiskThread& worker) {
  StepFrame step(worker);
  worker.ShowStepStatus("Check ISP Mode", 89, true);
  step.Trace("1", "QvxPtestCheckRunMode");
  // A failing call leaves no run mode, so it fails as a drive outside the ISP does.
  if (step.RunMode() != kRunModeIsp) return step.Fail(kErrorNotIspMode, kApiCheckRunMode);
  return step.NotStopped();
}
