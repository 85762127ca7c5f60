// Throughput of reading the response record from bodies that take the
// reader's slow paths: long values it must pass over, deep nesting, and a
// code that is mostly escapes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/inputs.h"
#include "client/json/response_reader.h"

namespace tepsil::bench {
namespace {

void BM_ReadTepsilResponse(benchmark::State& state, BodyKind kind) {
  const std::string& body = Body(kind, static_cast<std::size_t>(state.range(0)));
  // A body the reader rejects would time its error path: say so instead.
  Result<TepsilResponse> probe = ReadTepsilResponse(body);
  if (!probe.ok()) {
    state.SkipWithError(("the reader rejected the body: " + probe.error().message()).c_str());
    return;
  }
  if (probe.value().code != CodeOf(kind, static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("the reader read the wrong code");
    return;
  }
  for (auto _ : state) {
    Result<TepsilResponse> read = ReadTepsilResponse(body);
    benchmark::DoNotOptimize(read.value().code.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

BENCHMARK_CAPTURE(BM_ReadTepsilResponse, SkippedString, BodyKind::kSkippedString)
    ->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_ReadTepsilResponse, SkippedNumbers, BodyKind::kSkippedNumbers)
    ->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_ReadTepsilResponse, DeepNesting, BodyKind::kDeepNesting)
    ->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_ReadTepsilResponse, EscapedCode, BodyKind::kEscapedCode)
    ->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);

}  // namespace
}  // namespace tepsil::bench
