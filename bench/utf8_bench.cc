// Throughput of the UTF-8 check that every input passes before it is sent.
#include <benchmark/benchmark.h>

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

BENCHMARK_CAPTURE(BM_IsValidUtf8, Ascii, TextKind::kAsciiProse)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_IsValidUtf8, Mixed, TextKind::kMixed)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_IsValidUtf8, MultiByte, TextKind::kMultiByte)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);

}  // namespace
}  // namespace tepsil::bench
