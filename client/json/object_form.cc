#include "client/json/object_form.h"

#include <optional>
#include <string>
#include <utility>

#include "client/json/string_value.h"
#include "client/json/value_skipper.h"

namespace tepsil {
namespace {

constexpr std::string_view kCodeField = "code";

// White space and the ":" between a key and its value.
JsonReadResult<void> ReadColon(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (reader.Peek() != ':') return reader.ErrorAtNext(JsonReadErrorKind::kExpectedColon);
  reader.Consume();
  return {};
}

// Up to the opening quotation mark of the next key (not consumed), or the
// "}" that ends the object (not consumed; returns false).
JsonReadResult<bool> FindNextKey(ResponseReaderState& reader, bool first_member) {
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
JsonReadResult<std::string> ReadMembers(ResponseReaderState& reader) {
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

    JsonReadResult<void> colon = ReadColon(reader);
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

}  // namespace

JsonReadResult<TepsilResponse> ReadObjectForm(ResponseReaderState& reader) {
  reader.Consume();  // the "{"
  JsonReadResult<std::string> code = ReadMembers(reader);
  // The closing brace is looked for on every path: where that stops is the
  // position a data error ("missing field", "duplicate field") will be given.
  reader.SkipWhiteSpace();
  if (!reader.AtEnd() && reader.Peek() == '}') reader.Consume();
  if (!code.ok()) return std::move(code).error();
  return TepsilResponse{std::move(code).value()};
}

}  // namespace tepsil
