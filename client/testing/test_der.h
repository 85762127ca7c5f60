// For tests: the DER bytes of a certificate.
#ifndef TEPSIL_CLIENT_TESTING_TEST_DER_H_
#define TEPSIL_CLIENT_TESTING_TEST_DER_H_

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <string>

namespace tepsil::http {

inline std::string Der(X509* certificate) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate, &bytes);
  std::string der(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
  OPENSSL_free(bytes);
  return der;
}

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_TESTING_TEST_DER_H_
