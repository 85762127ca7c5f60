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

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct NameDeleter {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;
using Name = std::unique_ptr<X509_NAME, NameDeleter>;

std::string NameDer(const X509_NAME* name) {
  const unsigned char* bytes = nullptr;
  std::size_t length = 0;
  X509_NAME_get0_der(const_cast<X509_NAME*>(name), &bytes, &length);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// What OpenSSL makes of `der`: the certificate, when it decodes whole.
Certificate Decode(const std::string& der) {
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (certificate && cursor != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) certificate.reset();
  ERR_clear_error();
  return certificate;
}

// One attribute of a name: its short name, OpenSSL's string type, the
// value's bytes, and whether it joins the previous attribute's set.
struct Attribute {
  const char* field;
  int type;
  std::string value;
  bool same_set = false;
};

Name MakeName(const std::vector<Attribute>& attributes) {
  Name name(X509_NAME_new());
  for (const Attribute& a : attributes)
    X509_NAME_add_entry_by_txt(name.get(), a.field, a.type, reinterpret_cast<const unsigned char*>(a.value.data()),
                               static_cast<int>(a.value.size()), -1, a.same_set ? -1 : 0);
  return name;
}

// `text` (ASCII or Latin-1 letters given as UTF-8 below 0x800) in UTF-16BE.
std::string Bmp(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::string Universal(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += std::string(2, '\0') + Bmp(std::u16string(1, c));
  return out;
}

// A certificate in the usual shape: version 3, an EC key, `subject` (and
// as issuer), with basic constraints; version 1 without extensions when
// `v1`.
Certificate MakeCertificate(const X509_NAME* subject, bool v1 = false) {
  static EVP_PKEY* const key = EVP_EC_gen("P-256");
  Certificate certificate(X509_new());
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
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair{NID_subject_key_identifier, "hash"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(certificate.get(), extension, -1);
      X509_EXTENSION_free(extension);
    }
  }
  X509_sign(certificate.get(), key, EVP_sha256());
  return certificate;
}

Name PlainName() {
  return MakeName({{"C", V_ASN1_PRINTABLESTRING, "NL"},
                   {"O", V_ASN1_UTF8STRING, "Stichting Voorbeeld"},
                   {"CN", V_ASN1_UTF8STRING, "Voorbeeld Root CA \xC3\xA9\xE2\x82\xAC"}});
}

TEST(SubjectNameDer, FindsTheSubjectOfEachShape) {
  const Name name = PlainName();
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

// Names that OpenSSL compares equal must meet under one key, whether the
// key comes from the DER or from the decoded name.
TEST(NameMatchKey, NamesOpenSslFindsEqualShareAKey) {
  const std::vector<std::vector<Name>> groups = [] {
    std::vector<std::vector<Name>> g;
    std::vector<Name> simple;
    simple.push_back(MakeName({{"CN", V_ASN1_UTF8STRING, "Example Root CA"}}));
    simple.push_back(MakeName({{"CN", V_ASN1_PRINTABLESTRING, "  EXAMPLE   root\tca "}}));
    simple.push_back(MakeName({{"CN", V_ASN1_BMPSTRING, Bmp(u"example ROOT CA")}}));
    simple.push_back(MakeName({{"CN", V_ASN1_UNIVERSALSTRING, Universal(u"Example Root Ca")}}));
    simple.push_back(MakeName({{"CN", V_ASN1_IA5STRING, "example root ca"}}));
    simple.push_back(MakeName({{"CN", V_ASN1_T61STRING, "Example\nRoot CA"}}));
    g.push_back(std::move(simple));
    std::vector<Name> accents;
    accents.push_back(MakeName({{"O", V_ASN1_UTF8STRING, "Caf\xC3\xA9 \xE2\x82\xAC"}}));
    accents.push_back(MakeName({{"O", V_ASN1_BMPSTRING, Bmp(u"CAF\u00E9 \u20AC")}}));
    g.push_back(std::move(accents));
    std::vector<Name> sets;
    sets.push_back(MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"OU", V_ASN1_UTF8STRING, "Unit", true},
                             {"CN", V_ASN1_UTF8STRING, "Name"}}));
    sets.push_back(MakeName({{"OU", V_ASN1_PRINTABLESTRING, "unit"}, {"O", V_ASN1_UTF8STRING, "ORG", true},
                             {"CN", V_ASN1_UTF8STRING, "name"}}));
    g.push_back(std::move(sets));
    std::vector<Name> numeric;
    numeric.push_back(MakeName({{"serialNumber", V_ASN1_NUMERICSTRING, "1234"}, {"CN", V_ASN1_UTF8STRING, "N"}}));
    numeric.push_back(MakeName({{"serialNumber", V_ASN1_NUMERICSTRING, "1234"}, {"CN", V_ASN1_IA5STRING, "n"}}));
    g.push_back(std::move(numeric));
    std::vector<Name> empty;
    empty.push_back(MakeName({}));
    g.push_back(std::move(empty));
    return g;
  }();

  std::vector<std::uint64_t> group_keys;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::uint64_t key = NameMatchKey(groups[i][0].get());
    group_keys.push_back(key);
    for (std::size_t j = 0; j < groups[i].size(); ++j) {
      const X509_NAME* name = groups[i][j].get();
      ASSERT_EQ(X509_NAME_cmp(name, groups[i][0].get()), 0) << i << "/" << j;
      EXPECT_EQ(NameMatchKey(name), key) << i << "/" << j;
      EXPECT_EQ(NameMatchKey(NameDer(name)), key) << i << "/" << j;
    }
  }
  // Different names: here every group has a key of its own.
  for (std::size_t i = 0; i < group_keys.size(); ++i)
    for (std::size_t j = i + 1; j < group_keys.size(); ++j) EXPECT_NE(group_keys[i], group_keys[j]) << i << "/" << j;
  const Name one_set = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"CN", V_ASN1_UTF8STRING, "Name", true}});
  const Name two_sets = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"CN", V_ASN1_UTF8STRING, "Name"}});
  const Name other_field = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"OU", V_ASN1_UTF8STRING, "Name"}});
  EXPECT_NE(NameMatchKey(one_set.get()), NameMatchKey(two_sets.get()));
  EXPECT_NE(NameMatchKey(two_sets.get()), NameMatchKey(other_field.get()));
}

TEST(NameMatchKey, DerItCannotReadGivesNoKey) {
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"constructed string", std::string("\x30\x0e\x31\x0c\x30\x0a\x06\x03\x55\x04\x03\x2c\x03\x0c\x01" "a", 16)},
      {"cut short", std::string("\x30\x0e\x31\x0c\x30\x0a\x06\x03\x55\x04\x03\x0c\x03" "ab", 15)},
      {"no object identifier", std::string("\x30\x09\x31\x07\x30\x05\x04\x03\x0c\x01" "a", 11)},
      {"two values", std::string("\x30\x0d\x31\x0b\x30\x09\x06\x01\x55\x0c\x01" "a\x0c\x01" "b", 15)},
      {"a byte after it", std::string("\x30\x00\x00", 3)},
  };
  for (const auto& c : cases) EXPECT_FALSE(NameMatchKey(c.der)) << c.name;
}

// Each byte of a name changed in a few ways: whenever OpenSSL decodes the
// result and the DER walk reads it, both give the same key; so does the
// name with an empty set added, which leaves no trace once decoded.
TEST(NameMatchKey, DerAndDecodedNameAgreeOnChangedNames) {
  const std::string der = NameDer(PlainName().get());
  std::string with_empty_set = der;
  with_empty_set.insert(2, std::string("\x31\x00", 2));
  with_empty_set[1] = static_cast<char>(with_empty_set[1] + 2);
  std::vector<std::string> variants{with_empty_set};
  for (std::size_t i = 0; i < der.size(); ++i)
    for (unsigned char change : {0x01, 0x20, 0x80, 0xFF}) {
      std::string changed = der;
      changed[i] = static_cast<char>(changed[i] ^ change);
      variants.push_back(changed);
    }
  int compared = 0;
  for (const std::string& variant : variants) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(variant.data());
    Name decoded(d2i_X509_NAME(nullptr, &cursor, static_cast<long>(variant.size())));
    ERR_clear_error();
    const std::optional<std::uint64_t> key = NameMatchKey(variant);
    if (!decoded || !key || cursor != reinterpret_cast<const unsigned char*>(variant.data()) + variant.size())
      continue;
    EXPECT_EQ(*key, NameMatchKey(decoded.get())) << testing::PrintToString(variant);
    ++compared;
  }
  EXPECT_GT(compared, 50);  // the changes reach the values, not only the structure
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
  for (std::size_t i = 0; i < der.size(); ++i)
    for (unsigned char change : {0x01, 0x80}) {
      std::string changed = der;
      changed[i] = static_cast<char>(changed[i] ^ change);
      variants.push_back(changed);
    }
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
  EXPECT_GT(certain, 50);  // changed serial numbers, names, keys and signatures
}

TEST(CertainlyDecodes, RefusesWhatIsNotPlain) {
  const std::string der = Der(MakeCertificate(PlainName().get()).get());
  std::string long_length = der;  // the outer length in one octet more than needed
  long_length.insert(2, 1, '\0');
  long_length[1] = '\x83';
  const Name control = MakeName({{"CN", V_ASN1_UTF8STRING, "tab\there"}});
  const Name bmp = MakeName({{"CN", V_ASN1_BMPSTRING, Bmp(u"Name")}});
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
