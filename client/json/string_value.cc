#include "client/json/string_value.h"

#include "client/json/unexpected_value.h"

namespace tepsil {

JsonReadResult<std::string> ReadStringValue(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  if (reader.Peek() != '"') return InvalidTypeFailure(reader, kExpectString);
  reader.Consume();
  JsonReadResult<std::string_view> content = reader.ReadString();
  if (!content.ok()) return std::move(content).error();
  return std::string(content.value());
}

}  // namespace tepsil
