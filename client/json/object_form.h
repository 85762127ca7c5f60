// Reading the record from a JSON object with a member "code".
#ifndef TEPSIL_CLIENT_JSON_OBJECT_FORM_H_
#define TEPSIL_CLIENT_JSON_OBJECT_FORM_H_

#include "client/json/json_read_error.h"
#include "client/json/records.h"
#include "client/json/response_reader_state.h"

namespace tepsil {

// Entered on the "{".  Reads the members: the value of "code" (the key
// compared after its escapes are decoded) must be a string; every other
// member's value is skipped (SkipValue), and other keys may repeat.  Then,
// success or failure, white space and a closing "}" are consumed.
// The data errors "missing field `code`" and "duplicate field `code`" come
// back without a position, for the caller to give the one reached after
// the "}"; every other error carries its position.
JsonReadResult<TepsilResponse> ReadObjectForm(ResponseReaderState& reader);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_OBJECT_FORM_H_
