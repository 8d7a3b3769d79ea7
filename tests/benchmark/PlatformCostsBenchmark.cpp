// What the platform's file and hash services cost: loading the sample configuration and reading
// the station options of the built program folder, each against one plain read and one read and
// parse of the same file, SHA-256 against the system's sha256sum program on the same data, and a
// debug trace with the sink off against one into a trace file.
// Run build/tests/station_benchmarks; it is not part of the test run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Sha256.h"

extern char** environ;

namespace {

const std::string kSampleConfig = STATION_SAMPLE_FOLDER "Config/Default.ini";
const std::string kProgramFolder = STATION_BUILT_PROGRAM_FOLDER;
const std::string kSystemIni = kProgramFolder + "System.ini";
constexpr size_t kHashedBytes = 64 << 20;

void LoadConfigIniOfTheSample(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadConfigIni(kSampleConfig));
}
BENCHMARK(LoadConfigIniOfTheSample)->Unit(benchmark::kMicrosecond);

// One read of the file's bytes, as every key read did before.
void OneReadOfTheSample(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ReadFileBytes(kSampleConfig));
}
BENCHMARK(OneReadOfTheSample)->Unit(benchmark::kMicrosecond);

// One read and parse of the file: what a first key read costs.
void OneReadAndParseOfTheSample(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::IniFile(kSampleConfig).ReadSections());
}
BENCHMARK(OneReadAndParseOfTheSample)->Unit(benchmark::kMicrosecond);

// The station options as the main window's construction reads them, firmware images measured.
void ReadSystemIniOfTheProgramFolder(benchmark::State& state) {
  platform::SetProgramFolder(kProgramFolder);
  AppDir = kProgramFolder;
  for (auto _ : state) benchmark::DoNotOptimize(ReadSystemIni());
  platform::SetProgramFolder("");
}
BENCHMARK(ReadSystemIniOfTheProgramFolder)->Unit(benchmark::kMicrosecond);

void OneReadOfTheSystemIni(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ReadFileBytes(kSystemIni));
}
BENCHMARK(OneReadOfTheSystemIni)->Unit(benchmark::kMicrosecond);

void OneReadAndParseOfTheSystemIni(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::IniFile(kSystemIni).ReadSections());
}
BENCHMARK(OneReadAndParseOfTheSystemIni)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> HashedData() {
  std::vector<uint8_t> data(kHashedBytes);
  uint32_t value = 1;
  for (uint8_t& byte : data) {
    value = value * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(value >> 24);
  }
  return data;
}

void Sha256OfData(benchmark::State& state) {
  const std::vector<uint8_t> data = HashedData();
  for (auto _ : state) benchmark::DoNotOptimize(platform::Sha256Of(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Sha256OfData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same data in a file, hashed by sha256sum (its output goes to /dev/null).
void Sha256sumProgramOfData(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() / "station-benchmark-sha256.bin").string();
  const std::vector<uint8_t> data = HashedData();
  if (!platform::WriteFileBytes(file, data)) {
    state.SkipWithError("cannot write the data file");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "sha256sum";
  std::vector<char*> arguments = {program, const_cast<char*>(file.c_str()), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, program, &actions, nullptr, arguments.data(), environ) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sha256sum did not run");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Sha256sumProgramOfData)->Unit(benchmark::kMillisecond)->UseRealTime();

// A trace of the worker's kind with no sink and no capture (it is not even formatted), and the
// same trace into a trace file.
void TraceWithTheSinkOff(benchmark::State& state) {
  platform::SetDebugOutputSink("");
  for (auto _ : state) platform::DebugPrintf("[RUReze] : PhysicalDrive%d, Get handle fail", 14);
}
BENCHMARK(TraceWithTheSinkOff)->Unit(benchmark::kNanosecond);

void TraceIntoATraceFile(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() / "station-benchmark-traces.txt").string();
  platform::SetDebugOutputSink(file);
  for (auto _ : state) platform::DebugPrintf("[RUReze] : PhysicalDrive%d, Get handle fail", 14);
  platform::SetDebugOutputSink("");
  std::filesystem::remove(file);
}
BENCHMARK(TraceIntoATraceFile)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
