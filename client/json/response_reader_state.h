// The state of one reading of a response body, and the operations that
// every step of the reader (record reader, value skipper, the description
// of an unexpected value in unexpected_value.h) builds on.
#ifndef TEPSIL_CLIENT_JSON_RESPONSE_READER_STATE_H_
#define TEPSIL_CLIENT_JSON_RESPONSE_READER_STATE_H_

#include <cstddef>
#include <string_view>

#include "client/json/json_read_error.h"
#include "client/json/scratch_stack.h"

namespace tepsil {

// True for exactly space, tab, line feed and carriage return.
constexpr bool IsJsonWhiteSpace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The body (borrowed, read-only), the read position (an index from 0 to the
// body length that only moves forward) and the scratch stack.  One state
// serves one document reading and is then discarded.
//
// Positions are not tracked while reading: an error's line and column are
// computed from the read position when the error is made.
class ResponseReaderState {
 public:
  explicit ResponseReaderState(std::string_view body) noexcept : body_(body) {}
  ResponseReaderState(const ResponseReaderState&) = delete;
  ResponseReaderState& operator=(const ResponseReaderState&) = delete;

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
  void FixUpPosition(JsonReadError& error) const {
    if (!error.has_position()) error.FixUpPosition(CurrentPosition());
  }

  // Reads a JSON string whose opening quotation mark has just been
  // consumed; empties the scratch stack first.  Yields the decoded content
  // with the read position just past the closing quotation mark: a string
  // without escapes in place in the body, else decoded in the scratch stack
  // (valid until the scratch stack is next changed).  The content is valid
  // UTF-8.  A failure carries its position.
  JsonReadResult<std::string_view> ReadString();

 private:
  // Reads the four hexadecimal digits after "\u" (and the second escape of
  // a surrogate pair) and appends the code point in UTF-8 to the scratch.
  JsonReadResult<void> ReadUnicodeEscape();
  // One code unit of four hexadecimal digits.
  JsonReadResult<unsigned> ReadCodeUnit();

  std::string_view body_;
  std::size_t position_ = 0;
  ScratchStack scratch_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_RESPONSE_READER_STATE_H_
