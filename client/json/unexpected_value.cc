#include "client/json/unexpected_value.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "client/json/debug_form.h"
#include "client/json/decimal_double.h"
#include "client/json/shortest_double.h"

namespace tepsil {
namespace {

constexpr std::uint64_t kSignificandMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int32_t kExponentMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kExponentMin = std::numeric_limits<std::int32_t>::min();
// The magnitude of the smallest signed 64-bit integer.
constexpr std::uint64_t kNegativeIntegerMax = std::uint64_t{1} << 63;

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
bool AtDigit(const ResponseReaderState& reader) { return !reader.AtEnd() && IsDigit(reader.Peek()); }

// Whether significand x 10 + digit stays within 64 bits.
bool TakesDigit(std::uint64_t significand, unsigned digit) {
  return significand < kSignificandMax / 10 || (significand == kSignificandMax / 10 && digit <= kSignificandMax % 10);
}

// Adds `delta` to a decimal exponent, held within the 32-bit range (only
// bodies of gigabytes of digits reach its ends).
std::int32_t AddToExponent(std::int32_t exponent, std::int64_t delta) {
  std::int64_t sum = std::int64_t{exponent} + delta;
  if (sum > kExponentMax) return kExponentMax;
  if (sum < kExponentMin) return kExponentMin;
  return static_cast<std::int32_t>(sum);
}

void AppendDecimal(std::uint64_t value, std::string& out) {
  char digits[20];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

std::string IntegerDescription(bool negative, std::uint64_t magnitude) {
  std::string description = "integer `";
  if (negative) description.push_back('-');
  AppendDecimal(magnitude, description);
  description.push_back('`');
  return description;
}

std::string FloatingPointDescription(double value) {
  std::string description = "floating point `";
  AppendShortestDouble(value, description);
  description.push_back('`');
  return description;
}

// Reads a JSON number exactly as written and describes its value: an
// unsigned or signed 64-bit integer, or a double.  Entered on the first
// digit, or just past a consumed "-" when `negative`.  The number ends at
// the first byte that cannot continue it, which is left unconsumed.
JsonReadResult<std::string> ReadNumberDescription(ResponseReaderState& reader, bool negative) {
  if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInValue);

  std::uint64_t significand = 0;
  std::int32_t exponent = 0;
  // Digits past 64 bits: the significand stays, the exponent counts them.
  bool long_integer = false;
  bool has_fraction_or_exponent = false;

  const char first = reader.Peek();
  reader.Consume();
  if (first == '0') {
    if (AtDigit(reader)) return reader.ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
  } else if (IsDigit(first)) {
    significand = static_cast<std::uint64_t>(first - '0');
    while (AtDigit(reader)) {
      unsigned digit = static_cast<unsigned>(reader.Peek() - '0');
      reader.Consume();
      if (long_integer || !TakesDigit(significand, digit)) {
        long_integer = true;
        exponent = AddToExponent(exponent, 1);
      } else {
        significand = significand * 10 + digit;
      }
    }
  } else {
    return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
  }

  if (!reader.AtEnd() && reader.Peek() == '.') {
    reader.Consume();
    has_fraction_or_exponent = true;
    if (reader.AtEnd()) return reader.ErrorAtNext(JsonReadErrorKind::kEofInValue);
    if (!IsDigit(reader.Peek())) return reader.ErrorAtNext(JsonReadErrorKind::kInvalidNumber);
    // Digits beyond what 64 bits hold are too small to matter and dropped.
    bool dropping = false;
    while (AtDigit(reader)) {
      unsigned digit = static_cast<unsigned>(reader.Peek() - '0');
      reader.Consume();
      if (dropping || !TakesDigit(significand, digit)) {
        dropping = true;
      } else {
        significand = significand * 10 + digit;
        exponent = AddToExponent(exponent, -1);
      }
    }
  }

  bool zero_by_exponent = false;
  if (!reader.AtEnd() && (reader.Peek() == 'e' || reader.Peek() == 'E')) {
    reader.Consume();
    has_fraction_or_exponent = true;
    bool exponent_negative = false;
    if (!reader.AtEnd() && (reader.Peek() == '+' || reader.Peek() == '-')) {
      exponent_negative = reader.Peek() == '-';
      reader.Consume();
    }
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInValue);
    const char lead = reader.Peek();
    reader.Consume();
    if (!IsDigit(lead)) return reader.ErrorAtCurrent(JsonReadErrorKind::kInvalidNumber);
    std::int32_t written = lead - '0';
    while (AtDigit(reader)) {
      std::int32_t digit = reader.Peek() - '0';
      reader.Consume();
      if (written > (kExponentMax - digit) / 10) {
        // Past 32 bits: far too large, or so small that the value is zero.
        if (significand != 0 && !exponent_negative) {
          return reader.ErrorAtCurrent(JsonReadErrorKind::kNumberOutOfRange);
        }
        while (AtDigit(reader)) reader.Consume();
        zero_by_exponent = true;
        break;
      }
      written = written * 10 + digit;
    }
    if (!zero_by_exponent) exponent = AddToExponent(exponent, exponent_negative ? -std::int64_t{written} : written);
  }

  if (zero_by_exponent) return FloatingPointDescription(negative ? -0.0 : 0.0);

  if (!long_integer && !has_fraction_or_exponent) {
    if (!negative) return IntegerDescription(false, significand);
    if (significand == 0) return FloatingPointDescription(-0.0);
    if (significand <= kNegativeIntegerMax) return IntegerDescription(true, significand);
    return FloatingPointDescription(-static_cast<double>(significand));
  }

  std::optional<double> value = DecimalToDouble(significand, exponent, negative);
  if (!value) return reader.ErrorAtCurrent(JsonReadErrorKind::kNumberOutOfRange);
  return FloatingPointDescription(*value);
}

// Matches the rest of `literal`, whose first letter is at the read position.
// The byte after the literal is not looked at.
JsonReadResult<void> ReadLiteral(ResponseReaderState& reader, std::string_view literal) {
  reader.Consume();
  for (char letter : literal.substr(1)) {
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInValue);
    char byte = reader.Peek();
    reader.Consume();
    if (byte != letter) return reader.ErrorAtCurrent(JsonReadErrorKind::kExpectedIdent);
  }
  return {};
}

// Reads the value at the read position and describes it, or fails as
// reading it fails.
JsonReadResult<std::string> ReadValueDescription(ResponseReaderState& reader) {
  const char first = reader.Peek();
  switch (first) {
    case '"': {
      reader.Consume();
      JsonReadResult<std::string_view> content = reader.ReadString();
      if (!content.ok()) return std::move(content).error();
      std::string description = "string ";
      AppendDebugForm(content.value(), description);
      return description;
    }
    case '-':
      reader.Consume();
      return ReadNumberDescription(reader, true);
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return ReadNumberDescription(reader, false);
    case 't':
    case 'f': {
      std::string_view literal = first == 't' ? "true" : "false";
      JsonReadResult<void> read = ReadLiteral(reader, literal);
      if (!read.ok()) return std::move(read).error();
      std::string description = "boolean `";
      description.append(literal).push_back('`');
      return description;
    }
    case 'n': {
      JsonReadResult<void> read = ReadLiteral(reader, "null");
      if (!read.ok()) return std::move(read).error();
      return std::string("null");
    }
    // Arrays and objects are named, not entered.
    case '[': return std::string("sequence");
    case '{': return std::string("map");
    default: return reader.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
}

}  // namespace

JsonReadError InvalidTypeFailure(ResponseReaderState& reader, std::string_view expected) {
  JsonReadResult<std::string> description = ReadValueDescription(reader);
  if (!description.ok()) return std::move(description).error();
  JsonReadError error = InvalidTypeError(description.value(), expected);
  reader.FixUpPosition(error);
  return error;
}

}  // namespace tepsil
