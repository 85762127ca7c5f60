#include "client/json/shortest_double.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "client/runtime/internal_failure.h"

namespace tepsil {
namespace {

// Room for "-d.ddddddddddddddddde-308": at most 17 significant digits.
constexpr std::size_t kScientificRoom = 32;

// The shortest digits that read back as a positive finite double, and its
// decimal exponent: the value is d.ddd x 10^exponent.
struct ShortestDigits {
  char digits[kScientificRoom];
  std::size_t digit_count = 0;
  bool exponent_negative = false;
  int exponent_magnitude = 0;

  std::string_view all() const { return {digits, digit_count}; }
  int exponent() const { return exponent_negative ? -exponent_magnitude : exponent_magnitude; }
};

ShortestDigits DigitsOf(double positive) {
  // Scientific notation without a precision gives the shortest digits that
  // read back as the same double, the nearest of equally short ones; only
  // their layout is ours.
  char scientific[kScientificRoom];
  std::to_chars_result written =
      std::to_chars(scientific, scientific + sizeof scientific, positive, std::chars_format::scientific);
  if (written.ec != std::errc()) RaiseInternalFailure("shortest form of a double does not fit");
  std::string_view text(scientific, static_cast<std::size_t>(written.ptr - scientific));

  // text is "d[.ddd]e(+|-)dd[d]".
  ShortestDigits shortest;
  std::size_t e_at = text.find('e');
  for (char c : text.substr(0, e_at)) {
    if (c != '.') shortest.digits[shortest.digit_count++] = c;
  }
  std::string_view exponent_text = text.substr(e_at + 1);
  shortest.exponent_negative = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);
  (void)std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(),
                        shortest.exponent_magnitude);
  return shortest;
}

// "d.ddde+x" or "de-x": one digit before the point, and the exponent
// without the leading zero that scientific notation pads to two digits.
void AppendScientific(const ShortestDigits& shortest, std::string& out) {
  const std::string_view all_digits = shortest.all();
  out.push_back(all_digits.front());
  if (all_digits.size() > 1) {
    out.push_back('.');
    out.append(all_digits.substr(1));
  }
  out.push_back('e');
  out.push_back(shortest.exponent_negative ? '-' : '+');
  char magnitude[8];
  std::to_chars_result end = std::to_chars(magnitude, magnitude + sizeof magnitude, shortest.exponent_magnitude);
  out.append(magnitude, end.ptr);
}

// The digits with the point in place: "0.000ddd", "dd.ddd" or "ddd00.0".
void AppendPositional(const ShortestDigits& shortest, std::string& out) {
  const std::string_view all_digits = shortest.all();
  const int exponent = shortest.exponent();
  const int n = static_cast<int>(all_digits.size());
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(all_digits);
  } else if (exponent <= n - 2) {
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    out.append(all_digits.substr(0, whole));
    out.push_back('.');
    out.append(all_digits.substr(whole));
  } else {
    out.append(all_digits);
    out.append(static_cast<std::size_t>(exponent - n + 1), '0');
    out.append(".0");
  }
}

}  // namespace

void AppendShortestDouble(double value, std::string& out) {
  if (!std::isfinite(value)) RaiseInternalFailure("shortest form of a non-finite double");
  if (value == 0) {
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  const ShortestDigits shortest = DigitsOf(value);
  const int exponent = shortest.exponent();
  if (exponent < -5 || exponent > 15) {
    AppendScientific(shortest, out);
  } else {
    AppendPositional(shortest, out);
  }
}

std::string ShortestDouble(double value) {
  std::string out;
  AppendShortestDouble(value, out);
  return out;
}

}  // namespace tepsil
