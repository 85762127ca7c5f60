/*
 * Maps each error kind to its fixed text, turns a byte index into a line and column, and builds
 * the four data-error messages. Fixed-text errors are made with a position. Data errors are made
 * without one and get it later through GivePosition. DisplayText joins whatever text() yields with
 * the stored line and column.
 */
#include "client/json/json_read_error.h"

#include <algorithm>
#include <cstring>

namespace tepsil {

std::string_view KindText(JsonReadErrorKind kind) {
  switch (kind) {
    case JsonReadErrorKind::kMessage: return {};
    case JsonReadErrorKind::kEofInList: return "EOF while parsing a list";
    case JsonReadErrorKind::kEofInObject: return "EOF while parsing an object";
    case JsonReadErrorKind::kEofInString: return "EOF while parsing a string";
    case JsonReadErrorKind::kEofInValue: return "EOF while parsing a value";
    case JsonReadErrorKind::kExpectedColon: return "expected `:`";
    case JsonReadErrorKind::kExpectedCommaOrBracket: return "expected `,` or `]`";
    case JsonReadErrorKind::kExpectedCommaOrBrace: return "expected `,` or `}`";
    case JsonReadErrorKind::kExpectedIdent: return "expected ident";
    case JsonReadErrorKind::kExpectedValue: return "expected value";
    case JsonReadErrorKind::kInvalidEscape: return "invalid escape";
    case JsonReadErrorKind::kInvalidNumber: return "invalid number";
    case JsonReadErrorKind::kNumberOutOfRange: return "number out of range";
    case JsonReadErrorKind::kInvalidCodePoint: return "invalid unicode code point";
    case JsonReadErrorKind::kControlCharacterInString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case JsonReadErrorKind::kKeyNotString: return "key must be a string";
    case JsonReadErrorKind::kLoneSurrogate: return "lone leading surrogate in hex escape";
    case JsonReadErrorKind::kTrailingComma: return "trailing comma";
    case JsonReadErrorKind::kTrailingCharacters: return "trailing characters";
    case JsonReadErrorKind::kUnexpectedEndOfHexEscape: return "unexpected end of hex escape";
  }
  return {};
}

BodyPosition PositionInBody(std::string_view body, std::size_t index) {
  const char* start = body.data();
  const void* last_line_feed = index == 0 ? nullptr : memrchr(start, '\n', index);
  if (last_line_feed == nullptr) return {1, index};
  const char* after = static_cast<const char*>(last_line_feed) + 1;
  std::size_t line = 2 + static_cast<std::size_t>(std::count(start, after - 1, '\n'));
  return {line, index - static_cast<std::size_t>(after - start)};
}

std::string JsonReadError::DisplayText() const {
  std::string_view kind_text = text();
  std::string display;
  // " at line " and " column " take 17 bytes and two size_t values at most 40 digits, so 64 covers
  // every suffix without a reallocation.
  display.reserve(kind_text.size() + 64);
  display.append(kind_text).append(" at line ").append(std::to_string(where_.line));
  display.append(" column ").append(std::to_string(where_.column));
  return display;
}

JsonReadError InvalidTypeError(std::string_view description, std::string_view expected) {
  std::string message;
  // 14 and 11 are the lengths of "invalid type: " and ", expected ", so the reservation is exactly
  // the finished message length.
  message.reserve(14 + description.size() + 11 + expected.size());
  message.append("invalid type: ").append(description).append(", expected ").append(expected);
  return JsonReadError::DataError(std::move(message));
}

JsonReadError InvalidLengthError(std::size_t count, std::string_view expected) {
  std::string message = "invalid length ";
  message.append(std::to_string(count)).append(", expected ").append(expected);
  return JsonReadError::DataError(std::move(message));
}

JsonReadError MissingFieldError(std::string_view field) {
  std::string message = "missing field `";
  message.append(field).push_back('`');
  return JsonReadError::DataError(std::move(message));
}

JsonReadError DuplicateFieldError(std::string_view field) {
  std::string message = "duplicate field `";
  message.append(field).push_back('`');
  return JsonReadError::DataError(std::move(message));
}

}  // namespace tepsil
