// Reading the response record from the answer's body: the document, the
// record's two shapes (an array of one string, an object with "code") and
// the string value in them.
#ifndef TEPSIL_CLIENT_JSON_RESPONSE_READER_H_
#define TEPSIL_CLIENT_JSON_RESPONSE_READER_H_

#include <string_view>

#include "client/json/json_read_error.h"
#include "client/json/json_scanner.h"
#include "client/json/records.h"
#include "client/runtime/result.h"

namespace tepsil {

// Reads `body` as one JSON document holding a TepsilResponse: an object
// with a string member "code" (other members skipped), or an array of
// exactly one string.  A failure is an Error whose message is the JSON
// read error's display text, e.g. "missing field `code` at line 1 column 2",
// with no causes.
Result<TepsilResponse> ReadTepsilResponse(std::string_view body);

// The same reading from a freshly made `scanner`, keeping the structured
// error: the record, then nothing but white space up to the end of the
// body (any other byte fails with "trailing characters" at that byte).
// Every error carries a position; a data error ("missing field", "invalid
// length" ...) gets the one reached after the record's closing bracket.
JsonReadResult<TepsilResponse> ReadResponseDocument(JsonScanner& scanner);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_RESPONSE_READER_H_
