#include "client/http/tls_policy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstring>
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

// True when `key` is one the client verifies signatures with: RSA (as
// rsaEncryption; an RSASSA-PSS-only key would need schemes it does not
// offer), EC on P-256, P-384 or P-521 (named), or Ed25519.
bool IsListedKey(const EVP_PKEY* key) {
  if (key == nullptr) return false;
  switch (EVP_PKEY_get_id(key)) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_ED25519:
      return true;
    case EVP_PKEY_EC: {
      char curve[32];
      if (EVP_PKEY_get_group_name(key, curve, sizeof curve, nullptr) != 1) return false;
      for (const char* listed : {SN_X9_62_prime256v1, SN_secp384r1, SN_secp521r1})
        if (std::strcmp(curve, listed) == 0) return true;
      return false;
    }
    default:
      return false;
  }
}

// True when the signature on `certificate` is RSA PKCS#1 v1.5, RSA-PSS or
// ECDSA with SHA-256, SHA-384 or SHA-512, or Ed25519, made by an
// `issuer_key` of that kind.  OpenSSL marks a PSS signature fit for TLS
// only with MGF1 over the same digest and a salt as long as the digest, as
// the offered rsa_pss_rsae schemes require.
bool IsListedSignature(X509* certificate, const EVP_PKEY* issuer_key) {
  int digest = NID_undef;
  int algorithm = NID_undef;
  std::uint32_t flags = 0;
  if (issuer_key == nullptr ||
      X509_get_signature_info(certificate, &digest, &algorithm, nullptr, &flags) != 1 ||
      (flags & X509_SIG_INFO_TLS) == 0)
    return false;
  const bool sha2 = digest == NID_sha256 || digest == NID_sha384 || digest == NID_sha512;
  switch (algorithm) {
    case NID_rsaEncryption:
    case NID_rsassaPss:
      return sha2 && EVP_PKEY_get_id(issuer_key) == EVP_PKEY_RSA;
    case NID_X9_62_id_ecPublicKey:
      return sha2 && EVP_PKEY_get_id(issuer_key) == EVP_PKEY_EC;
    case NID_ED25519:
      return EVP_PKEY_get_id(issuer_key) == EVP_PKEY_ED25519;
    default:
      return false;
  }
}

// The depth of the first certificate of the verified `chain` (the server's
// first, the trust anchor last) whose key, or whose signature by the next
// one, is outside the client's list; -1 when there is none.  The trust
// anchor is trusted as it stands: its own signature, if any, is not
// checked (many roots are self-signed with SHA-1), but its key is, since
// it signed the certificate below it.
int FirstUnlisted(STACK_OF(X509)* chain) {
  const int count = sk_X509_num(chain);
  for (int depth = 0; depth < count; ++depth) {
    X509* certificate = sk_X509_value(chain, depth);
    if (!IsListedKey(X509_get0_pubkey(certificate))) return depth;
    if (depth + 1 < count && !IsListedSignature(certificate, X509_get0_pubkey(sk_X509_value(chain, depth + 1))))
      return depth;
  }
  return -1;
}

// The chain has been verified up to the server's own certificate.  OpenSSL
// accepts any algorithm it knows that the security level allows; a chain
// with a key or signature outside the client's list is refused with
// OpenSSL's error for a signature algorithm it has no code for, which is
// what such a chain is to this client.  Then the names: libcurl compares
// the host with the certificate's names afterwards, and with the
// subject's common name when the subjectAltName holds no entry of the
// host's kind.  Refusing such certificates here leaves it the
// subjectAltName alone.  libcurl sends the host as server name exactly
// when it is not an IP literal.
int VerifyCertificate(int verified, X509_STORE_CTX* store) {
  if (!verified || X509_STORE_CTX_get_error_depth(store) != 0) return verified;
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
  if (const int depth = FirstUnlisted(chain); depth >= 0) {
    X509_STORE_CTX_set_error_depth(store, depth);
    X509_STORE_CTX_set_current_cert(store, sk_X509_value(chain, depth));
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM);
    return 0;
  }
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
