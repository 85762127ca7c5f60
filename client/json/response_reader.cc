#include "client/json/response_reader.h"

#include <optional>
#include <string>
#include <utility>

#include "client/json/unexpected_value.h"
#include "client/json/value_skipper.h"

namespace tepsil {
namespace {

constexpr std::string_view kCodeField = "code";

// Skips white space and reads one value that must be a string, returning
// its decoded content as an owned copy.  At the end of the body it fails
// with "EOF while parsing a value"; a value of another type fails through
// InvalidTypeFailure with the expectation "a string".
JsonReadResult<std::string> ReadStringValue(JsonScanner& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  if (reader.Peek() != '"') return InvalidTypeFailure(reader, kExpectString);
  reader.Consume();
  JsonReadResult<std::string_view> content = reader.ReadString();
  if (!content.ok()) return std::move(content).error();
  return std::string(content.value());
}

// Up to the opening quotation mark of the next key (not consumed), or the
// "}" that ends the object (not consumed; returns false).
JsonReadResult<bool> FindNextKey(JsonScanner& reader, bool first_member) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  const char byte = reader.Peek();
  if (byte == '}') return false;
  if (first_member) {
    if (byte != '"') return reader.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
    return true;
  }
  if (byte != ',') return reader.ErrorAtNext(JsonReadErrorKind::kExpectedCommaOrBrace);
  reader.Consume();
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  if (reader.Peek() == '}') return reader.ErrorAtNext(JsonReadErrorKind::kTrailingComma);
  if (reader.Peek() != '"') return reader.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
  return true;
}

// The members after the "{", up to the "}" (not consumed).
JsonReadResult<std::string> ReadMembers(JsonScanner& reader) {
  std::optional<std::string> code;
  for (bool first_member = true;; first_member = false) {
    JsonReadResult<bool> next = FindNextKey(reader, first_member);
    if (!next.ok()) return std::move(next).error();
    if (!next.value()) {
      if (!code.has_value()) return MissingFieldError(kCodeField);
      return std::move(*code);
    }

    reader.Consume();  // the key's opening quotation mark
    JsonReadResult<std::string_view> key = reader.ReadString();
    if (!key.ok()) return std::move(key).error();
    const bool is_code = key.value() == kCodeField;
    if (is_code && code.has_value()) return DuplicateFieldError(kCodeField);

    JsonReadResult<void> colon = reader.ReadColon();
    if (!colon.ok()) return std::move(colon).error();
    if (is_code) {
      JsonReadResult<std::string> value = ReadStringValue(reader);
      if (!value.ok()) return std::move(value).error();
      code = std::move(value).value();
    } else {
      JsonReadResult<void> skipped = SkipValue(reader);
      if (!skipped.ok()) return std::move(skipped).error();
    }
  }
}

// The object form, entered on the "{".  The value of "code" (the key
// compared after its escapes are decoded) must be a string; every other
// member's value is skipped, and other keys may repeat.  The data errors
// "missing field `code`" and "duplicate field `code`" come back without a
// position.
JsonReadResult<TepsilResponse> ReadObjectForm(JsonScanner& reader) {
  reader.Consume();  // the "{"
  JsonReadResult<std::string> code = ReadMembers(reader);
  // The closing brace is looked for on every path: where that stops is the
  // position a data error ("missing field", "duplicate field") will be given.
  reader.SkipWhiteSpace();
  if (!reader.AtEnd() && reader.Peek() == '}') reader.Consume();
  if (!code.ok()) return std::move(code).error();
  return TepsilResponse{std::move(code).value()};
}

// The one element of the array form; "]" in its place is the data error
// "invalid length 0, ...", which the caller positions.
JsonReadResult<std::string> ReadOnlyElement(JsonScanner& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInList);
  if (reader.Peek() == ']') return InvalidLengthError(0, kExpectRecordWithOneElement);
  return ReadStringValue(reader);
}

// After the element: white space and the "]", which is consumed.  A second
// element is "trailing characters"; a "," right before the "]" is
// "trailing comma".
JsonReadResult<void> CloseArray(JsonScanner& reader) {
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
JsonReadResult<TepsilResponse> ReadArrayForm(JsonScanner& reader) {
  reader.Consume();
  JsonReadResult<std::string> element = ReadOnlyElement(reader);
  JsonReadResult<void> closing = CloseArray(reader);
  if (!element.ok()) return std::move(element).error();
  if (!closing.ok()) return std::move(closing).error();
  return TepsilResponse{std::move(element).value()};
}

// The record in one of its two shapes, entered on its first byte; any
// other value fails through InvalidTypeFailure with the expectation
// "struct TepsilResponse".
JsonReadResult<TepsilResponse> ReadShape(JsonScanner& reader) {
  switch (reader.Peek()) {
    case '[': return ReadArrayForm(reader);
    case '{': return ReadObjectForm(reader);
    default: return InvalidTypeFailure(reader, kExpectRecord);
  }
}

// Skips white space and reads the record.  On success the read position is
// just past the record's closing bracket; a data error is given the
// position reached there.
JsonReadResult<TepsilResponse> ReadRecord(JsonScanner& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  JsonReadResult<TepsilResponse> record = ReadShape(reader);
  if (!record.ok()) reader.GiveCurrentPosition(record.error());
  return record;
}

}  // namespace

JsonReadResult<TepsilResponse> ReadResponseDocument(JsonScanner& reader) {
  JsonReadResult<TepsilResponse> record = ReadRecord(reader);
  if (!record.ok()) return record;
  reader.SkipWhiteSpace();
  if (!reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kTrailingCharacters);
  return record;
}

Result<TepsilResponse> ReadTepsilResponse(std::string_view body) {
  JsonScanner reader(body);
  JsonReadResult<TepsilResponse> record = ReadResponseDocument(reader);
  if (!record.ok()) return Error(record.error().DisplayText());
  return std::move(record).value();
}

}  // namespace tepsil
