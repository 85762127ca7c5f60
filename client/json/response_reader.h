// Reading the response record from the answer's body.
#ifndef TEPSIL_CLIENT_JSON_RESPONSE_READER_H_
#define TEPSIL_CLIENT_JSON_RESPONSE_READER_H_

#include <string_view>

#include "client/json/records.h"
#include "client/runtime/result.h"

namespace tepsil {

// Reads `body` as one JSON document holding a TepsilResponse: an object
// with a string member "code" (other members skipped), or an array of
// exactly one string.  A failure is an Error whose message is the JSON
// read error's display text, e.g. "missing field `code` at line 1 column 2",
// with no causes.
Result<TepsilResponse> ReadTepsilResponse(std::string_view body);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_RESPONSE_READER_H_
