// The failure value of the response reader: a kind, its text and where in
// the body it happened.
#ifndef TEPSIL_CLIENT_JSON_JSON_READ_ERROR_H_
#define TEPSIL_CLIENT_JSON_JSON_READ_ERROR_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "client/runtime/result.h"

namespace tepsil {

// What went wrong.  kMessage carries a text made with the error (every data
// error is one); every other kind has a fixed text, see KindText().
enum class JsonReadErrorKind {
  kMessage,
  kEofInList,                 // "EOF while parsing a list"
  kEofInObject,               // "EOF while parsing an object"
  kEofInString,               // "EOF while parsing a string"
  kEofInValue,                // "EOF while parsing a value"
  kExpectedColon,             // "expected `:`"
  kExpectedCommaOrBracket,    // "expected `,` or `]`"
  kExpectedCommaOrBrace,      // "expected `,` or `}`"
  kExpectedIdent,             // "expected ident"
  kExpectedValue,             // "expected value"
  kInvalidEscape,             // "invalid escape"
  kInvalidNumber,             // "invalid number"
  kNumberOutOfRange,          // "number out of range"
  kInvalidCodePoint,          // "invalid unicode code point"
  kControlCharacterInString,  // "control character (\u0000-\u001F) found ..."
  kKeyNotString,              // "key must be a string"
  kLoneSurrogate,             // "lone leading surrogate in hex escape"
  kTrailingComma,             // "trailing comma"
  kTrailingCharacters,        // "trailing characters"
  kUnexpectedEndOfHexEscape,  // "unexpected end of hex escape"
};

// The fixed text of `kind`; empty for kMessage.
std::string_view KindText(JsonReadErrorKind kind);

// A place in the body: line 1 plus the line feeds before the index; column
// the bytes since the last line feed (or the index when there is none).
struct BodyPosition {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const BodyPosition&, const BodyPosition&) = default;
};

// The position of `index` (0 to body.size()) in `body`.  Counts line feeds,
// so it is meant for the moment an error is made, not for every byte read.
BodyPosition PositionInBody(std::string_view body, std::size_t index);

// One failure of the response reader; it has no cause below it.  Line 0
// means "no position yet": only data errors are made that way, and the
// reader gives them one (JsonScanner::GiveCurrentPosition).
class JsonReadError {
 public:
  // An error of a fixed-text kind (not kMessage) at `where`.
  JsonReadError(JsonReadErrorKind kind, BodyPosition where) : kind_(kind), where_(where) {}

  // A data error: `message` with no position yet.
  static JsonReadError DataError(std::string message) {
    JsonReadError error(JsonReadErrorKind::kMessage, BodyPosition{});
    error.message_ = std::move(message);
    return error;
  }

  JsonReadErrorKind kind() const { return kind_; }
  // The message of a data error or the kind's fixed text.
  std::string_view text() const {
    return kind_ == JsonReadErrorKind::kMessage ? std::string_view(message_) : KindText(kind_);
  }
  std::size_t line() const { return where_.line; }
  std::size_t column() const { return where_.column; }
  bool has_position() const { return where_.line != 0; }

  // Gives the error `where` unless it has a position already.
  void GivePosition(BodyPosition where) {
    if (!has_position()) where_ = where;
  }

  // "<text> at line L column C".
  std::string DisplayText() const;

 private:
  JsonReadErrorKind kind_;
  BodyPosition where_;
  std::string message_;  // kMessage only
};

// The data errors, all without a position:
// "invalid type: <description>, expected <expected>"
JsonReadError InvalidTypeError(std::string_view description, std::string_view expected);
// "invalid length <count>, expected <expected>"
JsonReadError InvalidLengthError(std::size_t count, std::string_view expected);
// "missing field `<field>`"
JsonReadError MissingFieldError(std::string_view field);
// "duplicate field `<field>`"
JsonReadError DuplicateFieldError(std::string_view field);

// The expectation texts of the invalid-type and invalid-length errors.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectRecord = "struct TepsilResponse";
inline constexpr std::string_view kExpectRecordWithOneElement = "struct TepsilResponse with 1 element";

// A value of the response reader or the JsonReadError that took its place.
template <typename T>
using JsonReadResult = Result<T, JsonReadError>;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_JSON_READ_ERROR_H_
