// Certificates made at run time for the tests, so that none of them
// depends on the roots this machine happens to trust.
#ifndef TEPSIL_CLIENT_TESTING_TEST_CERTIFICATES_H_
#define TEPSIL_CLIENT_TESTING_TEST_CERTIFICATES_H_

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/http/trusted_roots.h"

namespace tepsil::http {

// A key made once for all tests that do not need keys of their own.
EVP_PKEY* SharedKey();

// A certificate for `key` with the common name `name`, issued by `issuer`
// (its subject and `issuer_key`), or self-signed when `issuer` is null.
// A CA certificate when `ca`.  Valid from `days_from_now` on for a year.
std::unique_ptr<X509, X509Free> MakeCertificate(const std::string& name, EVP_PKEY* key = SharedKey(),
                                                X509* issuer = nullptr, EVP_PKEY* issuer_key = nullptr,
                                                bool ca = true, long days_from_now = 0);

// `certificate` in PEM form.
std::string Pem(X509* certificate);

// `certificate` in DER form.
std::string Der(X509* certificate);

// `bytes` in standard base64, on one line.
std::string Base64(const std::string& bytes);

// A PEM certificate block around the base64 `body_base64`, wrapped at
// `width` characters: for blocks no certificate would make.
std::string PemBlock(const std::string& body_base64, std::size_t width = 64);

// Frees an X509_NAME, for std::unique_ptr.
struct X509NameFree {
  void operator()(X509_NAME* name) const noexcept;
};
using OwnedName = std::unique_ptr<X509_NAME, X509NameFree>;

// One attribute of a name: its short name ("CN"), OpenSSL's string type
// (V_ASN1_...), the value's bytes, and whether it joins the previous
// attribute's set rather than starting one.
struct NameAttribute {
  const char* field;
  int type;
  std::string value;
  bool same_set = false;
};

// The name of `attributes`, in order.
OwnedName MakeName(const std::vector<NameAttribute>& attributes);

// A name in the usual shape: country, organisation and a common name with
// characters beyond ASCII.
OwnedName PlainName();

// The DER form of `name`.
std::string NameDer(const X509_NAME* name);

// `text` in UTF-16BE, as a BMPString holds it.
std::string Bmp(const std::u16string& text);

// The path of a file holding one self-signed root, written on first use
// and removed when the test program exits.  Tests that create a client
// name it in SSL_CERT_FILE: creating a client fails without a root, and
// the system's store may hold none.
const std::string& TestRootsFile();

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_TESTING_TEST_CERTIFICATES_H_
