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
JsonReadResult<void> SkipNumber(JsonScanner& scanner) {
  NumberText unused;
  return scanner.ReadNumber(JsonReadErrorKind::kInvalidNumber, unused);
}

// Reads over a value that holds no other: a string, number or literal, or
// fails with "expected value" on a byte that starts none.  The read
// position is on the value's first byte; brackets are handled by the caller.
JsonReadResult<void> SkipScalar(JsonScanner& scanner) {
  switch (scanner.Peek()) {
    case '"':
      scanner.Consume();
      return SkipString(scanner);
    case '-':
      scanner.Consume();
      return SkipNumber(scanner);
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return SkipNumber(scanner);
    case 't':
      return scanner.ReadLiteral("true");
    case 'f':
      return scanner.ReadLiteral("false");
    case 'n':
      return scanner.ReadLiteral("null");
    default:
      return scanner.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
}

// Reads an object member's key and its ":", up to the value.
JsonReadResult<void> SkipMemberHead(JsonScanner& scanner) {
  scanner.SkipWhiteSpace();
  if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (scanner.Peek() != '"') return scanner.ErrorAtNext(JsonReadErrorKind::kKeyNotString);
  scanner.Consume();
  JsonReadResult<void> key = SkipString(scanner);
  if (!key.ok()) return key;
  return scanner.ReadColon();
}

}  // namespace

// One loop in one function for speed: with its bracket-closing step split
// out, even always inlined, short bodies were skipped up to a fifth slower.
JsonReadResult<void> SkipValue(JsonScanner& scanner) {
  ScratchStack& enclosing = scanner.scratch();  // the open brackets around `innermost`
  enclosing.Clear();
  char innermost = 0;  // '[' or '{' of the innermost open array or object; 0 for none
  for (;;) {
    // A value starts here.
    scanner.SkipWhiteSpace();
    if (scanner.AtEnd()) return scanner.ErrorAtNext(JsonReadErrorKind::kEofInValue);
    const char first = scanner.Peek();
    bool after_value;  // a complete element or member value was just read
    if (first == '[' || first == '{') {
      if (innermost != 0) enclosing.Push(innermost);
      innermost = first;
      scanner.Consume();
      after_value = false;
    } else {
      JsonReadResult<void> scalar = SkipScalar(scanner);
      if (!scalar.ok()) return scalar;
      if (innermost == 0) return {};
      after_value = true;
    }

    // Inside an array or object: close brackets until another element or
    // member follows.
    for (;;) {
      scanner.SkipWhiteSpace();
      const bool in_array = innermost == '[';
      if (scanner.AtEnd()) {
        return scanner.ErrorAtNext(in_array ? JsonReadErrorKind::kEofInList : JsonReadErrorKind::kEofInObject);
      }
      const char byte = scanner.Peek();
      if (byte == ',' && after_value) {
        scanner.Consume();
        break;
      }
      if (byte == (in_array ? ']' : '}')) {
        scanner.Consume();
        if (enclosing.empty()) return {};
        innermost = enclosing.Pop();
        after_value = true;
        continue;
      }
      if (after_value) {
        return scanner.ErrorAtNext(in_array ? JsonReadErrorKind::kExpectedCommaOrBracket
                                           : JsonReadErrorKind::kExpectedCommaOrBrace);
      }
      break;  // the first element or member of a just-opened one
    }
    if (innermost == '{') {
      JsonReadResult<void> head = SkipMemberHead(scanner);
      if (!head.ok()) return head;
    }
  }
}

JsonReadResult<void> SkipString(JsonScanner& scanner) {
  for (;;) {
    // The scan passes plain bytes and whole short escapes; the rest of the
    // loop handles whatever it stops on.
    scanner.Advance(FindEndOfShortEscapedStretch(scanner.body(), scanner.position()) - scanner.position());
    if (scanner.AtEnd()) return scanner.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char stop = scanner.Peek();
    if (stop == '"') {
      scanner.Consume();
      return {};
    }
    if (stop != '\\') return scanner.ErrorAtCurrent(JsonReadErrorKind::kControlCharacterInString);
    scanner.Consume();
    if (scanner.AtEnd()) return scanner.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char letter = scanner.Peek();
    scanner.Consume();
    switch (letter) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        break;
      case 'u': {
        std::string_view rest = scanner.Rest();
        if (rest.size() < 4) {
          scanner.ConsumeAll();
          return scanner.ErrorAtCurrent(JsonReadErrorKind::kEofInString);
        }
        scanner.Advance(4);
        for (char digit : rest.substr(0, 4)) {
          if (!IsHexDigit(digit)) return scanner.ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
        }
        break;
      }
      default:
        return scanner.ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
    }
  }
}

}  // namespace tepsil
