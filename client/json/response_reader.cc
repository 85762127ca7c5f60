#include "client/json/response_reader.h"

#include <utility>

#include "client/json/document_reader.h"
#include "client/json/response_reader_state.h"

namespace tepsil {

Result<TepsilResponse> ReadTepsilResponse(std::string_view body) {
  ResponseReaderState reader(body);
  JsonReadResult<TepsilResponse> record = ReadResponseDocument(reader);
  if (!record.ok()) return Error(record.error().DisplayText());
  return std::move(record).value();
}

}  // namespace tepsil
