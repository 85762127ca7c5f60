// Throughput of the UTF-8 check that every input passes before it is sent:
// as the program runs it, and with AVX2 alone, as on processors without
// AVX-512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/inputs.h"
#include "client/runtime/utf8.h"

namespace tepsil::bench {
namespace {

void BM_IsValidUtf8(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind, static_cast<std::size_t>(state.range(0)));
  if (!IsValidUtf8(text)) {
    state.SkipWithError("the sample text was judged invalid");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsValidUtf8(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_IsValidUtf8Avx2(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind, static_cast<std::size_t>(state.range(0)));
  if (!IsValidUtf8With(Utf8Checker::kAvx2, text)) {
    state.SkipWithError("the sample text was judged invalid");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsValidUtf8With(Utf8Checker::kAvx2, text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_IsValidUtf8, Ascii, TextKind::kAsciiProse)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_IsValidUtf8, Mixed, TextKind::kMixed)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_IsValidUtf8, MultiByte, TextKind::kMultiByte)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);

// Only where the processor has AVX2.
const bool kAvx2Registered = [] {
  const auto checkers = AvailableUtf8Checkers();
  if (std::find(checkers.begin(), checkers.end(), Utf8Checker::kAvx2) == checkers.end()) return false;
  for (auto [name, kind] : {std::pair{"BM_IsValidUtf8Avx2/Mixed", TextKind::kMixed},
                            std::pair{"BM_IsValidUtf8Avx2/MultiByte", TextKind::kMultiByte}}) {
    benchmark::RegisterBenchmark(name, BM_IsValidUtf8Avx2, kind)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
  }
  return true;
}();

}  // namespace
}  // namespace tepsil::bench
