// A string of the request's JSON text: its bytes escaped between quotation
// marks, sixty-four bytes at a time straight into the buffer's spare room
// where there is room, one append at a time where the buffer must grow.
#ifndef TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_
#define TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_

#include <string_view>

#include "client/runtime/byte_buffer.h"

namespace tepsil {

// The escape of `byte`, which must need one (EndsPlainStretch in
// escape_mask.h): the two-character form where there is one (\" \\ \b \t
// \n \f \r), else \u00XX with lower-case hex digits.
std::string_view EscapeOf(unsigned char byte);

// Appends `text` between quotation marks, escaped: each byte that needs an
// escape as EscapeOf gives it, every other byte ('/', DEL and 0x80 to 0xFF
// included) unchanged.  `out` grows exactly as it would if every run of
// plain bytes and every escape were appended in turn, so a buffer's growth
// does not depend on how the escaping is done.
void AppendQuotedString(std::string_view text, ByteBuffer& out);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_
