// Reading a whole response body as one JSON document holding the record.
#ifndef TEPSIL_CLIENT_JSON_DOCUMENT_READER_H_
#define TEPSIL_CLIENT_JSON_DOCUMENT_READER_H_

#include "client/json/json_read_error.h"
#include "client/json/records.h"
#include "client/json/response_reader_state.h"

namespace tepsil {

// Reads the record (ReadRecord) from a freshly made `reader`, then allows
// nothing but white space up to the end of the body: any other byte fails
// with "trailing characters" at that byte.  Every error carries a position.
JsonReadResult<TepsilResponse> ReadResponseDocument(ResponseReaderState& reader);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_DOCUMENT_READER_H_
