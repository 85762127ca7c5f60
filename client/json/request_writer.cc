#include "client/json/request_writer.h"

#include <cstddef>
#include <string_view>

#include "client/json/string_escaper.h"
#include "client/json/string_scan.h"

namespace tepsil {
namespace {

// Appends escaped bytes of `text` from `from` on, each run of plain bytes
// with one Append at the next escape and each escape with one more, until
// an append has grown `out` or the text ends; returns where it stopped,
// always just after an escape or at the end, so no run is left half done.
//
// This is the path the buffer grows on: doing the appends one by one
// makes each growth exactly the one that the same append would make in
// isolation, whatever the sizes.
std::size_t AppendUntilGrown(std::string_view text, std::size_t from, ByteBuffer& out) {
  const std::size_t capacity = out.capacity();
  std::size_t run_start = from;
  for (;;) {
    // The bytes that end a plain stretch of a JSON string are exactly the
    // ones that need an escape.
    const std::size_t i = FindEndOfPlainStretch(text, run_start);
    if (i == text.size()) break;
    out.Append(text.substr(run_start, i - run_start));
    out.Append(EscapeOf(static_cast<unsigned char>(text[i])));
    run_start = i + 1;
    if (out.capacity() != capacity) return run_start;
  }
  out.Append(text.substr(run_start));
  return text.size();
}

// Appends `text` between quotation marks, escaped.
//
// Most of the text is escaped straight into the buffer's spare room.  Only
// where the room runs short are the appends made one by one, until the
// buffer has grown, so it grows exactly as it would if every run and every
// escape were appended in turn.
void WriteString(std::string_view text, ByteBuffer& out) {
  out.Append('"');
  std::size_t done = 0;
  while (done < text.size()) {
    done = EscapeWhileRoom(text, done, out);
    if (done < text.size()) done = AppendUntilGrown(text, done, out);
  }
  out.Append('"');
}

}  // namespace

void serialize(const TepsilRequest& request, ByteBuffer& out) {
  out.Append('{');
  WriteString("text", out);
  out.Append(':');
  WriteString(request.text.view(), out);
  out.Append('}');
}

}  // namespace tepsil
