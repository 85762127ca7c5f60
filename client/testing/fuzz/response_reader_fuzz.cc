// Fuzz target over the document reading.  Besides crashes, hangs and
// sanitizer reports, it stops on any broken promise of the reader: an error
// without a position or with one outside the body, a read position past
// the body, a code that is not UTF-8, or the public entry point disagreeing
// with the reader underneath.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/json/response_reader.h"
#include "client/json/json_scanner.h"
#include "client/runtime/utf8.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "response reader invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  tepsil::JsonScanner scanner(body);
  tepsil::JsonReadResult<tepsil::TepsilResponse> read = tepsil::ReadResponseDocument(scanner);
  if (scanner.position() > body.size()) Broken("read position past the body");

  tepsil::Result<tepsil::TepsilResponse> entry = tepsil::ReadTepsilResponse(body);
  if (entry.ok() != read.ok()) Broken("entry point and document reading disagree");

  if (read.ok()) {
    // A document is read only once nothing but white space follows the record.
    if (scanner.position() != body.size()) Broken("success before the end of the body");
    if (!tepsil::IsValidUtf8(read.value().code)) Broken("code is not UTF-8");
    if (entry.value().code != read.value().code) Broken("entry point read another code");
    return 0;
  }

  const tepsil::JsonReadError& error = read.error();
  if (error.line() < 1) Broken("error without a position");
  const std::size_t lines = 1 + static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  if (error.line() > lines) Broken("error line past the last line");
  if (error.column() > body.size()) Broken("error column past the body");
  if (error.text().empty()) Broken("error without a text");
  const std::string suffix =
      " at line " + std::to_string(error.line()) + " column " + std::to_string(error.column());
  const std::string display = error.DisplayText();
  if (display.size() <= suffix.size() || display.compare(display.size() - suffix.size(), suffix.size(), suffix) != 0)
    Broken("display text without its position");
  if (entry.error().message() != display) Broken("entry point reports another message");
  if (!entry.error().causes().empty()) Broken("entry point error has causes");
  return 0;
}
