/*
 * Checks the two DER walkers against OpenSSL itself. Certificates are built with OpenSSL, then
 * encoded and changed byte by byte or cut short, and each result is put to SubjectNameDer(),
 * CertainlyDecodes() and d2i_X509(). The subject found by the walk must equal OpenSSL's own
 * encoding of the subject name, and a certain "yes" must always mean OpenSSL decodes the
 * certificate.
 */
#include "client/http/certificate_der.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "client/testing/test_certificates.h"

namespace tepsil::http {
namespace {

using Certificate = std::unique_ptr<X509, X509Free>;

// What OpenSSL makes of `der`: the certificate, when it decodes whole.
Certificate Decode(const std::string& der) {
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  // d2i_X509() may stop before the end of its input, so a certificate followed by extra bytes
  // counts as undecoded here, as it does for CertainlyDecodes().
  if (certificate && cursor != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) certificate.reset();
  // A failed decode leaves entries on OpenSSL's thread error queue; clearing them keeps them from
  // surfacing in later calls or tests.
  ERR_clear_error();
  return certificate;
}

// A certificate in the usual shape: version 3, an EC key, `subject` (and
// as issuer), with basic constraints; version 1 without extensions when
// `v1`.
Certificate MakeCertificate(const X509_NAME* subject, bool v1 = false) {
  // One key, generated on first use, signs every certificate the tests make.
  static EVP_PKEY* const key = EVP_EC_gen("P-256");
  Certificate certificate(X509_new());
  // Versions count from zero, so 2 is version 3; a version 1 certificate simply leaves the field
  // unset.
  if (!v1) X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 0x1234567);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
  X509_set_subject_name(certificate.get(), subject);
  X509_set_issuer_name(certificate.get(), subject);
  X509_set_pubkey(certificate.get(), key);
  if (!v1) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer, and its key is already set, so the "hash" subject key
    // identifier can be computed from that key.
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair{NID_subject_key_identifier, "hash"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(certificate.get(), extension, -1);
      X509_EXTENSION_free(extension);
    }
  }
  // Signing comes last, because the signature covers every field set above.
  X509_sign(certificate.get(), key, EVP_sha256());
  return certificate;
}

TEST(SubjectNameDer, FindsTheSubjectOfEachShape) {
  const OwnedName name = PlainName();
  for (bool v1 : {false, true}) {
    const Certificate certificate = MakeCertificate(name.get(), v1);
    const std::string der = Der(certificate.get());
    const std::optional<std::string_view> subject = SubjectNameDer(der);
    ASSERT_TRUE(subject) << v1;
    EXPECT_EQ(*subject, NameDer(X509_get_subject_name(certificate.get()))) << v1;
  }
}

TEST(SubjectNameDer, RefusesWhatItCannotWalk) {
  const std::string der = Der(MakeCertificate(PlainName().get()).get());
  std::string indefinite = der;
  indefinite[1] = '\x80';  // indefinite length, with the end-of-contents octets
  indefinite += std::string(2, '\0');
  std::string high_tag = der;
  high_tag[0] = '\x3F';
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"empty", ""},
      {"cut short", der.substr(0, der.size() - 1)},
      {"cut in the subject", der.substr(0, 120)},
      {"a byte after it", der + '\0'},
      {"indefinite length", indefinite},
      {"high tag number", high_tag},
      {"not a sequence", "\x04\x02" "ab"},
  };
  for (const auto& c : cases) EXPECT_FALSE(SubjectNameDer(c.der)) << c.name;
}

// Each byte of a certificate's outer structure and names changed: whenever
// OpenSSL decodes the result, the walk finds its subject or nothing, and
// whenever the plain-form check says yes, OpenSSL decodes it.
TEST(CertainlyDecodes, AgreesWithOpenSslOnChangedCertificates) {
  const Certificate certificate = MakeCertificate(PlainName().get());
  const std::string der = Der(certificate.get());
  ASSERT_TRUE(CertainlyDecodes(der));
  ASSERT_TRUE(CertainlyDecodes(Der(MakeCertificate(PlainName().get(), true).get())));

  std::vector<std::string> variants;
  // Flipping bit 0 and bit 7 of each byte gives two variants per byte, changing tags, lengths and
  // contents alike.
  for (std::size_t i = 0; i < der.size(); ++i)
    for (unsigned char change : {0x01, 0x80}) {
      std::string changed = der;
      changed[i] = static_cast<char>(changed[i] ^ change);
      variants.push_back(changed);
    }
  // The cut to 4 bytes leaves the outer tag and part of its length, and nothing more.
  for (std::size_t length : {der.size() - 1, der.size() / 2, std::size_t{4}}) variants.push_back(der.substr(0, length));
  int certain = 0;
  for (const std::string& variant : variants) {
    const bool certainly = CertainlyDecodes(variant);
    const std::optional<std::string_view> subject = SubjectNameDer(variant);
    if (!certainly && !subject) continue;  // nothing to hold against OpenSSL
    const Certificate decoded = Decode(variant);
    if (certainly) {
      ++certain;
      EXPECT_TRUE(decoded) << testing::PrintToString(variant);
    }
    if (decoded && subject) {
      EXPECT_EQ(*subject, NameDer(X509_get_subject_name(decoded.get())));
    }
  }
  // Without this floor the test would also pass if CertainlyDecodes() said false to everything.
  EXPECT_GT(certain, 50);  // changed serial numbers, names, keys and signatures
}

TEST(CertainlyDecodes, RefusesWhatIsNotPlain) {
  const std::string der = Der(MakeCertificate(PlainName().get()).get());
  std::string long_length = der;  // the outer length in one octet more than needed
  // The inserted zero becomes a leading length octet, so the length keeps its value but is no
  // longer in its shortest form.
  long_length.insert(2, 1, '\0');
  long_length[1] = '\x83';
  const OwnedName control = MakeName({{"CN", V_ASN1_UTF8STRING, "tab\there"}});
  const OwnedName bmp = MakeName({{"CN", V_ASN1_BMPSTRING, Bmp(u"Name")}});
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"a byte after it", der + '\0'},
      {"cut short", der.substr(0, der.size() - 1)},
      {"length not in its shortest form", long_length},
      {"control character in a name", Der(MakeCertificate(control.get()).get())},
      {"BMPString in a name", Der(MakeCertificate(bmp.get()).get())},
  };
  for (const auto& c : cases) EXPECT_FALSE(CertainlyDecodes(c.der)) << c.name;
}

}  // namespace
}  // namespace tepsil::http
