// The ceiling for the byte-at-a-time work: copying the same number of
// bytes from one buffer to another.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/inputs.h"

namespace tepsil::bench {
namespace {

void BM_Memcpy(benchmark::State& state) {
  const std::string& source = Text(TextKind::kAsciiProse, static_cast<std::size_t>(state.range(0)));
  std::string target(source.size(), '\0');  // written once, so its pages are in place
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

BENCHMARK(BM_Memcpy)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);

}  // namespace
}  // namespace tepsil::bench
