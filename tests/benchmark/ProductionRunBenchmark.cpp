// What the station itself costs around the drives' work: whole production runs from the command
// line ("/s Default.ini") in the process, on drives that answer at once, and the ratio of twelve
// drives to one on drives that take a fixed time for every command. The station clock runs 1000
// times faster than real time, as in the tests, so the steps' pauses weigh little. Run
// build/tests/station_run_benchmarks; it is not part of the test run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "tests/support/CommandLineRunTest.h"

namespace {

constexpr double kClockSpeed = 1000;

// One run of `drives` drives whose commands take `latencyMs` station milliseconds each, in a
// fresh program folder; the seconds of real time from the start to the program's end.
double RunSeconds(int drives, int latencyMs) {
  test_support::CommandLineRunTest run;
  const std::string bench = test_support::RunDrives(drives, "LatencyMs=" + std::to_string(latencyMs) + "\n");
  const auto start = std::chrono::steady_clock::now();
  run.RunFromCommandLine(bench);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Setup(const benchmark::State&) { platform::SetClockSpeed(kClockSpeed); }

// The station's own time: twelve drives without latency.
void TwelvePortRunWithoutLatency(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RunSeconds(12, 0));
}
BENCHMARK(TwelvePortRunWithoutLatency)->Setup(Setup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Twelve drives against one on drives of a fixed latency, measured in the same run: 1 when the
// ports run fully side by side. The time is the twelve-drive run's.
void TwelveToOnePortRatioWithLatency(benchmark::State& state) {
  const int latencyMs = static_cast<int>(state.range(0));
  double one = 0, twelve = 0;
  for (auto _ : state) {
    const double oneRun = RunSeconds(1, latencyMs);
    const double twelveRun = RunSeconds(12, latencyMs);
    state.SetIterationTime(twelveRun);
    one += oneRun;
    twelve += twelveRun;
  }
  state.counters["one_port_s"] = one / static_cast<double>(state.iterations());
  state.counters["twelve_port_s"] = twelve / static_cast<double>(state.iterations());
  state.counters["twelve_to_one"] = twelve / one;
}
BENCHMARK(TwelveToOnePortRatioWithLatency)->Setup(Setup)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
