// The records exchanged with the service.
#ifndef TEPSIL_CLIENT_JSON_RECORDS_H_
#define TEPSIL_CLIENT_JSON_RECORDS_H_

#include <string>

#include "client/runtime/byte_buffer.h"

namespace tepsil {

// What is sent: the whole of standard input, unchanged.  Written as the
// JSON object {"text": ...} by serialize() (client/json/request_writer.h).
struct TepsilRequest {
  ByteBuffer text;  // valid UTF-8
};

// What the service answers: the code of the new entry (may be empty).
struct TepsilResponse {
  std::string code;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_RECORDS_H_
