#include "engine/RdtResultReadFlow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/FlashIdBlock.h"
#include "device/LayoutBytes.h"
#include "device/TesterBoards.h"
#include "device/TextHelpers.h"
#include "engine/CardModeBuffer.h"
#include "engine/DllEntryPoints.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/LibraryBuffers.h"
#include "engine/MpispDownload.h"
#include "engine/PortSerialFileNames.h"
#include "engine/PretestChecks.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerFiles.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// RdtReadStatus byte 0: the sub-error numbers of the read's failures (those of engine/StepCodes.h
// besides these).
constexpr uint8_t kSystemBlockFailed = 0x26;  // also the drive information outside the ISP mode
constexpr uint8_t kGpioSettingFailed = 0x06;
constexpr uint8_t kConnectivityFailed = 0x08;
constexpr uint8_t kChCeMapFailed = 0x09;
constexpr uint8_t kParameterTableFailed = 0x0A;
constexpr uint8_t kCardModeFailed = 0x0B;
constexpr uint8_t kTranAdjFailed = 0x0C;
constexpr uint8_t kResultFileNotWritten = 0x3D;  // the result or a channel log could not be written

// The read asks the library for four sectors of drive information.
constexpr size_t kDriveInfoBytes = 2048;
constexpr uint32_t kDriveInfoSectors = 4;
constexpr int32_t kMpispPacketBytes = 0x4000;
constexpr size_t kSideBufferBytes = 256;
constexpr size_t kGpioBytes = 512;
constexpr size_t kConnectivityBytes = 1024;
constexpr size_t kTranAdjBytes = 4608;
constexpr uint32_t kCrlcLogsFromKb = 3424;
constexpr int kCrlcLogCount = 4;
constexpr char kRdtFolder[] = "RDT File/";
constexpr char kRdtDebugFolder[] = "RDT File/DBG/";

// One read on a worker: the port's context and work buffers, and the outcome so far.
class RdtResultRead {
 public:
  explicit RdtResultRead(InitQvxDiskThread& worker)
      : worker_(worker), context_(worker.Context()), run_(worker.Run()), slot_(worker.HandleSlot()) {}

  bool Run() {
    worker_.ResetPortStatus();
    // A read that fails before it reaches the result leaves no earlier drive's result behind.
    std::memset(&context_.RdtResultCopy, 0, sizeof context_.RdtResultCopy);
    if (!InitMemory(context_, run_.Options)) {
      FreeMemory(context_);
      return false;
    }
    status_ = StatusTableOf(context_);
    if (ReadResult()) WriteResultFiles();
    EndSteps();
    FreeMemory(context_);
    return ok_;
  }

 private:
  uint8_t* Buffer(WorkBuffer buffer) const { return context_.WorkBuffers[buffer]; }
  std::span<uint8_t> Span(WorkBuffer buffer) const {
    return {Buffer(buffer), WorkBufferSize(context_, run_.Options, buffer)};
  }

  // A failure: its code and message into the read status, the read ended.
  bool Fail(uint8_t code, const std::string& message) {
    context_.RdtReadStatus.ReadResult = code;
    platform::CopyToField(context_.RdtReadStatus.FailureText, message);
    ok_ = false;
    return false;
  }
  // A library call's result; a failure records its code with the message formatted from the
  // status table's bytes 0 and 1.
  bool Called(uint8_t result, uint8_t code, const char* failFormat) {
    if (result) return true;
    return Fail(code, platform::Format(failFormat, status_[0], status_[1]));
  }

  std::string SerialName() const {
    return PortSerialFileName(run_.Serials, platform::FieldText(context_.PortRunSettings.LabelSerialText),
                              worker_.Port());
  }

  // Steps 4 to 10: the run mode, the MPISP and the result by one path or the other.
  bool ReadResult() {
    uint8_t runMode = 0;
    if (!run_.Entries.dll_QvxPtestCheckRunMode(slot_, &runMode, status_)) {
      RecordLibraryFailure(context_, kErrorCheckRunMode, kApiCheckRunMode);
      ok_ = false;
      return false;
    }
    worker_.DriveRunMode = runMode;
    const bool ispMode = runMode == kRunModeIsp;
    bool rdtFirmware = false;
    if (ispMode) {
      if (!ReadDriveInfo(kErrorReadDriveInfo, "Read Drive Info Fail(0x%.2X/0x%.2X)")) return false;
      rdtFirmware = IsRdtDriveInfo(driveInfo_);
    }
    if (!DownloadMpisp()) return false;
    uint8_t mpispMode = 0xFF;
    run_.Entries.dll_QvxPtestCheckRunMode(slot_, &mpispMode, status_);
    if (mpispMode != kRunModeMpisp) return Fail(kErrorNotMpispMode, "Not MPISP Mode");
    if (!ispMode && !ReadDriveInfo(kSystemBlockFailed, "Read Drive Info in not ISP mode Fail(0x%.2X/0x%.2X)")) {
      return false;
    }
    if (!ispMode || !rdtFirmware) {
      if (!ResultFromSystemBlock()) return false;
      if (HasRDTSignature(context_.RdtResultCopy) || ispMode) return true;
    }
    return GeneratedResult();
  }

  bool ReadDriveInfo(uint8_t code, const char* failFormat) {
    return Called(
        run_.Entries.dll_QvxDataInVendorCmdReadDriveInfo(slot_, driveInfo_.data(), kDriveInfoSectors, status_), code,
        failFormat);
  }

  bool DownloadMpisp() {
    QV5813RN* controller = context_.PortMapEntry ? context_.PortMapEntry->Controller : nullptr;
    const uint8_t error =
        controller ? DownloadMPISPBySmallPacket(*controller, context_.MpIspImage, context_.MpIspLength, kMpispPacketBytes)
                   : kErrorMpispDownload;
    return error == 0 || Fail(kErrorMpispDownload, platform::Format("Download MPISP Fail(0x%.2X/0x%.2X)", status_[0],
                                                                      status_[1]));
  }

  // Step 9: the result as the drive's info block keeps it, at the page that the drive
  // information names, checked against the dump's end.
  bool ResultFromSystemBlock() {
    std::array<uint8_t, kSideBufferBytes> side{};
    uint8_t flags = 0;
    if (!Called(run_.Entries.dll_QvxPtestDumpSysBlock(slot_, Buffer(SystemInfo), Buffer(InfoBlockDump),
                                                      Buffer(IspBlockDump), side.data(), Buffer(BadInfoBlockDump),
                                                      &flags, status_),
                kSystemBlockFailed, "Dump SysBlock Fail(0x%.2X/0x%.2X)")) {
      return false;
    }
    if (!(flags & 0x01)) return Fail(kSystemBlockFailed, platform::Format("Dump Info Block Fail(Flag = 0x%X)", flags));
    const std::span<const uint8_t> dump = Span(InfoBlockDump);
    worker_.IspCodeLength = FindIspRevisionOffset(dump);
    DumpBufferToFile(run_.TestResultFolder, "RDT_DumpInfoBlockBuf.bin",
                     dump.first(std::min<size_t>(worker_.IspCodeLength, dump.size())), worker_.Port(),
                     platform::FieldText(context_.SerialText), true);
    const auto info = LayoutFrom<DriveInfoBlock>(driveInfo_);
    const size_t offset = size_t{info.pageSectors} * info.rdtResultPage * 512;
    const std::span<uint8_t> result = Span(RdtResultBuffer);
    if (offset > dump.size() || result.size() > dump.size() - offset) {
      return Fail(kSystemBlockFailed, platform::Format("RDT Result Past Info Block Dump(Offset = 0x%zX)", offset));
    }
    std::copy_n(dump.begin() + static_cast<std::ptrdiff_t>(offset), result.size(), result.begin());
    std::memcpy(&context_.RdtResultCopy, result.data(), sizeof context_.RdtResultCopy);
    platform::CopyToField(context_.RdtReadStatus.FirmwareVersion, sizeof context_.RdtReadStatus.FirmwareVersion,
                          DumpedRdtVersionText(result.first<8>()), false);
    return true;
  }

  // Step 10: the result generated by the library from the drive's flash.
  bool GeneratedResult() {
    std::memcpy(context_.RdtReadStatus.FirmwareVersion, LayoutFrom<DriveInfoBlock>(driveInfo_).firmwareVersion,
                sizeof context_.RdtReadStatus.FirmwareVersion);
    // Outside the ISP mode the drive information read here names no GPIO flags.
    if (worker_.DriveRunMode == kRunModeIsp) ApplyGpioCheckFlags(driveInfo_, context_.DriveSettingTable);
    uint8_t* table = context_.DriveSettingTable;
    uint8_t* parameters = context_.ParamTable;
    std::array<uint8_t, kGpioBytes> gpio{};
    std::array<uint8_t, kConnectivityBytes> connectivity{};
    if (!Called(run_.Entries.dll_QvxPtestChkGPIOSetting(slot_, table, gpio.data(), 1, status_), kGpioSettingFailed,
                "Check GPIO Setting Fail(0x%.2X/0x%.2X)") ||
        !Called(run_.Entries.dll_QvxPtestFlashConnectivityTest(slot_, table, connectivity.data(), 2, status_),
                kConnectivityFailed, "Check Flash Connectivity Fail(0x%.2X/0x%.2X)") ||
        !Called(run_.Entries.dll_QvxPtestSetChCeMap(slot_, table, connectivity.data(), parameters, status_),
                kChCeMapFailed, "Gen CH/CE Map Fail(0x%.2X/0x%.2X)") ||
        !Called(run_.Entries.dll_QvxPtestTranDriveSettingTableToParamTable(slot_, table, parameters, status_),
                kParameterTableFailed, "Gen Database to Parameter Fail(0x%.2X/0x%.2X)")) {
      return false;
    }
    CardModeBuffer cardMode = MakeCardModeBuffer(context_);
    std::array<uint8_t, kTranAdjBytes> tranAdj{};
    if (!Called(run_.Entries.dll_QvxPtestSetCardMode(slot_, cardMode.Bytes.data(), cardMode.Sectors, status_),
                kCardModeFailed, "Set Card Mode Fail(0x%.2X/0x%.2X)") ||
        !Called(run_.Entries.dll_QvxPtestTranAdj(slot_, tranAdj.data(), parameters, table, status_), kTranAdjFailed,
                "Tran Adj Fail(0x%.2X/0x%.2X)")) {
      return false;
    }
    if (!run_.Entries.dll_QvxPtestCheckRDTReport(slot_, Buffer(RdtResultBuffer), Buffer(TotalBadBlockStatus),
                                                 parameters, context_.SeedTable, status_)) {
      context_.RdtReadStatus.ReadResult = kRdtReportCheckFailed;
      context_.RdtReadStatus.LibraryErrorCode = status_[1];
      ok_ = false;
      return false;
    }
    std::memcpy(&context_.RdtResultCopy, Buffer(RdtResultBuffer), sizeof context_.RdtResultCopy);
    return true;
  }

  // Step 11: a result that is not kept in its files fails the read. Without a serial on the
  // port's label there is no name to keep them under.
  void WriteResultFiles() {
    const std::string name = SerialName();
    if (name.empty()) {
      Fail(kResultFileNotWritten, "The port's label shows no serial number (SN:): the RDT result is not saved");
      return;
    }
    const std::span<const uint8_t> result = Span(RdtResultBuffer);
    const std::string file = kRdtFolder + name + "_RDT.bin";
    if (!platform::WriteFileAtomic(AppDir + file, result)) {
      Fail(kResultFileNotWritten, "Cannot write " + file);
    } else if (run_.Options.Fw2Firmware != 0 && context_.RDTResultSize >= kCrlcLogsFromKb &&
               !WriteCrlcLogs(result, name)) {
      Fail(kResultFileNotWritten, "Cannot write the CRLC logs of " + name);
    }
  }

  // Step 12, whatever the outcome: the reset off the PCIe-switch fixture, the status table.
  void EndSteps() {
    if (!IsPlxTesterReady() && !run_.Entries.dll_QvxPtestResetDrive(slot_, 0, status_)) {
      const std::string message = platform::Format("Reset CPU Fail(0x%.2X/0x%.2X)", status_[0], status_[1]);
      // The read's own failure stays the one recorded.
      if (context_.RdtReadStatus.ReadResult == kRdtReadSucceeded) Fail(kErrorResetCpu, message);
      ok_ = false;
    }
    const std::span<const uint8_t> table = Span(StatusTable);
    if (ok_) {
      // Every port of the run writes this one file: each write replaces it whole.
      platform::WriteFileAtomic(AppDir + kRdtDebugFolder + "Status.bin", table);
    } else if (const std::string name = SerialName(); !name.empty()) {
      platform::WriteFileAtomic(AppDir + kRdtDebugFolder + name + "_Fail_Status.bin", table);
    }
  }

  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  const RunSnapshot& run_;
  const HandleSlotRef slot_;
  uint8_t* status_ = nullptr;
  std::array<uint8_t, kDriveInfoBytes> driveInfo_{};
  bool ok_ = true;
};

}  // namespace

bool ReadRdtResultFlow(InitQvxDiskThread& worker) { return RdtResultRead(worker).Run(); }

std::string DumpedRdtVersionText(std::span<const uint8_t, 8> firstBytes) {
  const int64_t year = ParseLeadingInteger(platform::Format("%.2X%.2X", firstBytes[4], firstBytes[5]));
  return std::string(1, static_cast<char>(year - 1936)) + platform::Format("%.2X%.2X", firstBytes[6], firstBytes[7]);
}

bool WriteCrlcLogs(std::span<const uint8_t> buffer, std::string_view serialFileName) {
  for (int channel = 0; channel < kCrlcLogCount; ++channel) {
    const size_t from = sizeof(RdtResultBlock) + size_t(channel) * kCrlcLogBytes;
    if (from + kCrlcLogBytes > buffer.size()) return true;
    const std::string path =
        AppDir + kRdtFolder + std::string(serialFileName) + platform::Format("_CH%d_CRLC_log.bin", channel);
    if (!platform::WriteFileAtomic(path, buffer.subspan(from, kCrlcLogBytes))) return false;
  }
  return true;
}
