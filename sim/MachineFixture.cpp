// The simulated machine's fixture and the programs the station carries: the PCIe switches
// behind the bridge driver, the boards behind the maker's USB disks, loading the bridge driver
// from the image file a service names, and what tests read of them.

#include <algorithm>

#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "sim/FixtureNodes.h"
#include "sim/MachineNodes.h"
#include "sim/StandInImages.h"

namespace sim {

// Builds the machine's bridge driver and boards, and answers for the driver's loading and the
// disks' state. The driver node is owned by nodes_, while bridgeDriver_ is a plain pointer to it
// that the later calls follow, so this must run before them. The members that touch shared state
// hold mutex_. A driver load compares a file's bytes with the expected image and remembers its
// path, which an unload must then match.
void Machine::AddBridgeDriver() {
  auto driver = std::make_unique<BridgeDriverNode>(switches_, [this](uint32_t number) { return Disk(number); });
  bridgeDriver_ = driver.get();
  nodes_.push_back(std::move(driver));
}

void Machine::AttachBoardOf(const DiskSettings& settings, DiskNode& disk) {
  if (settings.kind != DiskKind::TestAdapter && settings.kind != DiskKind::PowerBoard) return;
  disk.AttachBoard(std::make_unique<MakerBoard>(settings, [this](uint32_t number, bool on) { PowerDisk(number, on); }));
}

void Machine::SetWow64(bool on) {
  std::lock_guard lock(mutex_);
  wow64_ = on;
}

bool Machine::Is64BitSystem() {
  std::lock_guard lock(mutex_);
  return wow64_;
}

// Takes no lock itself, since Is64BitSystem does.
std::optional<bool> Machine::Wow64Process() { return Is64BitSystem(); }

void Machine::AddPcieSwitch(const PcieSwitchSettings& settings) {
  std::lock_guard lock(mutex_);
  // The checks all run before the push, so a rejected switch leaves the list as it was.
  if (settings.number >= platform::kBridgeSwitchRecords) {
    throw BenchError(platform::Format("PCIe switch %u: the bridge driver knows switches 0 to 2", settings.number));
  }
  if (settings.ports.size() > platform::kBridgeSwitchPorts) {
    throw BenchError(platform::Format("PCIe switch %u: at most %zu downstream ports", settings.number,
                                      platform::kBridgeSwitchPorts));
  }
  if (std::any_of(switches_.begin(), switches_.end(),
                  [&settings](const PcieSwitchSettings& other) { return other.number == settings.number; })) {
    throw BenchError(platform::Format("PCIe switch %u is given twice", settings.number));
  }
  switches_.push_back(settings);
}

void Machine::SetBridgeDriverPendingMs(uint32_t ms) {
  std::lock_guard lock(mutex_);
  bridgeDriver_->SetPendingMs(ms);
}

void Machine::SetInstallerRunMs(uint32_t ms) { installer_.SetRunMs(ms); }

uint32_t Machine::LoadDriver(const std::string& imagePath) {
  std::lock_guard lock(mutex_);
  auto image = platform::ReadFileBytes(imagePath);
  if (!image) return platform::ERROR_FILE_NOT_FOUND;
  // The expected image depends on wow64_ at the time of the load, so SetWow64 has to come first.
  if (*image != StandInImage(CarriedProgram::BridgeDriver, wow64_)) return platform::ERROR_BAD_EXE_FORMAT;
  // A second load of a good image ends here and keeps the first path in loadedDriverImage_.
  if (bridgeDriver_->Present()) return platform::ERROR_ALREADY_EXISTS;
  bridgeDriver_->Load();
  loadedDriverImage_ = imagePath;
  return platform::ERROR_SUCCESS;
}

void Machine::UnloadDriver(const std::string& imagePath) {
  std::lock_guard lock(mutex_);
  // Paths are compared as exact text: another spelling of the same file leaves the driver loaded.
  if (!bridgeDriver_->Present() || imagePath != loadedDriverImage_) return;
  bridgeDriver_->Unload();
  loadedDriverImage_.clear();
}

SlotIndicator Machine::Indicator(uint32_t boardDisk, uint32_t slot) {
  std::lock_guard lock(mutex_);
  DiskNode* disk = Disk(boardDisk);
  // An unknown disk and a disk without a board both read as Off.
  MakerBoard* board = disk ? disk->Board() : nullptr;
  return board ? board->Indicator(slot) : SlotIndicator::Off;
}

bool Machine::DiskPresent(uint32_t number) {
  std::lock_guard lock(mutex_);
  // Changes that have fallen due are applied first, so the answer doesn't lag behind them.
  ApplyDueChanges();
  DiskNode* disk = Disk(number);
  return disk && disk->Present();
}

bool Machine::BridgeDriverLoaded() {
  std::lock_guard lock(mutex_);
  return bridgeDriver_->Present();
}

}  // namespace sim
