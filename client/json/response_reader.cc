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
JsonReadResult<std::string> ReadStringValue(JsonScanner& scanner) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  if (scanner.Peek() != '"') return InvalidTypeFailure(scanner, kExpectString);
  scanner.Consume();
  JsonReadResult<std::string_view> content = scanner.ReadString();
  if (!content.ok()) return std::move(content).error();
  return std::string(content.value());
}

// Up to the opening quotation mark of the next key (not consumed), or the
// "}" that ends the object (not consumed; returns false).
JsonReadResult<bool> FindNextKey(JsonScanner& scanner, bool first_member) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  const char byte = scanner.Peek();
  if (byte == '}') return false;
  if (first_member) {
    if (byte != '"') return scanner.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
    return true;
  }
  if (byte != ',') return scanner.ErrorAtNext(JsonReadErrorKind::kExpectedCommaOrBrace);
  scanner.Consume();
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  if (scanner.Peek() == '}') return scanner.ErrorAtNext(JsonReadErrorKind::kTrailingComma);
  if (scanner.Peek() != '"') return scanner.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
  return true;
}

// The members after the "{", up to the "}" (not consumed).
JsonReadResult<std::string> ReadMembers(JsonScanner& scanner) {
  std::optional<std::string> code;
  for (bool first_member = true;; first_member = false) {
    JsonReadResult<bool> next = FindNextKey(scanner, first_member);
    if (!next.ok()) return std::move(next).error();
    if (!next.value()) {
      if (!code.has_value()) return MissingFieldError(kCodeField);
      return std::move(*code);
    }

    scanner.Consume();  // the key's opening quotation mark
    JsonReadResult<std::string_view> key = scanner.ReadString();
    if (!key.ok()) return std::move(key).error();
    const bool is_code = key.value() == kCodeField;
    if (is_code && code.has_value()) return DuplicateFieldError(kCodeField);

    JsonReadResult<void> colon = scanner.ReadColon();
    if (!colon.ok()) return std::move(colon).error();
    if (is_code) {
      JsonReadResult<std::string> value = ReadStringValue(scanner);
      if (!value.ok()) return std::move(value).error();
      code = std::move(value).value();
    } else {
      JsonReadResult<void> skipped = SkipValue(scanner);
      if (!skipped.ok()) return std::move(skipped).error();
    }
  }
}

// The object form, entered on the "{".  The value of "code" (the key
// compared after its escapes are decoded) must be a string; every other
// member's value is skipped, and other keys may repeat.  The data errors
// "missing field `code`" and "duplicate field `code`" come back without a
// position.
JsonReadResult<TepsilResponse> ReadObjectForm(JsonScanner& scanner) {
  scanner.Consume();  // the "{"
  JsonReadResult<std::string> code = ReadMembers(scanner);
  // The closing brace is looked for on every path: where that stops is the
  // position a data error ("missing field", "duplicate field") will be given.
  scanner.SkipWhiteSpace();
  if (!scanner.AtEnd() && scanner.Peek() == '}') scanner.Consume();
  if (!code.ok()) return std::move(code).error();
  return TepsilResponse{std::move(code).value()};
}

// The one element of the array form; "]" in its place is the data error
// "invalid length 0, ...", which the caller positions.
JsonReadResult<std::string> ReadOnlyElement(JsonScanner& scanner) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInList);
  if (scanner.Peek() == ']') return InvalidLengthError(0, kExpectRecordWithOneElement);
  return ReadStringValue(scanner);
}

// After the element: white space and the "]", which is consumed.  A second
// element is "trailing characters"; a "," right before the "]" is
// "trailing comma".
JsonReadResult<void> CloseArray(JsonScanner& scanner) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInList);
  const char byte = scanner.Peek();
  if (byte == ']') {
    scanner.Consume();
    return {};
  }
  if (byte == ',') {
    scanner.Consume();
    scanner.SkipWhiteSpace();
    if (!scanner.AtEnd() && scanner.Peek() == ']') return scanner.ErrorAtNext(JsonReadErrorKind::kTrailingComma);
  }
  return scanner.ErrorAtNext(JsonReadErrorKind::kTrailingCharacters);
}

// The array form, entered on the "[".  The closing "]" is looked for even
// after a failed element, because what that consumes decides where an
// unpositioned error is reported; the element's error wins over its own.
JsonReadResult<TepsilResponse> ReadArrayForm(JsonScanner& scanner) {
  scanner.Consume();
  JsonReadResult<std::string> element = ReadOnlyElement(scanner);
  JsonReadResult<void> closing = CloseArray(scanner);
  if (!element.ok()) return std::move(element).error();
  if (!closing.ok()) return std::move(closing).error();
  return TepsilResponse{std::move(element).value()};
}

// The record in one of its two shapes, entered on its first byte; any
// other value fails through InvalidTypeFailure with the expectation
// "struct TepsilResponse".
JsonReadResult<TepsilResponse> ReadShape(JsonScanner& scanner) {
  switch (scanner.Peek()) {
    case '[': return ReadArrayForm(scanner);
    case '{': return ReadObjectForm(scanner);
    default: return InvalidTypeFailure(scanner, kExpectRecord);
  }
}

// Skips white space and reads the record.  On success the read position is
// just past the record's closing bracket; a data error is given the
// position reached there.
JsonReadResult<TepsilResponse> ReadRecord(JsonScanner& scanner) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInValue);
  JsonReadResult<TepsilResponse> record = ReadShape(scanner);
  if (!record.ok()) scanner.GiveCurrentPosition(record.error());
  return record;
}

}  // namespace

JsonReadResult<TepsilResponse> ReadResponseDocument(JsonScanner& scanner) {
  JsonReadResult<TepsilResponse> record = ReadRecord(scanner);
  if (!record.ok()) return record;
  scanner.SkipWhiteSpace();
  if (!scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kTrailingCharacters);
  return record;
}

Result<TepsilResponse> ReadTepsilResponse(std::string_view body) {
  JsonScanner scanner(body);
  JsonReadResult<TepsilResponse> record = ReadResponseDocument(scanner);
  if (!record.ok()) return Error(record.error().DisplayText());
  return std::move(record).value();
}

}  // namespace tepsil
