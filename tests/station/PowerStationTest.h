#pragma once
// The fixture of the power, stop and restart tests: the main window shown on a bench as at
// program start, and what the tests ask of the bench afterwards (which disks the system sees,
// where a command stands in the log, a fault added), and the sample run files for a run.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/PlxDriver.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "station/FixtureSwitching.h"
#include "tests/support/MainFormTest.h"
#include "tools/SampleImageLayout.h"

namespace station_test {

class PowerStationTest : public test_support::MainFormTest {
 protected:
  ~PowerStationTest() override {
    WaitForRunEnd();
    for (auto& worker : PortThreads) worker.reset();
    IspImageSize = IspCore1Size = 0;
    ClosePlxDevice();
    ClearOneSlotTesterTable();
    OneSlotTesterPresent = 0;
    FullPowerCycleTaken = 0;
    MPRunFinished = TesterPowerRestored = RdtPowerOffPending = DeviceChangeStopDone = 0;
    DoNotPowerOff = 0;
  }

  // The bench installed and the main window created and shown (its first show sets up the
  // fixture and scans).
  TMainForm& Show(const std::string& bench) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    return form;
  }
  // The windows destroyed and the fixture released, for the next case of a table.
  void CloseStation() {
    toolkit::Application::Instance().DestroyForms();
    ReleaseTesterBoards();
    ClosePlxDevice();
    FirstShowDone = 0;
  }

  int PresentDisks(int first, int last) {
    int present = 0;
    for (int disk = first; disk <= last; ++disk) present += bench_->DiskPresent(disk) ? 1 : 0;
    return present;
  }
  // Where the first entry of a layer and code (and, when given, CDB byte 1) stands in the log;
  // the log's size when there is none.
  size_t FirstIndexOf(sim::Layer layer, uint32_t code, int commandByte1 = -1) {
    const std::vector<sim::LogEntry> entries = bench_->Log().Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      const sim::LogEntry& entry = entries[i];
      if (entry.layer != layer || entry.code != code) continue;
      if (commandByte1 >= 0 && (entry.command.size() < 2 || entry.command[1] != commandByte1)) continue;
      return i;
    }
    return entries.size();
  }
  size_t Count(sim::Layer layer, uint32_t code) { return bench_->Log().Entries(layer, code).size(); }
  // `times` failures of the layer's code (0: every later one), on any device or the one named.
  void AddFault(sim::Layer layer, std::optional<uint32_t> code, uint32_t times, const std::string& device = "") {
    sim::FaultRule rule;
    rule.device = device;
    rule.layer = layer;
    rule.code = code;
    rule.times = times;
    bench_->Faults().Add(rule);
  }

  // The sample run files in the program folder and the sample flash part chosen, so that the
  // Start button starts a run.
  void UseSampleRunFiles(TMainForm& form) {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting", "FlashDB"}) {
      fs::copy(fs::path(test_support::BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    IspImageSize = static_cast<int32_t>(sample_images::kCore0Size);
    IspCore1Size = static_cast<int32_t>(sample_images::kCore1Size);
    MPParameter.SerialLength = 8;
    form.flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb"});
    form.flashSelection.CMB_FlashList.SetItemIndex(0);
  }
  // The workers report through the main thread, so it keeps the messages flowing meanwhile.
  static void WaitForRunEnd() {
    while (RunningPorts() != 0) Delay(10);
  }

  sim::Machine* bench_ = nullptr;
};

// Codes the tests look for in the bench's log.
inline constexpr uint32_t kPlxUpdatePci = 0x221804;
inline constexpr uint32_t kPlxRestorePci = 0x22180C;
inline constexpr uint32_t kPlxReadTesterInfo = 0x221810;
inline constexpr uint32_t kPlxPostPowerOn = 0x221814;
inline constexpr uint32_t kPlxPrePowerOff = 0x221818;
inline constexpr uint32_t kStopDriver = 0xE0001C10;
inline constexpr uint32_t kResumeDriver = 0xE0001C14;
inline constexpr uint8_t kFixtureOpcode = 0xF0;
inline constexpr uint8_t kSlotPowerCommand = 0x40;
inline constexpr uint8_t kOneSlotOpcode = 0xC0;

}  // namespace station_test
