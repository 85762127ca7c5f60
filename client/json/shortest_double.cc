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

  // Scientific notation without a precision gives the shortest digits that
  // read back as the same double, the nearest of equally short ones; only
  // their layout is ours.
  char scientific[kScientificRoom];
  std::to_chars_result written =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  if (written.ec != std::errc()) RaiseInternalFailure("shortest form of a double does not fit");
  std::string_view text(scientific, static_cast<std::size_t>(written.ptr - scientific));

  // text is "d[.ddd]e(+|-)dd[d]".
  std::size_t e_at = text.find('e');
  char digits[kScientificRoom];
  std::size_t digit_count = 0;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') digits[digit_count++] = c;
  }
  std::string_view exponent_text = text.substr(e_at + 1);
  bool exponent_negative = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);
  int exponent_magnitude = 0;
  (void)std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent_magnitude);
  int exponent = exponent_negative ? -exponent_magnitude : exponent_magnitude;
  std::string_view all_digits(digits, digit_count);
  int n = static_cast<int>(digit_count);

  if (exponent < -5 || exponent > 15) {
    out.push_back(all_digits.front());
    if (n > 1) {
      out.push_back('.');
      out.append(all_digits.substr(1));
    }
    out.push_back('e');
    out.push_back(exponent_negative ? '-' : '+');
    // The digits of the magnitude again, without the leading zero that
    // scientific notation pads to two digits.
    char magnitude[8];
    std::to_chars_result end = std::to_chars(magnitude, magnitude + sizeof magnitude, exponent_magnitude);
    out.append(magnitude, end.ptr);
    return;
  }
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

std::string ShortestDouble(double value) {
  std::string out;
  AppendShortestDouble(value, out);
  return out;
}

}  // namespace tepsil
