#include "client/json/value_skipper.h"

#include <string_view>

#include "client/json/string_scan.h"

namespace tepsil {
namespace {

bool IsHexDigit(char byte) {
  return IsJsonDigit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// A number is read over and dropped; one cut short by the end of the body
// is an invalid number here.
JsonReadResult<void> SkipNumber(JsonScanner& reader) {
  NumberText unused;
  return reader.ReadNumber(JsonReadErrorKind::kInvalidNumber, unused);
}

// Reads over a value that holds no other: a string, number or literal, or
// fails with "expected value" on a byte that starts none.  The read
// position is on the value's first byte; brackets are handled by the caller.
JsonReadResult<void> SkipScalar(JsonScanner& reader) {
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
      return reader.ReadLiteral("true");
    case 'f':
      return reader.ReadLiteral("false");
    case 'n':
      return reader.ReadLiteral("null");
    default:
      return reader.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
}

// Reads an object member's key and its ":", up to the value.
JsonReadResult<void> SkipMemberHead(JsonScanner& reader) {
  reader.SkipWhiteSpace();
  if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (reader.Peek() != '"') return reader.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
  reader.Consume();
  JsonReadResult<void> key = SkipString(reader);
  if (!key.ok()) return key;
  return reader.ReadColon();
}

}  // namespace

JsonReadResult<void> SkipValue(JsonScanner& reader) {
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

JsonReadResult<void> SkipString(JsonScanner& reader) {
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

}  // namespace tepsil
