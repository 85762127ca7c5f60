// Fuzz target over bodies far longer than the fuzzer's inputs, built from
// them so that the reader's scratch stack grows past the size at which its
// storage moves to a mapping of its own (past 1 MiB, to 2 MiB) and on
// within the mapping.  Each run costs megabytes of reading, so this target
// runs apart from the response reader's, which wants many short runs.
//
// The input serves twice: as the content of a string repeated until its
// decoding passes the mapping size, which must decode to the input's own
// decoding as often; and as the pattern of the kinds of arrays and
// objects nested deeper than that in a skipped member, which must be
// passed over level by level.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/json/response_reader.h"
#include "client/json/json_scanner.h"

namespace {

constexpr std::size_t kPastMapping = std::size_t{3} << 20;
constexpr std::size_t kDeeperThanMapping = (std::size_t{1} << 20) + (std::size_t{1} << 17);

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "response reader broken past the scratch stack's mapping size: %s\n", what);
  std::abort();
}

// `unit` repeated until it is at least `size` bytes long, a whole number
// of times; built by doubling, as the results are long.
std::string RepeatedTo(std::string_view unit, std::size_t size) {
  std::string out(unit);
  while (out.size() < size) out += out;
  out.resize((size + unit.size() - 1) / unit.size() * unit.size());
  return out;
}

// When `content` is a whole string's content (it ends no earlier than the
// quotation mark put after it), `content` repeated until its decoding
// passes kPastMapping must decode to the decoding of `content` as often.
void CheckRepeatedString(std::string_view content) {
  const std::string once = '"' + std::string(content) + '"';
  tepsil::JsonScanner single(once);
  single.Consume();
  tepsil::JsonReadResult<std::string_view> decoded = single.ReadString();
  if (!decoded.ok() || single.position() != once.size() || decoded.value().empty()) return;
  const std::string expected = RepeatedTo(decoded.value(), kPastMapping);
  const std::size_t times = expected.size() / decoded.value().size();

  const std::string body = '"' + RepeatedTo(content, content.size() * times) + '"';
  tepsil::JsonScanner repeated(body);
  repeated.Consume();
  tepsil::JsonReadResult<std::string_view> all = repeated.ReadString();
  if (!all.ok()) Broken("a repeated string fails to read");
  if (all.value() != expected) Broken("a repeated string decodes to other bytes");
}

// Arrays and objects nested more than kDeeperThanMapping levels deep in a
// skipped member, their kinds in the order of the bits of `pattern` again
// and again, the outermost closed by the wrong bracket: every other level
// must be passed over, and the error must name the bracket expected there.
void CheckDeepNesting(std::string_view pattern) {
  std::string opens;
  std::string closes;
  for (std::size_t bit = 0; bit < pattern.size() * 8; ++bit) {
    const bool object = (static_cast<unsigned char>(pattern[bit / 8]) >> (bit % 8) & 1) != 0;
    opens += object ? "{\"\":" : "[";
    closes.insert(closes.begin(), object ? '}' : ']');
  }
  const std::size_t periods = kDeeperThanMapping / (pattern.size() * 8) + 1;
  const bool outermost_object = opens[0] == '{';
  std::string body = "{\"x\":" + RepeatedTo(opens, opens.size() * periods) + "0" +
                     RepeatedTo(closes, closes.size() * periods);
  const std::size_t outermost_close = body.size() - 1;
  body[outermost_close] = outermost_object ? ']' : '}';
  body += ",\"code\":\"ok\"}";

  const std::string expected = std::string("expected `,` or `") + (outermost_object ? '}' : ']') +
                               "` at line 1 column " + std::to_string(outermost_close + 1);
  tepsil::Result<tepsil::TepsilResponse> read = tepsil::ReadTepsilResponse(body);
  if (read.ok() || read.error().message() != expected) Broken("deep nesting closed wrongly reports another error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckRepeatedString(input);
  CheckDeepNesting(input);
  return 0;
}
