/*
 * Decodes JSON strings, Unicode escapes, literals and the colon after a key, all by moving the
 * JsonScanner read position forward. ReadString returns a string without escapes as a slice of the
 * body. Once an escape appears, each stretch and decoded escape is copied into the scratch stack,
 * and the result is a view of that. ReadUnicodeEscape joins surrogate pairs into one code point.
 * Every failure is made with ErrorAtCurrent or ErrorAtNext, so it carries its position.
 */
#include "client/json/json_scanner.h"

#include "client/json/string_scan.h"
#include "client/runtime/utf8.h"

namespace tepsil {
namespace {

// The value of a hexadecimal digit, or -1.
int HexDigitValue(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// Appends `code_point` (not a surrogate, at most 0x10FFFF) in UTF-8.
void AppendUtf8(unsigned code_point, ScratchStack& out) {
  char bytes[4];
  std::size_t length;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    length = 1;
  } else if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 2;
  } else if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 4;
  }
  out.Append(std::string_view(bytes, length));
}

}  // namespace

JsonReadResult<std::string_view> JsonScanner::ReadString() {
  scratch_.Clear();
  // run_start marks the first body byte not yet copied; it moves past each escape.
  std::size_t run_start = position_;
  for (;;) {
    position_ = FindEndOfPlainStretch(body_, position_);
    if (AtEnd()) return ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char stop = body_[position_];
    if (stop == '"') {
      std::string_view run = body_.substr(run_start, position_ - run_start);
      std::string_view content = run;
      // Every escape pushes at least one byte, so an empty scratch means none was seen.
      if (!scratch_.empty()) {
        scratch_.Append(run);
        content = scratch_.view();
      }
      // The quote is consumed before the UTF-8 check, so an invalid-code-point error is placed
      // just past it.
      ++position_;
      // Escapes append valid UTF-8 only, so this catches raw bytes alone.
      if (!IsValidUtf8(content)) return ErrorAtCurrent(JsonReadErrorKind::kInvalidCodePoint);
      return content;
    }
    // The scan stops only on a quote, a backslash or a control byte, so anything else here is a
    // control byte.
    if (stop != '\\') {
      ++position_;  // the control byte
      return ErrorAtCurrent(JsonReadErrorKind::kControlCharacterInString);
    }
    // The stretch before the backslash must be copied now, because the escape's decoded bytes
    // follow it in the scratch.
    scratch_.Append(body_.substr(run_start, position_ - run_start));
    ++position_;  // the backslash
    if (AtEnd()) return ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    const char letter = body_[position_++];
    switch (letter) {
      case '"': scratch_.Push('"'); break;
      case '\\': scratch_.Push('\\'); break;
      case '/': scratch_.Push('/'); break;
      case 'b': scratch_.Push('\b'); break;
      case 'f': scratch_.Push('\f'); break;
      case 'n': scratch_.Push('\n'); break;
      case 'r': scratch_.Push('\r'); break;
      case 't': scratch_.Push('\t'); break;
      case 'u': {
        JsonReadResult<void> escape = ReadUnicodeEscape();
        if (!escape.ok()) return std::move(escape).error();
        break;
      }
      // The letter is already consumed, so the error points just past it.
      default: return ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
    }
    run_start = position_;
  }
}

JsonReadResult<unsigned> JsonScanner::ReadCodeUnit() {
  // With fewer than four bytes left, the read position jumps to the end, so the EOF error sits at
  // the end of the body.
  if (body_.size() - position_ < 4) {
    ConsumeAll();
    return ErrorAtCurrent(JsonReadErrorKind::kEofInString);
  }
  // All four bytes are consumed before any is tested, a '"' among them too.
  std::string_view digits = body_.substr(position_, 4);
  position_ += 4;
  unsigned unit = 0;
  for (char digit : digits) {
    int value = HexDigitValue(digit);
    if (value < 0) return ErrorAtCurrent(JsonReadErrorKind::kInvalidEscape);
    // For "00e9" the unit goes 0, 0, 14, then 14 * 16 + 9 = 233.
    unit = unit * 16 + static_cast<unsigned>(value);
  }
  return unit;
}

JsonReadResult<void> JsonScanner::ReadUnicodeEscape() {
  JsonReadResult<unsigned> first = ReadCodeUnit();
  if (!first.ok()) return std::move(first).error();
  const unsigned leading = first.value();
  // A trailing surrogate (DC00 to DFFF) cannot come first.
  if (leading >= 0xDC00 && leading <= 0xDFFF) return ErrorAtCurrent(JsonReadErrorKind::kLoneSurrogate);
  // Anything outside D800 to DFFF is an ordinary code point of at most FFFF.
  if (leading < 0xD800 || leading > 0xDFFF) {
    AppendUtf8(leading, scratch_);
    return {};
  }
  // A leading surrogate: "\u" and the trailing one must follow at once.
  for (char expected : {'\\', 'u'}) {
    if (AtEnd()) return ErrorAtCurrent(JsonReadErrorKind::kEofInString);
    if (body_[position_++] != expected) return ErrorAtCurrent(JsonReadErrorKind::kUnexpectedEndOfHexEscape);
  }
  JsonReadResult<unsigned> second = ReadCodeUnit();
  if (!second.ok()) return std::move(second).error();
  const unsigned trailing = second.value();
  if (trailing < 0xDC00 || trailing > 0xDFFF) return ErrorAtCurrent(JsonReadErrorKind::kLoneSurrogate);
  AppendUtf8(0x10000 + (leading - 0xD800) * 0x400 + (trailing - 0xDC00), scratch_);
  return {};
}

JsonReadResult<void> JsonScanner::ReadLiteral(std::string_view literal) {
  // For "true" only "rue" is compared.
  ++position_;
  for (char letter : literal.substr(1)) {
    if (AtEnd()) return ErrorAtCurrent(JsonReadErrorKind::kEofInValue);
    // The position moves before the comparison, so a wrong letter's error lands just past it.
    if (body_[position_++] != letter) return ErrorAtCurrent(JsonReadErrorKind::kExpectedIdent);
  }
  return {};
}

JsonReadResult<void> JsonScanner::ReadColon() {
  SkipWhiteSpace();
  // Both errors point one past the offending byte, or at the end when the body is exhausted.
  if (AtEnd()) return ErrorAtNext(JsonReadErrorKind::kEofInObject);
  if (Peek() != ':') return ErrorAtNext(JsonReadErrorKind::kExpectedColon);
  ++position_;
  return {};
}

}  // namespace tepsil
