// The low-level scanner of a response body: the read position, white
// space, strings, literals and numbers.  The record reading
// (response_reader.cc), the value skipper and the description of an
// unexpected value (unexpected_value.h) are built on it.
#ifndef TEPSIL_CLIENT_JSON_JSON_SCANNER_H_
#define TEPSIL_CLIENT_JSON_JSON_SCANNER_H_

#include <cstddef>
#include <string_view>

#include "client/json/json_read_error.h"
#include "client/json/scratch_stack.h"

namespace tepsil {

// True for exactly space, tab, line feed and carriage return.
constexpr bool IsJsonWhiteSpace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// True for the ASCII digits 0 to 9.
constexpr bool IsJsonDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A number as written, split at its parts; each view points into the body.
// `fraction` is empty when there is no ".", `exponent` (its digits, without
// the sign) when there is no "e" or "E".
struct NumberText {
  std::string_view integer;
  std::string_view fraction;
  std::string_view exponent;
  bool exponent_negative = false;
};

// The body (borrowed, read-only), the read position (an index from 0 to the
// body length that only moves forward) and the scratch stack.  One scanner
// serves one document reading and is then discarded.
//
// Positions are not tracked while reading: an error's line and column are
// computed from the read position when the error is made.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view body) noexcept : body_(body) {}
  JsonScanner(const JsonScanner&) = delete;
  JsonScanner& operator=(const JsonScanner&) = delete;

  std::string_view body() const { return body_; }
  // The index of the next byte to read.
  std::size_t position() const { return position_; }
  bool AtEnd() const { return position_ == body_.size(); }
  // The bytes from the read position to the end.
  std::string_view Rest() const { return body_.substr(position_); }

  // The byte at the read position; not at the end.
  char Peek() const { return body_[position_]; }
  // Moves past the byte at the read position; not at the end.
  void Consume() { ++position_; }
  // Moves past `count` bytes; at most Rest().size().
  void Advance(std::size_t count) { position_ += count; }
  // Moves the read position to the end of the body.
  void ConsumeAll() { position_ = body_.size(); }

  // Consumes white space (IsJsonWhiteSpace) while there is any.
  void SkipWhiteSpace() {
    while (position_ < body_.size() && IsJsonWhiteSpace(body_[position_])) ++position_;
  }

  // Shared by the string reading and the value skipper; each empties it
  // before use.
  ScratchStack& scratch() { return scratch_; }

  // The position of the read position, and of the read position plus one
  // but at most the body length.  With the read position on a byte other
  // than a line feed, the next position is that byte's line and its column
  // counted from 1.
  BodyPosition CurrentPosition() const { return PositionInBody(body_, position_); }
  BodyPosition NextPosition() const {
    return PositionInBody(body_, position_ < body_.size() ? position_ + 1 : position_);
  }

  // An error of a fixed-text kind at the current or at the next position.
  JsonReadError ErrorAtCurrent(JsonReadErrorKind kind) const { return JsonReadError(kind, CurrentPosition()); }
  JsonReadError ErrorAtNext(JsonReadErrorKind kind) const { return JsonReadError(kind, NextPosition()); }

  // Gives `error` the current position when it has none yet (a data error).
  void GiveCurrentPosition(JsonReadError& error) const {
    if (!error.has_position()) error.GivePosition(CurrentPosition());
  }

  // Reads a JSON string whose opening quotation mark has just been
  // consumed; empties the scratch stack first.  Yields the decoded content
  // with the read position just past the closing quotation mark: a string
  // without escapes in place in the body, else decoded in the scratch stack
  // (valid until the scratch stack is next changed).  The content is valid
  // UTF-8.  A failure carries its position.
  JsonReadResult<std::string_view> ReadString();

  // Matches the letters of `literal` after its first, which is at the read
  // position and consumed unseen.  The byte after the literal is not looked
  // at.  The end of the body fails with "EOF while parsing a value", a wrong
  // letter with "expected ident" just past it.
  JsonReadResult<void> ReadLiteral(std::string_view literal);

  // Skips white space and consumes the ":" between a key and its value.
  JsonReadResult<void> ReadColon();

  // Reads over a number by the exact JSON grammar, entered on its first
  // digit or on the byte after a consumed "-"; ends on the first byte that
  // does not continue it, which is left unconsumed.  Nothing is converted,
  // so there is no range limit.  A number cut short by the end of the body
  // fails with `at_end` (the two callers report that differently); every
  // other fault is "invalid number".  On success `number` holds its parts.
  // Defined below and always inlined: the value skipper's loop, where long
  // arrays of numbers are passed over, drops the unused parts; called out
  // of line it costs about an eighth more instructions per skipped number.
  JsonReadResult<void> ReadNumber(JsonReadErrorKind at_end, NumberText& number);

 private:
  // Reads the four hexadecimal digits after "\u" (and the second escape of
  // a surrogate pair) and appends the code point in UTF-8 to the scratch.
  JsonReadResult<void> ReadUnicodeEscape();
  // One code unit of four hexadecimal digits.
  JsonReadResult<unsigned> ReadCodeUnit();
  // The index of the first byte at or after `from` of data[0, size) that
  // is not a digit.
  static std::size_t EndOfDigits(const char* data, std::size_t size, std::size_t from) {
    while (from < size && IsJsonDigit(data[from])) ++from;
    return from;
  }

  std::string_view body_;
  std::size_t position_ = 0;
  ScratchStack scratch_;
};

[[gnu::always_inline]] inline JsonReadResult<void> JsonScanner::ReadNumber(JsonReadErrorKind at_end, NumberText& number) {
  // The read position is worked on in a local, which the compiler keeps in
  // a register, and stored back on every way out.
  const char* const data = body_.data();
  const std::size_t size = body_.size();
  std::size_t at = position_;
  if (at == size) return ErrorAtCurrent(at_end);
  const std::size_t start = at;
  const char first = data[at++];
  if (first == '0') {
    if (at < size && IsJsonDigit(data[at])) {
      position_ = at;
      return ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
    }
  } else if (IsJsonDigit(first)) {
    at = EndOfDigits(data, size, at);
  } else {
    position_ = at;
    return ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
  }
  number.integer = std::string_view(data + start, at - start);

  if (at < size && data[at] == '.') {
    position_ = ++at;
    if (at == size) return ErrorAtNext(at_end);
    if (!IsJsonDigit(data[at])) return ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
    const std::size_t from = at;
    at = EndOfDigits(data, size, at);
    number.fraction = std::string_view(data + from, at - from);
  }

  if (at < size && (data[at] == 'e' || data[at] == 'E')) {
    ++at;
    if (at < size && (data[at] == '+' || data[at] == '-')) number.exponent_negative = data[at++] == '-';
    position_ = at;
    if (at == size) return ErrorAtCurrent(at_end);
    if (!IsJsonDigit(data[at])) {
      position_ = at + 1;  // the error is placed just past the faulty byte
      return ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
    }
    const std::size_t from = at;
    at = EndOfDigits(data, size, at);
    number.exponent = std::string_view(data + from, at - from);
  }
  position_ = at;
  return {};
}

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_JSON_SCANNER_H_
