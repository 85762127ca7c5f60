// The TLS the client speaks, to the origin and to an https:// proxy alike:
// TLS 1.3 with its AEAD suites, TLS 1.2 with ECDHE and AES-GCM or
// ChaCha20-Poly1305 only; key agreement on X25519, P-256 and P-384;
// signatures by RSA (PKCS#1 and PSS), ECDSA on P-256, P-384 and P-521 and
// Ed25519, with SHA-2 digests, in the handshake and in the certificate
// chain alike; server names matched against the certificate's
// subjectAltName only.  (No key log: see InitCurlOnce.)
#ifndef TEPSIL_CLIENT_HTTP_TLS_POLICY_H_
#define TEPSIL_CLIENT_HTTP_TLS_POLICY_H_

#include <curl/curl.h>
#include <openssl/types.h>

namespace tepsil::http {

// OpenSSL's names for what is offered, in order of preference; the suites
// keep the relative order of OpenSSL's defaults.
inline constexpr char kTls13Suites[] = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";
inline constexpr char kTls12Suites[] =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";
inline constexpr char kGroups[] = "X25519:P-256:P-384";
inline constexpr char kSignatureSchemes[] =
    "ecdsa_secp256r1_sha256:ecdsa_secp384r1_sha384:ecdsa_secp521r1_sha512:ed25519:"
    "rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:rsa_pss_rsae_sha512:"
    "rsa_pkcs1_sha256:rsa_pkcs1_sha384:rsa_pkcs1_sha512";

// Sets the protocol versions and suites on `easy`, for the origin and for
// an https:// proxy.  libcurl refuses an option only when it is out of
// memory or does not know it; the result is then that code.
CURLcode ApplyTlsPolicy(CURL* easy);

// Completes a TLS context that libcurl has set up for a new connection, the
// origin's or a proxy's (from its CURLOPT_SSL_CTX_FUNCTION): the
// key-agreement groups, the signature schemes, and a check of the
// verified chain.  That check refuses, with "Cannot find certificate
// signature algorithm", a chain in which a certificate's key is not RSA,
// EC on P-256, P-384 or P-521, or Ed25519, or in which a certificate below
// the trust anchor is signed other than with the schemes offered (RSA
// PKCS#1 v1.5 or PSS, or ECDSA, with SHA-256, SHA-384 or SHA-512; Ed25519);
// the anchor's own signature is not checked.  It then refuses a server
// certificate without a subjectAltName entry of the kind the connection's
// host is (a DNS name, or an IP address for an IP literal), so that
// libcurl's own host-name check never falls back to the subject's common
// name: "hostname mismatch" ("IP address mismatch").  False when OpenSSL
// refuses the settings.
bool RestrictTlsContext(SSL_CTX* context);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_TLS_POLICY_H_
