// The escaping of a string's bytes for the request's JSON text: the escape
// of each byte that needs one, and the fast path that escapes sixty-four
// bytes at a time straight into a buffer's spare room.
#ifndef TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_
#define TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_

#include <cstddef>
#include <string_view>

#include "client/runtime/byte_buffer.h"

namespace tepsil {

// The escape of `byte`, which must need one (EndsPlainStretch in
// escape_mask.h): the two-character form where there is one (\" \\ \b \t
// \n \f \r), else \u00XX with lower-case hex digits.
std::string_view EscapeOf(unsigned char byte);

// Escapes bytes of `text` from `from` on straight into the spare room of
// `out`, block by block, while that room holds whatever the next block
// can become, and commits them; returns where it stopped (text.size() when
// it reached the end).  It never grows `out`, and what it writes fits in
// the room, so appending the same runs and escapes one by one would not
// have grown the buffer either.
std::size_t EscapeWhileRoom(std::string_view text, std::size_t from, ByteBuffer& out);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_ESCAPER_H_
