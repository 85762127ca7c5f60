/*
 * Reads one record, then accepts only white space until the body ends; any other byte fails with
 * "trailing characters" at that byte.
 */
#include "client/json/document_reader.h"

#include "client/json/record_reader.h"

namespace tepsil {

JsonReadResult<TepsilResponse> ReadResponseDocument(ResponseReaderState& reader) {
  JsonReadResult<TepsilResponse> record = ReadRecord(reader);
  if (!record.ok()) return record;
  reader.SkipWhiteSpace();
  if (!reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kTrailingCharacters);
  return record;
}

}  // namespace tepsil
