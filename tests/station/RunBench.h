#pragma once
// The fixture of tests that start runs from the window: the program folder with the sample run
// files of the build, the window shown on a bench of drives on the maker's miniport (its first
// show scans and selects every port) with the sample flash part chosen, and the Start button.
// Every run has ended and its workers are gone when a test ends.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "tools/SampleImageLayout.h"

namespace station_test {

// Drives 1 to count on the maker's miniport, serials RUN<n> and the keys given; the first
// `withVolume` carry a volume, E: on.
inline std::string MiniportDrives(int count, int withVolume = 0, const std::string& keys = "") {
  std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n");
  for (int n = 1; n <= count; ++n) {
    const std::string volume = n <= withVolume ? std::string("Volumes=") + static_cast<char>('D' + n) + "\n" : "";
    bench += test_support::DiskSection(n, "Kind=NvmeMiniport\nSerial=RUN" + std::to_string(n) + "\n" + volume + keys);
  }
  return bench;
}

class RunBenchTest : public test_support::MainFormTest {
 protected:
  RunBenchTest() {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting", "FlashDB"}) {
      fs::copy(fs::path(test_support::BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive);
    }
  }
  ~RunBenchTest() override {
    WaitForRunEnd();
    for (auto& worker : PortThreads) worker.reset();
    IspImageSize = IspCore1Size = 0;
    FirmwareFolder.clear();
  }

  TMainForm& Show(const std::string& bench) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    IspImageSize = static_cast<int32_t>(sample_images::kCore0Size);
    IspCore1Size = static_cast<int32_t>(sample_images::kCore1Size);
    MPParameter.SerialLength = 8;
    form.flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb"});
    form.flashSelection.CMB_FlashList.SetItemIndex(0);
    return form;
  }
  // Presses Start, answering `messages` message boxes with OK; their texts.
  std::vector<std::string> Start(TMainForm& form, size_t messages = 0) {
    return OkEachMessage(messages, [&] { form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart); });
  }
  // The workers report through the main thread, so it keeps the messages flowing meanwhile.
  static void WaitForRunEnd() {
    while (RunningPorts() != 0) Delay(10);
  }

  sim::Machine* bench_ = nullptr;
};

}  // namespace station_test
