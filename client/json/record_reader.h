// Reading one TepsilResponse record from the start of a body.
#ifndef TEPSIL_CLIENT_JSON_RECORD_READER_H_
#define TEPSIL_CLIENT_JSON_RECORD_READER_H_

#include "client/json/json_read_error.h"
#include "client/json/records.h"
#include "client/json/response_reader_state.h"

namespace tepsil {

// Skips white space and reads the record in one of its two shapes: an
// object (ReadObjectForm) or an array holding exactly one string.  Any
// other value fails through InvalidTypeFailure with the expectation
// "struct TepsilResponse".  On success the read position is just past the
// record's closing bracket and nothing after it is looked at.  Every error
// it returns carries a position: a data error gets the current position
// reached after the closing bracket.
JsonReadResult<TepsilResponse> ReadRecord(ResponseReaderState& reader);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_RECORD_READER_H_
