// The shortest decimal form of a double, as an error message shows it.
#ifndef TEPSIL_CLIENT_JSON_SHORTEST_DOUBLE_H_
#define TEPSIL_CLIENT_JSON_SHORTEST_DOUBLE_H_

#include <string>

namespace tepsil {

// Appends to `out` the shortest digits that read back as `value` (finite),
// laid out by their decimal exponent E (value = d1.d2...dn x 10^E):
//   0 and -0            "0.0", "-0.0"
//   E from -5 to 15     plain: "0.00001", "1.5", "100.0", "1000000000000000.0"
//   any other E         "1e+16", "1e-6", "1.8446744073709552e+19"
// A non-finite value is an internal failure: no reading makes one.
void AppendShortestDouble(double value, std::string& out);

// The same, as a new string.
std::string ShortestDouble(double value);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_SHORTEST_DOUBLE_H_
