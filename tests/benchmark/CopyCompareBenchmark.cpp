// What copy compare's compare of a chunk costs against one memcmp of the same two 64 KB
// buffers: a chunk that holds the pattern (the whole chunk is looked at) and one whose last byte
// differs. Run build/tests/station_benchmarks; it is not part of the test run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/CopyCompare.h"

namespace {

struct ChunkBuffers {
  explicit ChunkBuffers(bool lastByteDiffers) : pattern(kCopyCompareChunkBytes), read(kCopyCompareChunkBytes) {
    FillCopyComparePattern(0, std::span<uint8_t, kCopyCompareChunkBytes>(pattern));
    read = pattern;
    if (lastByteDiffers) read.back() ^= 0xFF;
  }
  std::vector<uint8_t> pattern, read;
};

void CompareLoopOfAChunk(benchmark::State& state) {
  ChunkBuffers buffers(state.range(0) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChunkMatchesPattern(buffers.read, buffers.pattern));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCopyCompareChunkBytes);
}
BENCHMARK(CompareLoopOfAChunk)->Arg(0)->Arg(1);

void MemcmpOfAChunk(benchmark::State& state) {
  ChunkBuffers buffers(state.range(0) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(buffers.read.data(), buffers.pattern.data(), kCopyCompareChunkBytes) == 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCopyCompareChunkBytes);
}
BENCHMARK(MemcmpOfAChunk)->Arg(0)->Arg(1);

}  // namespace
