#include "client/json/value_skipper.h"

#include <string_view>

#include "client/json/string_scan.h"

namespace tepsil {
namespace {

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool IsHexDigit(char byte) {
  return IsDigit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// Consumes the digits at the read position.
void SkipDigits(ResponseReaderState& reader) {
  while (!reader.AtEnd() && IsDigit(reader.Peek())) reader.Consume();
}

// Matches the letters of `literal` after its first, which is consumed.
JsonReadResult<void> SkipLiteral(ResponseReaderState& reader, std::string_view literal) {
  reader.Consume();
  for (char letter : literal.substr(1)) {
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInValue);
    const char byte = reader.Peek();
    reader.Consume();
    if (byte != letter) return reader.ErrorAtCurrent(JsonReadErrorKind::kExpectedIdent);
  }
  return {};
}

// Reads over a value that holds no other: a string, number or literal, or
// fails with "expected value" on a byte that starts none.  The read
// position is on the value's first byte; brackets are handled by the caller.
JsonReadResult<void> SkipScalar(ResponseReaderState& reader) {
  switch (reader.Peek()) {
    case '"':
      reader.Consume();
      return SkipString(reader);
    case '-':
      reader.Consume();
      return SkipNumber(reader);
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return SkipNumber(reader);
    case 't':
      return SkipLiteral(reader, "true");
    case 'f':
      return SkipLiteral(reader, "false");
    case 'n':
      return SkipLiteral(reader, "null");
    default:
      return reader.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
}

// Reads an object member's key and its ":", up to the value.
JsonReadResult<void> SkipMemberHead(ResponseReaderState& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (reader.Peek() != '"') return reader.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
  reader.Consume();
  JsonReadResult<void> key = SkipString(reader);
  if (!key.ok()) return key;
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (reader.Peek() != ':') return reader.ErrorAtNext(JsonReadErrorKind::kExpectedColon);
  reader.Consume();
  return {};
}

}  // namespace

JsonReadResult<void> SkipValue(ResponseReaderState& reader) {
  ScratchStack& enclosing = reader.scratch();  // the open brackets around `innermost`
  enclosing.Clear();
  char innermost = 0;  // '[' or '{' of the innermost open array or object; 0 for none
  for (;;) {
    // A value starts here.
    reader.SkipWhiteSpace();
    if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
    const char first = reader.Peek();
    bool after_value;  // a complete element or member value was just read
    if (first == '[' || first == '{') {
      if (innermost != 0) enclosing.Push(innermost);
      innermost = first;
      reader.Consume();
      after_value = false;
    } else {
      JsonReadResult<void> scalar = SkipScalar(reader);
      if (!scalar.ok()) return scalar;
      if (innermost == 0) return {};
      after_value = true;
    }

    // Inside an array or object: close brackets until another element or
    // member follows.
    for (;;) {
      reader.SkipWhiteSpace();
      const bool in_array = innermost == '[';
      if (reader.AtEnd()) {
        return reader.ErrorAtNext(in_array ? JsonReadErrorKind::kEofInList : JsonReadErrorKind::kEofInObject);
      }
      const char byte = reader.Peek();
      if (byte == ',' && after_value) {
        reader.Consume();
        break;
      }
      if (byte == (in_array ? ']' : '}')) {
        reader.Consume();
        if (enclosing.empty()) return {};
        innermost = enclosing.Pop();
        after_value = true;
        continue;
      }
      if (after_value) {
        return reader.ErrorAtNext(in_array ? JsonReadErrorKind::kExpectedCommaOrBracket
                                           : JsonReadErrorKind::kExpectedCommaOrBrace);
      }
      break;  // the first element or member of a just-opened one
    }
    if (innermost == '{') {
      JsonReadResult<void> head = SkipMemberHead(reader);
      if (!head.ok()) return head;
    }
  }
}

JsonReadResult<void> SkipString(ResponseReaderState& reader) {
  for (;;) {
    // The scan passes plain bytes and whole short escapes; the rest of the
    // loop handles whatever it stops on.
    reader.Advance(FindEndOfShortEscapedStretch(reader.body(), reader.position()) - reader.position());
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char stop = reader.Peek();
    if (stop == '"') {
      reader.Consume();
      return {};
    }
    if (stop != '\\') return reader.ErrorAtCurrent(JsonReadErrorKind::kControlCharacterInString);
    reader.Consume();
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char letter = reader.Peek();
    reader.Consume();
    switch (letter) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        break;
      case 'u': {
        std::string_view rest = reader.Rest();
        if (rest.size() < 4) {
          reader.ConsumeAll();
          return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
        }
        reader.Advance(4);
        for (char digit : rest.substr(0, 4)) {
          if (!IsHexDigit(digit)) return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
        }
        break;
      }
      default:
        return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
    }
  }
}

JsonReadResult<void> SkipNumber(ResponseReaderState& reader) {
  if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
  const char first = reader.Peek();
  reader.Consume();
  if (first == '0') {
    if (!reader.AtEnd() && IsDigit(reader.Peek())) return reader.ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
  } else if (IsDigit(first)) {
    SkipDigits(reader);
  } else {
    return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
  }

  if (!reader.AtEnd() && reader.Peek() == '.') {
    reader.Consume();
    if (reader.AtEnd() || !IsDigit(reader.Peek())) return reader.ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
    SkipDigits(reader);
  }

  if (!reader.AtEnd() && (reader.Peek() == 'e' || reader.Peek() == 'E')) {
    reader.Consume();
    if (!reader.AtEnd() && (reader.Peek() == '+' || reader.Peek() == '-')) reader.Consume();
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
    const char exponent_digit = reader.Peek();
    reader.Consume();
    if (!IsDigit(exponent_digit)) return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
    SkipDigits(reader);
  }
  return {};
}

}  // namespace tepsil
