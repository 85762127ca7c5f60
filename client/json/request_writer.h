// The JSON form of the request record.
#ifndef TEPSIL_CLIENT_JSON_REQUEST_WRITER_H_
#define TEPSIL_CLIENT_JSON_REQUEST_WRITER_H_

#include "client/json/records.h"
#include "client/runtime/byte_buffer.h"

namespace tepsil {

// Appends the compact JSON text of `request`, {"text":"..."}, to `out`:
// no white space, control bytes escaped (six-character escapes in lower
// case where there is no two-character one), '/' , DEL and bytes from 0x80
// copied unchanged.
void serialize(const TepsilRequest& request, ByteBuffer& out);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_REQUEST_WRITER_H_
