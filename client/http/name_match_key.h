// A key under which the names that OpenSSL treats as the same name meet,
// so that the trusted roots can be indexed by subject without decoding
// them.
#ifndef TEPSIL_CLIENT_HTTP_NAME_MATCH_KEY_H_
#define TEPSIL_CLIENT_HTTP_NAME_MATCH_KEY_H_

#include <openssl/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tepsil::http {

// A key for matching names: two names that X509_NAME_cmp() finds equal
// have the same key, whatever string types, letter case and white space
// they are written with; different names usually differ in key.
//
// From the DER of a name: nullopt when it is not in the plain form this
// reads (definite lengths; values as primitive strings, or as elements
// whose content OpenSSL keeps unchanged); the name may still be valid.
std::optional<std::uint64_t> NameMatchKey(std::string_view name_der);
// From a decoded name.
std::uint64_t NameMatchKey(const X509_NAME* name);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_NAME_MATCH_KEY_H_
