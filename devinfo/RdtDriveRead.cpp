/*
 * Reads one port's RDT result from its drive through the vendor library and saves it as a binary
 * file named after the port's serial. The entry function scans for devices, finds the controller's
 * handle slot and allocates the status table, then hands all three steps' results to one
 * RdtDriveRead object. That object prepares the drive in a fixed order, as later calls use tables
 * that earlier ones were given, and stops at the first failure. The reset, the status file and the
 * close follow in either case.
 */
#include "devinfo/RdtDriveRead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/FileHelpers.h"
#include "device/FlashIdBlock.h"
#include "device/LayoutBytes.h"
#include "device/MessageFunctions.h"
#include "devinfo/PortSerialLabel.h"
#include "devinfo/RdtReadError.h"
#include "engine/DllEntryPoints.h"
#include "engine/DriveSettingTable.h"
#include "engine/LibraryBuffers.h"
#include "engine/LibraryHandleSlot.h"
#include "engine/MPFileStore.h"
#include "engine/ParameterTableLayout.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Format.h"

namespace {

constexpr size_t kBadBlockBufferBytes = 262144;
constexpr size_t kDriveInfoBytes = 2048;
// The library call gets this count and no buffer size, so it must agree with kDriveInfoBytes: 2048
// bytes in 4 sectors of 512.
constexpr uint32_t kDriveInfoSectors = 4;
constexpr size_t kGpioBytes = 512;
constexpr size_t kConnectivityBytes = 1024;
constexpr size_t kCardModeBytes = 9216;
constexpr size_t kTranAdjBytes = 4608;
constexpr const char* kRdtFolder = "RDT File/";
constexpr const char* kRdtDebugFolder = "RDT File/DBG/";

// Null when the memory is not there.
std::unique_ptr<uint8_t[]> ZeroedBuffer(size_t bytes) {
  // The nothrow form returns null in place of an exception, and the trailing parentheses zero the
  // bytes.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]());
}

// One read: the drive's slot, the status table of its calls and the outcome so far.
class RdtDriveRead {
 public:
  RdtDriveRead(const RdtDriveReadPage& page, int port, QvxDriveHandle* slot, std::unique_ptr<uint8_t[]> status,
               size_t statusBytes)
      : page_(page), port_(port), slot_(slot), status_(std::move(status)), statusBytes_(statusBytes) {}

  // The read from the bad-block buffer to the saved block, then the end steps (reset, status
  // table, close) whatever the outcome; the result.
  bool Run(RdtResultBlock& block) {
    // Nothing is saved after a failed read. The result is taken only after the end steps, because
    // a failed save or reset also turns it to false.
    if (ReadBlock(block)) SaveBlock(block);
    EndSteps();
    return ok_;
  }

 private:
  // Nothing sets ok_ back to true, so one failure decides the result of the whole read.
  void Fail(const std::string& text) {
    ShowRdtReadFailure(page_.Edit_RDTResult, text);
    ok_ = false;
  }
  // A library call's result; a failure shows its text with status bytes 0 and 1.
  bool Called(uint8_t result, const char* failFormat) {
    // The format must have exactly two places, for the two status bytes.
    if (!result) Fail(platform::Format(failFormat, status_[0], status_[1]));
    return result != 0;
  }

  bool ReadBlock(RdtResultBlock& block) {
    badBlocks_ = ZeroedBuffer(kBadBlockBufferBytes);
    if (!badBlocks_) {
      Fail("Total Bad Block Memory Init Fail");
      return false;
    }
    if (!LoadMPFiles(MPFileStore, page_.RunFiles, ShowOperatorMessage)) {
      Fail("Load Bin File Fail");
      return false;
    }
    std::array<uint8_t, kDriveSettingTableSize> driveSetting;
    // The build step and the library calls are given this copy, not the table inside MPFileStore.
    std::memcpy(driveSetting.data(), MPFileStore.DriveSettingTable, driveSetting.size());
    std::string refusal;
    if (!BuildDriveSettingTable(driveSetting, MPFileStore, page_.RunFiles.Config, page_.RunFiles.Options, refusal)) {
      Fail(refusal);
      return false;
    }
    uint8_t* status = status_.get();
    uint8_t* table = driveSetting.data();
    if (!Called(DllEntryPoints.dll_QvxDataInVendorCmdReadDriveInfo(slot_, driveInfo_.data(), kDriveInfoSectors, status),
                "Read Drive Info Fail(0x%.2X/0x%.2X)"))
      return false;
    // A negative length becomes 0 and one above the image size is cut to it, so the sector count
    // is based on no more than the image buffer holds.
    const size_t mpispLength = std::clamp<int32_t>(MPFileStore.MpIspLength, 0, int32_t{kMpIspImageSize});
    if (!Called(
            DllEntryPoints.dll_QvxPtestDownloadMpisp(slot_, MPFileStore.MpIspImage, SectorsFor(mpispLength), status),
            "Download MPISP Fail(0x%.2X/0x%.2X)"))
      return false;
    uint8_t runMode = 0xFF;
    if (!Called(DllEntryPoints.dll_QvxPtestCheckRunMode(slot_, &runMode, status), "Check Run Mode Fail(0x%.2X/0x%.2X)"))
      return false;
    // The calls below are made only once the drive reports that the downloaded MPISP is running.
    if (runMode != kRunModeMpisp) {
      Fail("Not MPISP mode");
      return false;
    }
    std::array<uint8_t, kGpioBytes> gpio{};
    std::array<uint8_t, kConnectivityBytes> connectivity{};
    // The order matters: the connectivity data goes into the channel map call, and the parameter
    // table given to that call goes on to the next. The chain stops at the first failure, so no
    // later call runs on incomplete tables.
    if (!Called(DllEntryPoints.dll_QvxPtestChkGPIOSetting(slot_, table, gpio.data(), 1, status),
                "Check GPIO Setting Fail(0x%.2X/0x%.2X)") ||
        !Called(DllEntryPoints.dll_QvxPtestFlashConnectivityTest(slot_, table, connectivity.data(), 2, status),
                "Check Flash Connectivity Fail(0x%.2X/0x%.2X)") ||
        !Called(
            DllEntryPoints.dll_QvxPtestSetChCeMap(slot_, table, connectivity.data(), parameterTable_.data(), status),
            "Gen CH/CE Map Fail(0x%.2X/0x%.2X)") ||
        !Called(
            DllEntryPoints.dll_QvxPtestTranDriveSettingTableToParamTable(slot_, table, parameterTable_.data(), status),
            "Gen Database to Parameter Fail(0x%.2X/0x%.2X)"))
      return false;
    const size_t seedLength = std::clamp<int32_t>(MPFileStore.SeedTableLength, 0, int32_t{kSeedTableSize});
    // The card mode image is the parameter table with the seed table directly behind it. The seed
    // length is limited first, and the sector count passed below covers both parts.
    std::memcpy(cardMode_.data(), parameterTable_.data(), paramtable::kSize);
    std::memcpy(cardMode_.data() + paramtable::kSize, MPFileStore.SeedTable, seedLength);
    std::array<uint8_t, kTranAdjBytes> tranAdj{};
    if (!Called(DllEntryPoints.dll_QvxPtestSetCardMode(slot_, cardMode_.data(),
                                                       SectorsFor(paramtable::kSize + seedLength), status),
                "Set Card Mode Fail(0x%.2X/0x%.2X)") ||
        !Called(DllEntryPoints.dll_QvxPtestTranAdj(slot_, tranAdj.data(), parameterTable_.data(), table, status),
                "Tran Adj Fail(0x%.2X/0x%.2X)"))
      return false;
    const std::string debugFolder = GetExeFolder() + kRdtDebugFolder;
    // Written before the report check, so both files are there when that check fails. Their own
    // write results are ignored and do not fail the read.
    WriteBinaryFile(debugFolder + "Param.bin", parameterTable_);
    WriteBinaryFile(debugFolder + "CardMode.bin", cardMode_);
    // Not passed through Called, because this failure is shown as a read error looked up from
    // status byte 1. ok_ is therefore set here by hand.
    if (!DllEntryPoints.dll_QvxPtestCheckRDTReport(slot_, reinterpret_cast<uint8_t*>(&block), badBlocks_.get(),
                                                   parameterTable_.data(), MPFileStore.SeedTable, status)) {
      ShowRDTReadError(page_.Edit_RDTResult, status[1]);
      ok_ = false;
      return false;
    }
    return true;
  }

  // A missing serial or a failed write counts as a failure of the read, so the caller gets false
  // although the block was read. The firmware version is shown only after the file is written.
  void SaveBlock(const RdtResultBlock& block) {
    const std::string name = SerialFileName(GetPortSerialFromLabel(page_.Window, port_));
    if (name.empty()) {
      Fail("The port's label shows no serial number (SN:): the RDT result is not saved");
      return;
    }
    const std::string path = GetExeFolder() + kRdtFolder + name + "_RDT.bin";
    // The struct's bytes go out as they are, so a change to RdtResultBlock changes the file
    // format.
    if (!WriteBinaryFile(path, std::span(reinterpret_cast<const uint8_t*>(&block), sizeof block))) {
      Fail("Cannot write " + path);
      return;
    }
    const auto driveInfo = LayoutFrom<DriveInfoBlock>(driveInfo_);
    page_.Edit_RDTFWVer.SetText(
        std::string(driveInfo.firmwareVersion, strnlen(driveInfo.firmwareVersion, kRdtFirmwareVersionChars)));
  }

  void EndSteps() {
    uint8_t* status = status_.get();
    // Comes before the status file, which therefore holds the table as the reset left it. A failed
    // reset also sends the table to the failure name below.
    Called(DllEntryPoints.dll_QvxPtestResetDrive(slot_, 0, status), "Reset CPU Fail(0x%.2X/0x%.2X)");
    const std::span<const uint8_t> table(status, statusBytes_);
    const std::string debugFolder = GetExeFolder() + kRdtDebugFolder;
    if (ok_) {
      WriteBinaryFile(debugFolder + "Status.bin", table);
    } else {
      // Without a serial there is no name to keep the failure's status table under.
      const std::string name = SerialFileName(GetPortSerialFromLabel(page_.Window, port_));
      if (!name.empty()) WriteBinaryFile(debugFolder + name + "_Fail_Status.bin", table);
    }
    // The close is last, and its failure is shown but does not change the result.
    if (!DllEntryPoints.dll_QvxNVMeClosePCIeDrive(status))
      ShowRdtReadFailure(page_.Edit_RDTResult, "QvxNVMeClosePCIeDrive Fail");
  }

  const RdtDriveReadPage& page_;
  const int port_;
  QvxDriveHandle* const slot_;
  std::unique_ptr<uint8_t[]> status_;
  const size_t statusBytes_;
  std::unique_ptr<uint8_t[]> badBlocks_;
  std::array<uint8_t, kDriveInfoBytes> driveInfo_{};
  std::array<uint8_t, paramtable::kSize> parameterTable_{};
  std::array<uint8_t, kCardModeBytes> cardMode_{};
  bool ok_ = true;
};

}  // namespace

// Failures up to the status table return directly, without the end steps, which need both the slot
// and the table.
bool ReadRDTResultFromDrive(const RdtDriveReadPage& page, int port, uint32_t controllerId, RdtResultBlock& block) {
  auto fail = [&page](const std::string& text) {
    ShowRdtReadFailure(page.Edit_RDTResult, text);
    return false;
  };
  if (!ScanDevicesByVendorLibraries(false, ShowOperatorMessage)) return fail("DLL Scan No Device Fail");
  std::string why;
  QvxDriveHandle* slot = FindHandleSlotOfController(controllerId, why);
  if (!slot) return fail(why);
  const size_t statusBytes = StatusTableBytes(page.RunFiles.Options);
  std::unique_ptr<uint8_t[]> status = ZeroedBuffer(statusBytes);
  if (!status) return fail("Status Table Memory Init Fail");
  return RdtDriveRead(page, port, slot, std::move(status), statusBytes).Run(block);
}
