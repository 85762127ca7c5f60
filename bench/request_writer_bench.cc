// Throughput of writing the request body: the escaping loop alone, and the
// whole step as the program takes it, growth of the buffer included.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/inputs.h"
#include "client/json/records.h"
#include "client/json/request_writer.h"
#include "client/runtime/byte_buffer.h"

namespace tepsil::bench {
namespace {

TepsilRequest RequestFor(const std::string& text) {
  ByteBuffer bytes(text.size());
  bytes.Append(text);
  return TepsilRequest{std::move(bytes)};
}

// The output buffer is kept from one iteration to the next, so its pages
// are in place and only the escaping is timed.
void BM_Serialize(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind, static_cast<std::size_t>(state.range(0)));
  TepsilRequest request = RequestFor(text);
  ByteBuffer out;
  serialize(request, out);  // grows the buffer and maps its pages
  for (auto _ : state) {
    out.Clear();
    serialize(request, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["body_per_text"] = static_cast<double>(out.size()) / static_cast<double>(text.size());
}

// As the program does it: a fresh 128-byte buffer that grows as it goes,
// so reallocation and first-touch page faults are timed too.
void BM_SerializeFreshBuffer(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind, static_cast<std::size_t>(state.range(0)));
  TepsilRequest request = RequestFor(text);
  for (auto _ : state) {
    ByteBuffer body(128);
    serialize(request, body);
    benchmark::DoNotOptimize(body.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_Serialize, AsciiProse, TextKind::kAsciiProse)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_Serialize, SourceCode, TextKind::kSourceCode)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_Serialize, MultiByte, TextKind::kMultiByte)->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);
BENCHMARK_CAPTURE(BM_SerializeFreshBuffer, AsciiProse, TextKind::kAsciiProse)
    ->Arg(kSmall)->Arg(kLarge)->Arg(kHuge);

}  // namespace
}  // namespace tepsil::bench
