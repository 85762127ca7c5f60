#include "client/http/tls_policy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <initializer_list>
#include <utility>

namespace tepsil::http {
namespace {

// True when `certificate` names at least one subject of `kind` (GEN_DNS or
// GEN_IPADD) in its subjectAltName.
bool HasAlternativeName(X509* certificate, int kind) {
  auto* names =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  if (names == nullptr) return false;
  bool found = false;
  for (int i = 0; i < sk_GENERAL_NAME_num(names) && !found; ++i)
    found = sk_GENERAL_NAME_value(names, i)->type == kind;
  GENERAL_NAMES_free(names);
  return found;
}

// The chain has been verified up to the server's own certificate: libcurl
// compares the host with that certificate's names afterwards, and with
// the subject's common name when the subjectAltName holds no entry of the
// host's kind.  Refusing such certificates here leaves it the
// subjectAltName alone.  libcurl sends the host as server name exactly
// when it is not an IP literal.
int VerifyCertificate(int verified, X509_STORE_CTX* store) {
  if (!verified || X509_STORE_CTX_get_error_depth(store) != 0) return verified;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  const bool by_name = ssl != nullptr && SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name) != nullptr;
  if (HasAlternativeName(X509_STORE_CTX_get_current_cert(store), by_name ? GEN_DNS : GEN_IPADD)) return 1;
  X509_STORE_CTX_set_error(store, by_name ? X509_V_ERR_HOSTNAME_MISMATCH : X509_V_ERR_IP_ADDRESS_MISMATCH);
  return 0;
}

}  // namespace

CURLcode ApplyTlsPolicy(CURL* easy) {
  const long versions = static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
  // The groups are set on the TLS context (RestrictTlsContext): libcurl's
  // option for them reaches the origin's connections only.
  const std::pair<CURLoption, const char*> lists[] = {
      {CURLOPT_SSL_CIPHER_LIST, kTls12Suites},
      {CURLOPT_PROXY_SSL_CIPHER_LIST, kTls12Suites},
      {CURLOPT_TLS13_CIPHERS, kTls13Suites},
      {CURLOPT_PROXY_TLS13_CIPHERS, kTls13Suites},
  };
  for (const auto& [option, text] : lists)
    if (CURLcode code = curl_easy_setopt(easy, option, text); code != CURLE_OK) return code;
  for (CURLoption option : {CURLOPT_SSLVERSION, CURLOPT_PROXY_SSLVERSION})
    if (CURLcode code = curl_easy_setopt(easy, option, versions); code != CURLE_OK) return code;
  return CURLE_OK;
}

bool RestrictTlsContext(SSL_CTX* context) {
  // OpenSSL's own lists also hold X448 and the finite-field groups, and
  // SHA-1, SHA-224, DSA and Ed448 schemes.
  if (SSL_CTX_set1_groups_list(context, kGroups) != 1) return false;
  if (SSL_CTX_set1_sigalgs_list(context, kSignatureSchemes) != 1) return false;
  SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &VerifyCertificate);
  return true;
}

}  // namespace tepsil::http
