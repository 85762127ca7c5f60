// The failure for a value of the wrong type where the record or a string
// was expected: it reads the value found and names it in the message.
#ifndef TEPSIL_CLIENT_JSON_UNEXPECTED_VALUE_H_
#define TEPSIL_CLIENT_JSON_UNEXPECTED_VALUE_H_

#include <string_view>

#include "client/json/json_read_error.h"
#include "client/json/json_scanner.h"

namespace tepsil {

// Reads the value at the read position (white space already skipped, not
// at the end) and returns the positioned invalid-type error
// "invalid type: <description of the value>, expected <expected>", or the
// error met while reading the value (e.g. "expected value" for a byte that
// begins no value).  Arrays and objects are not entered: their position is
// that of the bracket itself.
JsonReadError InvalidTypeFailure(JsonScanner& scanner, std::string_view expected);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_UNEXPECTED_VALUE_H_
