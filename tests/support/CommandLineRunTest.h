#pragma once
// The fixture of whole production runs in the test process: the station's windows created as
// the program entry creates them with "/s Default.ini", in a program folder with the build's run
// files and the sample configuration and System.ini as the sources hold them (a run in the
// build's folder saves its configuration with the serial advanced), on a bench the test gives;
// the messages flow until the program ends. Header only, like MainFormTest.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PortWorkers.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "tests/support/Golden.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"

namespace test_support {

// `count` drives on the maker's miniport, disks 1 to count with serials RUN01 upward, each with
// the keys given, a system disk beside them, and the sections given after them (faults).
inline std::string RunDrives(int count, const std::string& keys = "", const std::string& sections = "") {
  std::string bench = DiskSection(0, "Kind=SystemDisk\n");
  for (int n = 1; n <= count; ++n) {
    bench += DiskSection(n, platform::Format("Kind=NvmeMiniport\nSerial=RUN%02d\n", n) + keys);
  }
  return bench + sections;
}

class CommandLineRunTest : public MainFormTest {
 public:
  CommandLineRunTest() {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting"}) {
      fs::copy(fs::path(BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive);
    }
    const std::string samples = TestSourceFolder() + "../programfolder/files/";
    for (const char* sample : {"FlashDB", "Config", "System.ini"}) {
      fs::copy(samples + sample, InFolder(sample), fs::copy_options::recursive);
    }
  }
  ~CommandLineRunTest() override {
    for (auto& worker : PortThreads) worker.reset();
    IspImageSize = IspCore1Size = 0;
  }

  // The day log's lines after its header, as the runs wrote them.
  static std::vector<std::string> DayLogLines() {
    std::vector<std::string> lines;
    const std::optional<std::string> text = platform::ReadTextFile(DailyLogPath);
    if (!text) return lines;
    for (std::string_view line : platform::SplitLines(*text)) lines.emplace_back(line);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // The day log's line of a UI port in the run that ended last.
  static std::optional<std::string> DayLogLineOf(int port) {
    std::optional<std::string> found;
    const std::string column = platform::Format("  %06d  ", port);
    for (const std::string& line : DayLogLines()) {
      if (line.substr(6, column.size()) == column) found = line;
    }
    return found;
  }

  // Settings of the program folder's System.ini and configuration, before the run.
  void SetOption(const char* section, const char* key, int value) {
    platform::IniFile(InFolder("System.ini")).WriteInteger(section, key, value);
  }
  void SetConfig(const char* section, const char* key, const std::string& value) {
    platform::IniFile(InFolder("Config/Default.ini")).WriteString(section, key, value);
  }

  // "/s Default.ini" on the bench: the run starts at the first show; the messages flow until
  // the program ends, with `messages` boxes answered.
  std::vector<std::string> RunFromCommandLine(const std::string& bench, size_t messages = 0) {
    bench_ = &UseBench(bench);
    return OkEachMessage(messages, [&] {
      CreateForms({"/s", "Default.ini"});
      ShowMainForm();
      WaitUntilTheProgramEnds();
    });
  }
  // At most an hour of station time; a run that does not end fails the test.
  static void WaitUntilTheProgramEnds() {
    const uint32_t start = platform::GetTickCount();
    while (!toolkit::Application::Instance().Terminated()) {
      ASSERT_LT(platform::GetTickCount() - start, kLongestRunMs) << "the program did not end";
      Delay(10);
    }
  }
  static constexpr uint32_t kLongestRunMs = 3600 * 1000;

 protected:
  void TestBody() override {}
  sim::Machine* bench_ = nullptr;
};

}  // namespace test_support
