/*
 * Runs one port's erase as a single pass that stops at the first failure. The entry function gets
 * the port's work memory, then hands over to a local class whose steps return false on failure, so
 * the chained conditions skip the rest. The preparation calls depend on their order: the
 * connectivity buffer goes from the connectivity test into the channel/CE map, the parameter table
 * from the map into later calls, and the drive information read last sets the bounds of the erase
 * loops. The result text and the release of the memory follow on both outcomes.
 */
#include "engine/EraseSystemBlockFlow.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "device/DriveInfoBlock.h"
#include "device/LayoutBytes.h"
#include "engine/CardModeBuffer.h"
#include "engine/DllEntryPoints.h"
#include "engine/DownloadSteps.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "engine/WorkerResultText.h"

namespace {

constexpr int32_t kMpispPacketBytes = 0x4000;
constexpr uint32_t kDriveInfoSectors = 2;
constexpr uint32_t kSystemBlocks = 20;  // physical blocks 0 to 19 of every unit
// The unit counts that a 0 in the drive information stands for.
constexpr uint32_t kDefaultUnitCountA = 2, kDefaultUnitCountB = 4, kDefaultUnitCountC = 1;
// No drive of the controller has more of any unit (4 channels, 4 CEs, 8 dies a CE): a larger
// count is a drive information that cannot be right, which would run millions of erases.
constexpr uint32_t kMaxUnitCount = 16;
constexpr uint32_t kEraseFixedArgument = 0;
constexpr uint32_t kEraseMode = 0x84;

constexpr int kStartProgress = 10, kEraseProgress = 50, kCheckProgress = 80;

// What one flow keeps between its steps: the library's buffers that later calls read.
struct EraseBuffers {
  // Passed first to the connectivity test and then to the channel/CE map call, so it has to
  // outlive a single call.
  std::array<uint8_t, 1024> Connectivity{};
  DriveInfoBlock DriveInfo{};
};

class EraseSystemBlock {
 public:
  explicit EraseSystemBlock(InitQvxDiskThread& worker)
      : worker_(worker),
        context_(worker.Context()),
        entries_(worker.Entries()),
        slot_(worker.HandleSlot()),
        status_(StatusTableOf(context_)) {}

  bool Run() {
    if (!DownloadMpispImage(worker_, context_.MpIspImage, context_.MpIspLength, kMpispPacketBytes)) return false;
    uint8_t mode = 0;
    entries_.dll_QvxPtestCheckRunMode(slot_, &mode, status_);  // only the mode is looked at
    // A download that reported success is not enough: the drive must also answer in the MPISP mode
    // before the flash is prepared.
    if (mode != kRunModeMpisp) return Fail(kErrorNotMpispMode, kApiCheckRunMode);
    return PrepareFlash() && EraseSystemBlocks() && CheckRomMode();
  }

 private:
  uint8_t* DriveSettingTable() { return context_.DriveSettingTable; }
  uint8_t* ParameterTable() { return context_.ParamTable; }

  // Always returns false, so a step can record its codes and leave in one statement; `detail` also
  // copies the status detail into the context before the codes are written.
  bool Fail(uint8_t error, uint8_t api, bool detail = false) {
    if (detail) CopyStatusDetail(context_);
    RecordLibraryFailure(context_, error, api);
    return false;
  }
  // The pretest's preparation calls, with their codes.
  bool PrepareFlash() {
    std::array<uint8_t, 512> gpio{};
    if (!entries_.dll_QvxPtestChkGPIOSetting(slot_, DriveSettingTable(), gpio.data(), 1, status_)) {
      return Fail(kErrorGpioSetting, kApiGpioSetting);
    }
    if (!entries_.dll_QvxPtestFlashConnectivityTest(slot_, DriveSettingTable(), buffers_.Connectivity.data(), 2,
                                                    status_)) {
      return Fail(kErrorFlashConnectivity, kApiFlashConnectivity, true);
    }
    if (!entries_.dll_QvxPtestSetChCeMap(slot_, DriveSettingTable(), buffers_.Connectivity.data(), ParameterTable(),
                                         status_)) {
      return Fail(kErrorGenChCeMap, kApiSetChCeMap, true);
    }
    if (!entries_.dll_QvxPtestTranDriveSettingTableToParamTable(slot_, DriveSettingTable(), ParameterTable(),
                                                                status_)) {
      return Fail(kErrorDriveSettingToParamTable, kApiDriveSettingToParamTable);
    }
    CardModeBuffer cardMode = MakeCardModeBuffer(context_);
    if (!entries_.dll_QvxPtestSetCardMode(slot_, cardMode.Bytes.data(), cardMode.Sectors, status_)) {
      return Fail(kErrorSetCardMode, kApiSetCardMode);
    }
    std::array<uint8_t, 4608> adjustment{};
    if (!entries_.dll_QvxPtestTranAdj(slot_, adjustment.data(), ParameterTable(), DriveSettingTable(), status_)) {
      return Fail(kErrorTranAdj, kApiTranAdj, true);
    }
    if (!entries_.dll_QvxPtestReadDriveInfo(slot_, LayoutBytes(buffers_.DriveInfo).data(), kDriveInfoSectors,
                                            status_)) {
      return Fail(kErrorReadDriveInfo, kApiReadDriveInfo);
    }
    return true;
  }
  // A count of 0 takes the default and any other count stands: planes 0 gives 2, planes 3 gives 3.
  static uint32_t UnitCount(uint8_t count, uint32_t whenZero) { return count == 0 ? whenZero : count; }
  bool EraseSystemBlocks() {
    worker_.ShowStepStatus("Erase System Block....", kEraseProgress, true);
    const uint32_t unitsA = UnitCount(buffers_.DriveInfo.planes, kDefaultUnitCountA);
    const uint32_t unitsB = UnitCount(buffers_.DriveInfo.channels, kDefaultUnitCountB);
    const uint32_t unitsC = UnitCount(buffers_.DriveInfo.eraseUnits, kDefaultUnitCountC);
    // The check stands before the first erase, so a refused count erases nothing; 16 still passes,
    // and 17 in any one of the three fails.
    if (std::max({unitsA, unitsB, unitsC}) > kMaxUnitCount) {
      context_.SubErrorCode = kErrorReadDriveInfo;
      context_.DllApiCode = kApiReadDriveInfo;
      return false;
    }
    // With all three counts at 0 the defaults give 2 x 4 x 1 = 8 erases a block and 160 in total.
    // The block is the outermost loop, so a stop leaves the lower blocks erased on every unit and
    // the higher ones not yet started.
    for (uint32_t block = 0; block < kSystemBlocks; ++block) {
      // Polled once a block, so a stop waits for at most 16 x 16 x 16 = 4096 erases; this function
      // records no code for it.
      if (worker_.CheckStopRequest()) return false;
      for (uint32_t a = 0; a < unitsA; ++a) {
        for (uint32_t b = 0; b < unitsB; ++b) {
          for (uint32_t c = 0; c < unitsC; ++c) {
            if (!entries_.dll_QvxNonDataVendorCmdErasePhysicalBlock(slot_, block, b, c, kEraseFixedArgument, a,
                                                                    kEraseMode, status_)) {
              return Fail(kErrorErasePhysicalBlock, kApiErasePhysicalBlock);
            }
          }
        }
      }
    }
    return true;
  }
  // After the reset the drive must run its ROM; it then shows its device lines.
  bool CheckRomMode() {
    worker_.ShowStepStatus("Check Device Status....", kCheckProgress, true);
    if (!entries_.dll_QvxPtestResetDrive(slot_, 0, status_)) return Fail(kErrorResetCpu, kApiResetDrive);
    // Starts as the mode the drive had before the reset, so a call that leaves it unwritten cannot
    // pass for ROM.
    uint8_t mode = kRunModeMpisp;
    const bool read = entries_.dll_QvxPtestCheckRunMode(slot_, &mode, status_);
    if (!read || mode != kRunModeRom) return Fail(kErrorCheckRunMode, kApiCheckRunMode);
    worker_.SyncDeviceInformation();
    return true;
  }

  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  const DllEntryTable& entries_;
  HandleSlotRef slot_;
  uint8_t* status_;
  EraseBuffers buffers_;
};

}  // namespace

bool EraseSystemBlockFlow(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  worker.ShowStepStatus("Start Erase System Block", kStartProgress, true);
  worker.ResetPortStatus();
  bool passed = false;
  // Without work memory the erase class is never built, and the step code names the memory step
  // instead of the erase.
  if (!InitMemory(context, worker.Run().Options)) {
    RecordStepCode(context, kStepInitMemory);
    context.SubErrorCode = kErrorInitMemory;
  } else {
    RecordStepCode(context, kStepEraseSystemBlock);
    passed = EraseSystemBlock(worker).Run();
  }
  ShowResultText(worker);
  FreeMemory(context);
  return passed;
}
