// The double that a JSON number in the response stands for.
#ifndef TEPSIL_CLIENT_JSON_DECIMAL_DOUBLE_H_
#define TEPSIL_CLIENT_JSON_DECIMAL_DOUBLE_H_

#include <array>
#include <cstdint>
#include <optional>

namespace tepsil {

// T[k]: the double nearest to 10 to the power k, for k from 0 to 308.
extern const std::array<double, 309> kPowersOfTen;

// The value of significand x 10^exponent, negated when `negative`, worked
// out in single IEEE double steps in a fixed order: the significand rounded
// to the nearest double, then for an exponent e from -308 to 308 one
// multiplication by T[e] (or division by T[-e]); an exponent below -308 is
// first brought into range by divisions by 1e308.  So the result can differ
// in its last bit from the number as written, and error messages show this
// value.  Empty ("number out of range") when the product is infinite or the
// exponent is above 308 with a non-zero significand.
std::optional<double> DecimalToDouble(std::uint64_t significand, std::int32_t exponent, bool negative);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_DECIMAL_DOUBLE_H_
