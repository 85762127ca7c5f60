#include "client/json/record_reader.h"

#include <string>
#include <utility>

#include "client/json/object_form.h"
#include "client/json/string_value.h"
#include "client/json/unexpected_value.h"

namespace tepsil {
namespace {

// The one element of the array form; "]" in its place is the data error
// "invalid length 0, ...", which the caller positions.
JsonReadResult<std::string> ReadOnlyElement(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInList);
  if (reader.Peek() == ']') return InvalidLengthError(0, kExpectRecordWithOneElement);
  return ReadStringValue(reader);
}

// After the element: white space and the "]", which is consumed.  A second
// element is "trailing characters"; a "," right before the "]" is
// "trailing comma".
JsonReadResult<void> CloseArray(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInList);
  const char byte = reader.Peek();
  if (byte == ']') {
    reader.Consume();
    return {};
  }
  if (byte == ',') {
    reader.Consume();
    reader.SkipWhiteSpace();
    if (!reader.AtEnd() && reader.Peek() == ']') return reader.ErrorAtNext(JsonReadErrorKind::kTrailingComma);
  }
  return reader.ErrorAtNext(JsonReadErrorKind::kTrailingCharacters);
}

// The array form, entered on the "[".  The closing "]" is looked for even
// after a failed element, because what that consumes decides where an
// unpositioned error is reported; the element's error wins over its own.
JsonReadResult<TepsilResponse> ReadArrayForm(ResponseReaderState& reader) {
  reader.Consume();
  JsonReadResult<std::string> element = ReadOnlyElement(reader);
  JsonReadResult<void> closing = CloseArray(reader);
  if (!element.ok()) return std::move(element).error();
  if (!closing.ok()) return std::move(closing).error();
  return TepsilResponse{std::move(element).value()};
}

JsonReadResult<TepsilResponse> ReadShape(ResponseReaderState& reader) {
  switch (reader.Peek()) {
    case '[': return ReadArrayForm(reader);
    case '{': return ReadObjectForm(reader);
    default: return InvalidTypeFailure(reader, kExpectRecord);
  }
}

}  // namespace

JsonReadResult<TepsilResponse> ReadRecord(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  JsonReadResult<TepsilResponse> record = ReadShape(reader);
  if (!record.ok()) reader.FixUpPosition(record.error());
  return record;
}

}  // namespace tepsil
