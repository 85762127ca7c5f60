/*
 * Checks that names X509_NAME_cmp() finds equal share one NameMatchKey from both the DER and the
 * decoded name, that the distinct names tried here differ in key, that unreadable DER gives no
 * key, and that both readers agree on byte-by-byte changes of one name.
 */
#include "client/http/name_match_key.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/testing/test_certificates.h"

namespace tepsil::http {
namespace {

// `text` (below U+10000) in UTF-32BE, as a UniversalString holds it.
std::string Universal(const std::u16string& text) {
  // Prefixing two zero bytes to each character's Bmp encoding widens it to four big-endian bytes,
  // which holds only for characters below U+10000.
  std::string out;
  for (char16_t c : text) out += std::string(2, '\0') + Bmp(std::u16string(1, c));
  return out;
}

// Names that OpenSSL compares equal must meet under one key, whether the
// key comes from the DER or from the decoded name.
TEST(NameMatchKey, NamesOpenSslFindsEqualShareAKey) {
  // Each group varies string type, letter case, white space or attribute order; accents differ
  // only in ASCII case, since characters beyond ASCII never reach the key, and numeric keeps a
  // NumericString, whose bytes never reach the key either.
  const std::vector<std::vector<OwnedName>> groups = [] {
    std::vector<std::vector<OwnedName>> g;
    std::vector<OwnedName> simple;
    simple.push_back(MakeName({{"CN", V_ASN1_UTF8STRING, "Example Root CA"}}));
    simple.push_back(MakeName({{"CN", V_ASN1_PRINTABLESTRING, "  EXAMPLE   root\tca "}}));
    simple.push_back(MakeName({{"CN", V_ASN1_BMPSTRING, Bmp(u"example ROOT CA")}}));
    simple.push_back(MakeName({{"CN", V_ASN1_UNIVERSALSTRING, Universal(u"Example Root Ca")}}));
    simple.push_back(MakeName({{"CN", V_ASN1_IA5STRING, "example root ca"}}));
    simple.push_back(MakeName({{"CN", V_ASN1_T61STRING, "Example\nRoot CA"}}));
    g.push_back(std::move(simple));
    std::vector<OwnedName> accents;
    accents.push_back(MakeName({{"O", V_ASN1_UTF8STRING, "Caf\xC3\xA9 \xE2\x82\xAC"}}));
    accents.push_back(MakeName({{"O", V_ASN1_BMPSTRING, Bmp(u"CAF\u00E9 \u20AC")}}));
    g.push_back(std::move(accents));
    std::vector<OwnedName> sets;
    sets.push_back(MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"OU", V_ASN1_UTF8STRING, "Unit", true},
                             {"CN", V_ASN1_UTF8STRING, "Name"}}));
    sets.push_back(MakeName({{"OU", V_ASN1_PRINTABLESTRING, "unit"}, {"O", V_ASN1_UTF8STRING, "ORG", true},
                             {"CN", V_ASN1_UTF8STRING, "name"}}));
    g.push_back(std::move(sets));
    std::vector<OwnedName> numeric;
    numeric.push_back(MakeName({{"serialNumber", V_ASN1_NUMERICSTRING, "1234"}, {"CN", V_ASN1_UTF8STRING, "N"}}));
    numeric.push_back(MakeName({{"serialNumber", V_ASN1_NUMERICSTRING, "1234"}, {"CN", V_ASN1_IA5STRING, "n"}}));
    g.push_back(std::move(numeric));
    std::vector<OwnedName> empty;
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
      // ASSERT rather than EXPECT: a group that OpenSSL itself does not find equal is bad test
      // data, and checking its keys would prove nothing.
      ASSERT_EQ(X509_NAME_cmp(name, groups[i][0].get()), 0) << i << "/" << j;
      EXPECT_EQ(NameMatchKey(name), key) << i << "/" << j;
      EXPECT_EQ(NameMatchKey(NameDer(name)), key) << i << "/" << j;
    }
  }
  // Different names: here every group has a key of its own.
  for (std::size_t i = 0; i < group_keys.size(); ++i)
    for (std::size_t j = i + 1; j < group_keys.size(); ++j) EXPECT_NE(group_keys[i], group_keys[j]) << i << "/" << j;
  // One key per group only shows that these groups differ; these pairs check that splitting one
  // set into two and renaming a field also change the key, and only the true flag separates
  // one_set from two_sets.
  const OwnedName one_set = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"CN", V_ASN1_UTF8STRING, "Name", true}});
  const OwnedName two_sets = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"CN", V_ASN1_UTF8STRING, "Name"}});
  const OwnedName other_field = MakeName({{"O", V_ASN1_UTF8STRING, "Org"}, {"OU", V_ASN1_UTF8STRING, "Name"}});
  EXPECT_NE(NameMatchKey(one_set.get()), NameMatchKey(two_sets.get()));
  EXPECT_NE(NameMatchKey(two_sets.get()), NameMatchKey(other_field.get()));
}

// Each case fails one check of the DER walk, as its label says: a constructed string for
// ValueType, a length past the end, something else where the OID goes, a second value left in the
// attribute, and a byte left after the outer sequence.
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
  // An empty set goes in right after the outer tag and length, and that length byte grows by the
  // set's two bytes; OpenSSL drops the set on decoding and the builder skips sets without
  // attributes.
  const std::string der = NameDer(PlainName().get());
  std::string with_empty_set = der;
  with_empty_set.insert(2, std::string("\x31\x00", 2));
  with_empty_set[1] = static_cast<char>(with_empty_set[1] + 2);
  std::vector<std::string> variants{with_empty_set};
  for (std::size_t i = 0; i < der.size(); ++i)
    for (unsigned char change : {0x01, 0x20, 0x80, 0xFF}) {
      std::string changed = der;
      // 0x20 flips the constructed bit that ValueType tests and 0x80 one of its class bits, so tag
      // bytes become forms the walk keeps whole or rejects, while in values the changes alter
      // characters.
      changed[i] = static_cast<char>(changed[i] ^ change);
      variants.push_back(changed);
    }
  int compared = 0;
  for (const std::string& variant : variants) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(variant.data());
    OwnedName decoded(d2i_X509_NAME(nullptr, &cursor, static_cast<long>(variant.size())));
    // A failed decode leaves entries on OpenSSL's error queue; clearing them keeps stale errors
    // from reaching later checks.
    ERR_clear_error();
    const std::optional<std::uint64_t> key = NameMatchKey(variant);
    // Only variants that both readers accept, with OpenSSL consuming every byte, say anything
    // about agreement; the rest are skipped.
    if (!decoded || !key || cursor != reinterpret_cast<const unsigned char*>(variant.data()) + variant.size())
      continue;
    EXPECT_EQ(*key, NameMatchKey(decoded.get())) << testing::PrintToString(variant);
    ++compared;
  }
  EXPECT_GT(compared, 50);  // the changes reach the values, not only the structure
}

}  // namespace
}  // namespace tepsil::http
