/*
 * Switches drive power by calling the fixture's board and driver functions in fixed sequences,
 * with bounded retries and settling delays. Power-on judges its result from BridgeSwitchInfos,
 * which both reading functions replace only after a successful read, and runs the power-off itself
 * when no slot linked. Driver stop and resume and the bridge switching walk ControllerObjects and
 * skip controllers without a detected drive, so they reach only what was detected beforehand. The
 * one-slot board table is filled from its first free record on and keeps its contents until it is
 * cleared.
 */
#include "station/FixtureSwitching.h"

#include <bit>
#include <cstring>

#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/PlxDriver.h"
#include "device/TesterBoards.h"
#include "platform/NvmeMiniport.h"
#include "platform/PlxDriverIoControl.h"

OneSlotTesterRecord OneSlotTesterTable[kOneSlotTesterCount];
uint8_t FullPowerCycleTaken = 0;
uint8_t TesterTestStop = 0;

namespace {
constexpr int kPowerOffTries = 4;
constexpr int kPowerOnRetries = 5;
constexpr uint32_t kPowerOnRetryMs = 250;
constexpr uint32_t kSlotSwitchSettleMs = 500;
constexpr uint32_t kPostPowerOnSettleMs = 100;
constexpr int kLinkAttempts = 2;
constexpr uint32_t kLinkRetryStepMs = 250;
constexpr uint32_t kQueryReadBytes = 2048;
constexpr uint32_t kReadRequestBytes = 4096;
constexpr int kOneSlotDiskNumbers = 24;
constexpr uint32_t kBridgeSwitchWaitMs = 1;
constexpr uint32_t kBridgePowerOffSettleMs = 1000;
constexpr int kShortestBridgePowerOnDelaySeconds = 4;
constexpr uint32_t kDefaultBridgePowerOnSettleMs = 5500;

// Tries an operation up to `tries` times, stopping at the first success.
template <typename Operation>
bool TryUpTo(int tries, Operation operation, uint32_t pauseMs = 0) {
  // The pause stands before each retry and not after the last failure: 6 tries with 250 ms pause
  // at most 5 times, 1250 ms in all.
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (attempt > 0 && pauseMs > 0) Delay(pauseMs);
    if (operation()) return true;
  }
  return false;
}

// Keeps the three switch records of a longer read.
void KeepSwitchRecords(const uint8_t* buffer) { std::memcpy(BridgeSwitchInfos, buffer, sizeof BridgeSwitchInfos); }

// The controller objects that hold a drive behind the maker's USB-NVMe bridge.
template <typename Action>
void ForEachBridgeDrive(Action action) {
  for (QV5813RN& controller : ControllerObjects) {
    if (controller.IsDetected() && (controller.GetDeviceFlags() & DEVICE_USB_NVME_BRIDGE)) action(controller);
  }
}
}  // namespace

void PCIeTesterPowerOff() {
  if (!TryUpTo(kPowerOffTries, IsPlxTesterReady)) return;
  TryUpTo(kPowerOffTries, PlxPrePowerOff);
  Delay(kSlotSwitchSettleMs);
  TryUpTo(kPowerOffTries, PowerOffAllTesterSlots);
  Delay(kSlotSwitchSettleMs);
}

int PCIeTesterPowerOn() {
  TryUpTo(1 + kPowerOnRetries, PowerOnAllTesterSlots, kPowerOnRetryMs);
  Delay(kSlotSwitchSettleMs);
  TryUpTo(1 + kPowerOnRetries, PlxPostPowerOn, kPowerOnRetryMs);
  Delay(kPostPowerOnSettleMs);
  int populated = 0;
  for (int group = 0; group < kTesterBoardCount; ++group) populated += std::popcount(GetTesterSlotMask(group));
  if (populated == 0) return 0;
  int linked = 0;
  // While no slot linked, power is cycled, and the wait after the slots come on grows from 250 ms
  // in the first pass to 500 ms in the second. A single linked slot ends the loop, so the result
  // can be lower than the populated count.
  for (int attempt = 1; attempt <= kLinkAttempts && linked == 0; ++attempt) {
    PlxQueryTesterInfo();
    if (!QueryBridgeSwitchInfos()) ShowErrorMessage("TesterQueryInfo Fail");
    linked = LinkedSlotCount(2);
    if (linked != 0) break;
    PCIeTesterPowerOff();
    Delay(kLinkRetryStepMs);
    PowerOnAllTesterSlots();
    Delay(static_cast<uint32_t>(attempt) * kLinkRetryStepMs);
    PlxPostPowerOn();
    Delay(kLinkRetryStepMs);
  }
  return linked;
}

void StopNvmeDriverAllPorts() {
  for (QV5813RN& controller : ControllerObjects) {
    if (controller.IsDetected()) controller.SendQvxCtrl(nullptr, 0, platform::QVX_CTRL_STOP_DRIVER);
  }
}

void ResumeNvmeDriverAllPorts(uint32_t waitMs) {
  for (QV5813RN& controller : ControllerObjects) {
    if (controller.IsDetected()) controller.SendQvxCtrl(nullptr, 0, platform::QVX_CTRL_RESUME_DRIVER);
  }
  if (waitMs >= 1) Delay(waitMs);
}

bool QueryBridgeSwitchInfos() {
  // Guards the copy in KeepSwitchRecords, which takes the full size of the records from this
  // buffer.
  static_assert(kQueryReadBytes >= sizeof BridgeSwitchInfos);
  uint8_t buffer[kQueryReadBytes] = {};
  if (!PlxReadTesterInfo(buffer, sizeof buffer)) return false;
  KeepSwitchRecords(buffer);
  return true;
}

bool ReadBridgeSwitchInfos() {
  static_assert(kReadRequestBytes >= sizeof BridgeSwitchInfos);
  uint8_t buffer[kReadRequestBytes] = {};
  if (!PlxIoControl(platform::IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, buffer, sizeof buffer, nullptr)) return false;
  KeepSwitchRecords(buffer);
  return true;
}

int LinkedSlotCount(int switches) {
  int linked = 0;
  // Each set bit is one linked slot: masks 0b0101 and 0b0011 give 2 + 2 = 4.
  for (int bridge = 0; bridge < switches; ++bridge) linked += std::popcount(BridgeSwitchInfos[bridge].linkedSlotMask);
  return linked;
}

int FindOneSlotTesters() {
  int next = 0;
  while (next < kOneSlotTesterCount && OneSlotTesterTable[next].found == 1) ++next;
  bool found = false;
  // The index moves on only when a board was found, so a disk number without one leaves no gap:
  // with two records filled and boards at disks 3 and 7, they go into records 2 and 3.
  for (int disk = 0; disk < kOneSlotDiskNumbers && next < kOneSlotTesterCount; ++disk) {
    if (!FindOneSlotPowerBoard(disk, &OneSlotTesterTable[next])) continue;
    found = true;
    ++next;
  }
  return found ? 1 : 0;
}

void ClearOneSlotTesterTable() { std::memset(OneSlotTesterTable, 0, sizeof OneSlotTesterTable); }

void UsbBridgePortsPowerOff() {
  ForEachBridgeDrive([](QV5813RN& controller) { controller.BridgePowerOff(false, kBridgeSwitchWaitMs); });
  Delay(kBridgePowerOffSettleMs);
}

void UsbBridgePortsPowerOn(int delaySeconds) {
  ForEachBridgeDrive([](QV5813RN& controller) { controller.BridgePowerOn(kBridgeSwitchWaitMs); });
  // A delay of 4 gives 4000 ms, while 3, 0 or a negative one gives the default of 5500 ms.
  Delay(delaySeconds >= kShortestBridgePowerOnDelaySeconds ? static_cast<uint32_t>(delaySeconds) * 1000
                                                           : kDefaultBridgePowerOnSettleMs);
}
