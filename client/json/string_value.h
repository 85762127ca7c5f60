// Reading a value that must be a JSON string, into an owned text.
#ifndef TEPSIL_CLIENT_JSON_STRING_VALUE_H_
#define TEPSIL_CLIENT_JSON_STRING_VALUE_H_

#include <string>

#include "client/json/json_read_error.h"
#include "client/json/response_reader_state.h"

namespace tepsil {

// Skips white space and reads one value that must be a string, returning
// its decoded content as an owned copy.  At the end of the body it fails
// with "EOF while parsing a value" at the next position; a value of another
// type fails through InvalidTypeFailure with the expectation "a string".
// Every failure carries its position.
JsonReadResult<std::string> ReadStringValue(ResponseReaderState& reader);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_VALUE_H_
