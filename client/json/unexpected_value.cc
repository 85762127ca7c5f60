#include "client/json/unexpected_value.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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

// The digits before and after the point as significand x 10^exponent.
struct Decimal {
  std::uint64_t significand = 0;
  std::int32_t exponent = 0;
  // Integer digits past 64 bits: the significand stays, the exponent
  // counts them.
  bool long_integer = false;
};

Decimal DecimalOfDigits(const NumberText& number) {
  Decimal decimal;
  for (char byte : number.integer) {
    const unsigned digit = static_cast<unsigned>(byte - '0');
    if (decimal.long_integer || !TakesDigit(decimal.significand, digit)) {
      decimal.long_integer = true;
      decimal.exponent = AddToExponent(decimal.exponent, 1);
    } else {
      decimal.significand = decimal.significand * 10 + digit;
    }
  }
  // Fraction digits beyond what 64 bits hold are too small to matter and
  // dropped.
  for (char byte : number.fraction) {
    const unsigned digit = static_cast<unsigned>(byte - '0');
    if (!TakesDigit(decimal.significand, digit)) break;
    decimal.significand = decimal.significand * 10 + digit;
    decimal.exponent = AddToExponent(decimal.exponent, -1);
  }
  return decimal;
}

// Reads the exponent's digits, as written, into `*written`; returns the
// index of the digit that takes it past 32 bits, or npos when none does.
std::size_t ReadWrittenExponent(std::string_view digits, std::int32_t* written) {
  *written = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::int32_t digit = digits[i] - '0';
    if (*written > (kExponentMax - digit) / 10) return i;
    *written = *written * 10 + digit;
  }
  return std::string_view::npos;
}

// Describes a number without fraction or exponent whose digits all fit in
// 64 bits: an integer where a signed or unsigned 64-bit one holds it.
std::string WholeNumberDescription(bool negative, std::uint64_t significand) {
  if (!negative) return IntegerDescription(false, significand);
  if (significand == 0) return FloatingPointDescription(-0.0);
  if (significand <= kNegativeIntegerMax) return IntegerDescription(true, significand);
  return FloatingPointDescription(-static_cast<double>(significand));
}

// Reads a JSON number exactly as written and describes its value: an
// unsigned or signed 64-bit integer, or a double.  Entered on the first
// digit, or just past a consumed "-" when `negative`.  The number ends at
// the first byte that cannot continue it, which is left unconsumed.
JsonReadResult<std::string> ReadNumberDescription(JsonScanner& scanner, bool negative) {
  NumberText number;
  JsonReadResult<void> read = scanner.ReadNumber(JsonReadErrorKind::kEofInValue, number);
  if (!read.ok()) return std::move(read).error();

  Decimal decimal = DecimalOfDigits(number);
  std::int32_t written;
  const std::size_t overflow_at = ReadWrittenExponent(number.exponent, &written);
  if (overflow_at != std::string_view::npos) {
    // Past 32 bits: far too large, or so small that the value is zero.
    if (decimal.significand != 0 && !number.exponent_negative) {
      // Reported just past the digit that overflows.
      const std::size_t index =
          static_cast<std::size_t>(number.exponent.data() - scanner.body().data()) + overflow_at + 1;
      return JsonReadError(JsonReadErrorKind::kNumberOutOfRange, PositionInBody(scanner.body(), index));
    }
    return FloatingPointDescription(negative ? -0.0 : 0.0);
  }
  decimal.exponent = AddToExponent(decimal.exponent, number.exponent_negative ? -std::int64_t{written} : written);

  if (!decimal.long_integer && number.fraction.empty() && number.exponent.empty()) {
    return WholeNumberDescription(negative, decimal.significand);
  }
  std::optional<double> value = DecimalToDouble(decimal.significand, decimal.exponent, negative);
  if (!value) return scanner.ErrorAtCurrent(JsonReadErrorKind::kNumberOutOfRange);
  return FloatingPointDescription(*value);
}

// Reads the value at the read position and describes it, or fails as
// reading it fails.
JsonReadResult<std::string> ReadValueDescription(JsonScanner& scanner) {
  const char first = scanner.Peek();
  switch (first) {
    case '"': {
      scanner.Consume();
      JsonReadResult<std::string_view> content = scanner.ReadString();
      if (!content.ok()) return std::move(content).error();
      std::string description = "string ";
      AppendDebugForm(content.value(), description);
      return description;
    }
    case '-':
      scanner.Consume();
      return ReadNumberDescription(scanner, true);
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return ReadNumberDescription(scanner, false);
    case 't':
    case 'f': {
      std::string_view literal = first == 't' ? "true" : "false";
      JsonReadResult<void> read = scanner.ReadLiteral(literal);
      if (!read.ok()) return std::move(read).error();
      std::string description = "boolean `";
      description.append(literal).push_back('`');
      return description;
    }
    case 'n': {
      JsonReadResult<void> read = scanner.ReadLiteral("null");
      if (!read.ok()) return std::move(read).error();
      return std::string("null");
    }
    // Arrays and objects are named, not entered.
    case '[': return std::string("sequence");
    case '{': return std::string("map");
    default: return scanner.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
}

}  // namespace

JsonReadError InvalidTypeFailure(JsonScanner& scanner, std::string_view expected) {
  JsonReadResult<std::string> description = ReadValueDescription(scanner);
  if (!description.ok()) return std::move(description).error();
  JsonReadError error = InvalidTypeError(description.value(), expected);
  scanner.GiveCurrentPosition(error);
  return error;
}

}  // namespace tepsil
