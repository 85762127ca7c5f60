#include "client/json/debug_form.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "client/json/unicode_tables.h"
#include "client/runtime/internal_failure.h"

namespace tepsil {
namespace {

using unicode_tables::CodePointRange;

// The ranges must be sorted and must not overlap. For example, with ranges 0x10-0x1F and
// 0x30-0x3F, 0x25 lands on the second range, whose first is above 0x25, so the answer is false.
bool InRanges(std::span<const CodePointRange> ranges, char32_t code_point) {
  // The first range that ends at or after the code point holds it, if any.
  auto found = std::lower_bound(ranges.begin(), ranges.end(), code_point,
                                [](const CodePointRange& range, char32_t c) { return range.last < c; });
  return found != ranges.end() && found->first <= code_point;
}

void AppendHexEscape(char32_t code_point, std::string& out) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out.append("\\u{");
  // Starts at the top nibble and skips zero nibbles, but never below shift 0, so 0 still gives one
  // digit. For 0x301 it stops at 8 and writes 3, 0, 1.
  int shift = 28;
  while (shift > 0 && (code_point >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(kHexDigits[(code_point >> shift) & 0xF]);
  out.push_back('}');
}

// A byte that stands for itself: U+0020 to U+007E but for the quotation
// mark and the backslash.
bool IsPlainAscii(char byte) { return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\'; }

[[noreturn]] void InvalidUtf8() { RaiseInternalFailure("debugging form of a text that is not UTF-8"); }

// Decodes the character that starts at utf8[at] and moves `at` past it.
char32_t DecodeCharacter(std::string_view utf8, std::size_t& at) {
  unsigned char lead = static_cast<unsigned char>(utf8[at]);
  std::size_t length;
  char32_t code_point;
  char32_t smallest;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07u, smallest = 0x10000;
  } else {
    InvalidUtf8();
  }
  // `at` never passes the end, so the subtraction cannot wrap; a text cut short inside a character
  // fails here.
  if (utf8.size() - at < length) InvalidUtf8();
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) InvalidUtf8();
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  // `smallest` rejects overlong forms: E0 80 AF gives 0x2F, below 0x800. F4 90 80 80 gives
  // 0x110000, above the limit.
  if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    InvalidUtf8();
  }
  at += length;
  return code_point;
}

}  // namespace

bool IsPrintableCodePoint(char32_t code_point) {
  return !InRanges(unicode_tables::kNotPrintableRanges, code_point);
}

bool IsGraphemeExtend(char32_t code_point) { return InRanges(unicode_tables::kGraphemeExtendRanges, code_point); }

void AppendDebugForm(std::string_view utf8, std::string& out) {
  // Reserves space for the unescaped case: the text plus its two quotation marks.
  out.reserve(out.size() + utf8.size() + 2);
  out.push_back('"');
  std::size_t at = 0;
  while (at < utf8.size()) {
    // Runs of plain ASCII, the common case, go out whole.
    std::size_t run_end = at;
    while (run_end < utf8.size() && IsPlainAscii(utf8[run_end])) ++run_end;
    out.append(utf8.substr(at, run_end - at));
    at = run_end;
    // The text ended in the plain run, so nothing remains to decode.
    if (at == utf8.size()) break;

    std::size_t start = at;
    char32_t c = DecodeCharacter(utf8, at);
    switch (c) {
      case U'\0': out.append("\\0"); continue;
      case U'\t': out.append("\\t"); continue;
      case U'\n': out.append("\\n"); continue;
      case U'\r': out.append("\\r"); continue;
      case U'"': out.append("\\\""); continue;
      case U'\\': out.append("\\\\"); continue;
      default: break;
    }
    // Controls below U+0020 that the switch did not take get hex; from U+007F the tables decide,
    // and U+007F itself counts as not printable.
    bool escaped = c < 0x20 || (c >= 0x7F && (!IsPrintableCodePoint(c) || IsGraphemeExtend(c)));
    if (escaped) {
      AppendHexEscape(c, out);
    } else {
      // A kept character goes out as its original bytes, not encoded again.
      out.append(utf8.substr(start, at - start));
    }
  }
  out.push_back('"');
}

std::string DebugForm(std::string_view utf8) {
  std::string out;
  AppendDebugForm(utf8, out);
  return out;
}

}  // namespace tepsil
