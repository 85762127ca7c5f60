#include "client/http/tls_policy.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

namespace tepsil::http {
namespace {

struct ContextFree {
  void operator()(SSL_CTX* context) const noexcept { SSL_CTX_free(context); }
};

// OpenSSL skips the names it does not know in a cipher list as long as one
// is left, so a misspelt suite would silently go missing from the offer.
TEST(TlsPolicyTest, OpenSslKnowsEveryName) {
  std::unique_ptr<SSL_CTX, ContextFree> context(SSL_CTX_new(TLS_client_method()));
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(SSL_CTX_set_ciphersuites(context.get(), kTls13Suites), 1);
  ASSERT_EQ(SSL_CTX_set_cipher_list(context.get(), kTls12Suites), 1);
  std::vector<std::string> suites;
  STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(context.get());
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
    suites.emplace_back(SSL_CIPHER_standard_name(sk_SSL_CIPHER_value(ciphers, i)));
  EXPECT_EQ(suites, (std::vector<std::string>{
                        "TLS_AES_256_GCM_SHA384",
                        "TLS_CHACHA20_POLY1305_SHA256",
                        "TLS_AES_128_GCM_SHA256",
                        "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384",
                        "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384",
                        "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256",
                        "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256",
                        "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
                        "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
                    }));
  // Groups and signature schemes are refused whole on an unknown name.
  EXPECT_TRUE(RestrictTlsContext(context.get()));
}

}  // namespace
}  // namespace tepsil::http
