/*
 * Tests TrustedRoots by writing PEM and DER files into a temporary directory, loading them through
 * an in-memory environment that sets or leaves out SSL_CERT_FILE and SSL_CERT_DIR, and checking
 * which test certificates then verify against an OpenSSL store the roots were added to. Most loads
 * pass EmptyStore or a SystemStore built from temporary paths, so the machine's own roots never
 * change a count. Verifies builds and frees a fresh store and context for each call and clears the
 * error queue, so checks cannot affect each other. Only the error-queue test drives a store and
 * contexts by hand, to watch the queue between steps.
 */
#include "client/http/trusted_roots.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/testing/map_environment.h"
#include "client/testing/temporary_directory.h"
#include "client/testing/test_certificates.h"

namespace tepsil::http {
namespace {

namespace fs = std::filesystem;

// `der` with the tag of its first time (UTCTime) made an OCTET STRING: the
// outer structure still holds, but the certificate no longer decodes.
std::string WithoutTimes(std::string der) {
  // Only the tag byte is rewritten, so every length stays the same and the block gets past the
  // structural checks of loading, then fails when decoded.
  der[der.find("\x17\x0d")] = '\x04';
  return der;
}

// Whether `certificate` verifies against a store given `roots`, now, with
// `flags` (X509_V_FLAG_...) set and `untrusted` as the other certificates
// the peer sent.  Leaves the OpenSSL error queue empty.
bool Verifies(const TrustedRoots& roots, X509* certificate, unsigned long flags = 0,
              const std::vector<X509*>& untrusted = {}) {
  X509_STORE* store = X509_STORE_new();
  // The roots go in before verification starts, because X509_verify_cert asks the store for
  // issuers by subject name while it runs.
  roots.AddTo(store);
  // The stack holds the caller's certificates without owning them: sk_X509_free below frees only
  // the stack itself.
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (X509* other : untrusted) sk_X509_push(chain, other);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  X509_STORE_CTX_init(context, store, certificate, chain);
  // Zero means the context keeps its default flags, so a full chain up to a root is required.
  if (flags != 0) X509_STORE_CTX_set_flags(context, flags);
  const bool verified = X509_verify_cert(context) == 1;
  X509_STORE_CTX_free(context);
  sk_X509_free(chain);
  // The store is freed while `roots` is still alive, as AddTo requires.
  X509_STORE_free(store);
  // Cleared after every free, so a failed verification leaves nothing for a later ERR_peek_error
  // check in the test.
  ERR_clear_error();
  return verified;
}

using Names = std::vector<std::string>;

class TrustedRootsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Four certificates, indexed 0 to 3 in this order; tests refer to them by index through PemOf
    // and certificates_.
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) certificates_.push_back(MakeCertificate(name));
  }

  std::string Write(const std::string& relative, const std::string& content) { return dir_.Write(relative, content); }
  std::string Path(const std::string& relative) const { return dir_.Path(relative); }

  std::string PemOf(int i) { return Pem(certificates_[i].get()); }

  // The common names of the test's certificates that verify against
  // `roots`: those it trusts, as each is self-signed.
  std::vector<std::string> CommonNames(const TrustedRoots& roots) const {
    std::vector<std::string> names;
    for (const auto& certificate : certificates_) {
      // A self-signed certificate verifies only when it is itself one of the roots, so this tests
      // membership.
      if (!Verifies(roots, certificate.get())) continue;
      char name[256];
      X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName, name, sizeof name);
      // Names come out in the order of certificates_ (Alpha, Bravo, Charlie, Delta), not in file
      // order, so expectations list them that way.
      names.emplace_back(name);
    }
    return names;
  }

  // No certificate in the system store may leak into a test: it names
  // only temporary locations.
  SystemStore EmptyStore() const { return SystemStore{{Path("no-bundle")}, {Path("no-dir")}}; }

  // Write returns the path it wrote, which tests pass straight to SSL_CERT_FILE or a SystemStore.
  TemporaryDirectory dir_;
  std::vector<std::unique_ptr<X509, X509Free>> certificates_;
};

TEST_F(TrustedRootsTest, BundleWithSeveralCertificates) {
  // Text before, between and after the BEGIN/END blocks is ignored; only the two blocks count.
  const std::string bundle = Write("bundle.pem", "# a comment\n" + PemOf(0) + "\n" + PemOf(1) + "trailing text\n");
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  EXPECT_EQ(roots.size(), 2u);
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo"}));
  // Only the file appears: setting SSL_CERT_FILE keeps the EmptyStore paths out of the search.
  EXPECT_EQ(roots.searched(), (Names{bundle}));
}

TEST_F(TrustedRootsTest, InvalidBlocksAreSkippedAndGoodOnesKept) {
  const std::string der = Der(certificates_[3].get());
  // Each bad block sits between good ones, so the test shows that parsing goes on after it.
  // Charlie follows a BEGIN line with no END, so a new BEGIN line starts a fresh block.
  const std::string content =
      PemOf(0) +
      PemBlock("not base64 at all!") +                        // bad characters
      PemBlock(Base64(der).substr(0, 101)) +                  // base64 cut mid-group
      PemBlock(Base64(der.substr(0, der.size() / 2))) +       // a truncated certificate
      PemBlock(Base64(der + "extra")) +                       // bytes after the certificate
      PemBlock(Base64("hello, world")) +                      // not a certificate
      PemBlock("") +                                          // empty block
      PemBlock(Base64(der) + "=") +                           // stray padding
      PemBlock(Base64(WithoutTimes(der))) +                   // well-formed outside, undecodable inside
      PemOf(1) +
      "-----BEGIN CERTIFICATE-----\nMIIB\n" +                 // no end line before the next block
      PemOf(2) +
      "-----BEGIN CERTIFICATE-----\n" + Base64(der) + "\n";   // no end line at all
  const std::string bundle = Write("bundle.pem", content);
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  // Delta never appears: every block built from its DER is damaged, the last one included, which
  // has no END line.
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo", "Charlie"}));
}

TEST_F(TrustedRootsTest, NothingLoadableGivesAnEmptySet) {
  // The .keep file makes empty-dir exist as a directory that holds no certificate.
  Write("empty-dir/.keep", "");
  // The system bundle holds Alpha, so any case that fell back to the system store would report a
  // size of 1.
  const std::string system_bundle = Write("system/bundle.pem", PemOf(0));
  const std::string undecodable = Write("undecodable.pem", PemBlock(Base64(WithoutTimes(Der(certificates_[1].get())))) +
                                                           PemBlock(Base64(WithoutTimes(Der(certificates_[2].get())))));
  const SystemStore store{{system_bundle}, {}};
  struct Case {
    const char* name;
    MapEnvironment env;
  };
  // Every case sets a variable, even to "" or to separators only, and that alone replaces the
  // system store.
  const Case cases[] = {
      {"SSL_CERT_FILE empty", {{"SSL_CERT_FILE", ""}}},
      {"SSL_CERT_DIR empty", {{"SSL_CERT_DIR", ""}}},
      {"SSL_CERT_DIR only separators", {{"SSL_CERT_DIR", ":::"}}},
      {"SSL_CERT_FILE missing", {{"SSL_CERT_FILE", Path("missing.pem")}}},
      {"SSL_CERT_FILE a directory", {{"SSL_CERT_FILE", Path("empty-dir")}}},
      {"SSL_CERT_FILE unreadable", {{"SSL_CERT_FILE", "/proc/self/mem"}}},  // every read fails with EIO
      {"SSL_CERT_FILE a device", {{"SSL_CERT_FILE", "/dev/zero"}}},          // would never end
      {"SSL_CERT_DIR a file", {{"SSL_CERT_DIR", system_bundle}}},
      {"SSL_CERT_DIR missing", {{"SSL_CERT_DIR", Path("missing")}}},
      {"no certificate decodes", {{"SSL_CERT_FILE", undecodable}}},
  };
  // When no block decodes, Load reports size 0 even for blocks that passed the outer checks.
  for (const Case& c : cases) EXPECT_EQ(TrustedRoots::Load(c.env, store).size(), 0u) << c.name;
  // ...whereas without either variable the system store is read.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{}, store).size(), 1u);
}

TEST_F(TrustedRootsTest, CertificateDirectoryList) {
  Write("a/alpha.pem", PemOf(0));
  Write("b/bravo.pem", PemOf(1));
  // The same bytes in a second file are taken once, so the list case still counts Alpha once.
  Write("b/alpha-again.crt", PemOf(0));  // the same certificate in another file
  Write("c/charlie", PemOf(2));
  // The DER file is skipped, so directory c contributes only Charlie.
  Write("c/delta.der", Der(certificates_[3].get()));
  // Delta lives only in this bundle, so it appears only where SSL_CERT_FILE names it.
  const std::string bundle = Write("bundle.pem", PemOf(3));
  struct Case {
    const char* name;
    MapEnvironment env;
    Names expected;
  };
  // In the list, empty members and a missing directory are passed over without stopping the
  // others.
  const Case cases[] = {
      {"one directory", {{"SSL_CERT_DIR", Path("a")}}, {"Alpha"}},
      {"a list", {{"SSL_CERT_DIR", Path("a") + ":" + Path("b") + ":" + Path("c")}}, {"Alpha", "Bravo", "Charlie"}},
      {"empty and missing members",
       {{"SSL_CERT_DIR", ":" + Path("missing") + "::" + Path("c") + ":"}},
       {"Charlie"}},
      {"file and directories", {{"SSL_CERT_FILE", bundle}, {"SSL_CERT_DIR", Path("b")}}, {"Alpha", "Bravo", "Delta"}},
      {"empty file with directories", {{"SSL_CERT_FILE", ""}, {"SSL_CERT_DIR", Path("a")}}, {"Alpha"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommonNames(TrustedRoots::Load(c.env, EmptyStore())), c.expected) << c.name;
}

// Debian's layout: the bundle lives in the certificate directory, next to
// one link per certificate and hash-named links to those.
TEST_F(TrustedRootsTest, SystemStoreReadsFirstBundleAndDirectoriesOnce) {
  // The bundle lies inside the certificate directory, so the directory scan meets it again as the
  // same inode and does not read it twice.
  const std::string bundle = Write("etc/certs/ca-certificates.crt", PemOf(0) + PemOf(1));
  Write("share/alpha.crt", PemOf(0));
  Write("share/bravo.crt", PemOf(1));
  // Absolute links to share, as each certificate has one .pem link.
  fs::create_symlink(Path("share/alpha.crt"), Path("etc/certs/Alpha.pem"));
  fs::create_symlink(Path("share/bravo.crt"), Path("etc/certs/Bravo.pem"));
  // Relative hash-style links, resolved inside etc/certs: three directory entries reach each of
  // Alpha and Bravo.
  fs::create_symlink("Alpha.pem", Path("etc/certs/1a2b3c4d.0"));
  fs::create_symlink("Bravo.pem", Path("etc/certs/5e6f7a8b.0"));
  // Trusted even without a hash link, because every regular file in the directory is read.
  Write("etc/certs/local-charlie.pem", PemOf(2));  // added without a hash link
  // Listed after the first existing bundle, so it is never read and Delta stays out.
  const std::string later_bundle = Write("etc/later.pem", PemOf(3));
  // An existing directory among the bundle candidates is looked at but does not count as the
  // bundle found.
  Write("etc/a-directory/.keep", "");

  const SystemStore store{
      .bundle_candidates = {Path("etc/missing.pem"), Path("etc/a-directory"), bundle, later_bundle},
      .directories = {Path("etc/certs"), Path("etc/missing-dir")},
  };
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{}, store);
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo", "Charlie"}));
  // Three, not more: the bundle, the .pem links and the hash links all lead to the same Alpha and
  // Bravo.
  EXPECT_EQ(roots.size(), 3u);
  // Candidates up to and including the first bundle read, then every directory, the missing one
  // included.
  EXPECT_EQ(roots.searched(), (Names{Path("etc/missing.pem"), Path("etc/a-directory"), bundle, Path("etc/certs"),
                                     Path("etc/missing-dir")}));

  // Either variable replaces the whole system store.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", later_bundle}}, store).size(), 1u);
  // share holds only alpha.crt and bravo.crt.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_DIR", Path("share")}}, store).size(), 2u);
}

TEST_F(TrustedRootsTest, AddToTwiceBesideOtherCertificatesKeepsTheErrorQueue) {
  // A block whose only content is a character that is not base64.
  const std::string bundle = Write("bundle.pem", PemOf(0) + PemOf(1) + "-----BEGIN CERTIFICATE-----\n!\n"
                                                                        "-----END CERTIFICATE-----\n");
  ERR_clear_error();
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  // Loading left no error on the thread's queue, even for the bad block.
  EXPECT_EQ(ERR_peek_error(), 0u);

  X509_STORE* store = X509_STORE_new();
  // Alpha enters the store before AddTo, to show that a root already present is not stored a
  // second time.
  X509_STORE_add_cert(store, certificates_[0].get());  // already there from elsewhere
  // Clears whatever adding by hand may have queued, so the next check sees only what AddTo does.
  ERR_clear_error();
  roots.AddTo(store);
  // A second AddTo on the same store must change nothing.
  roots.AddTo(store);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Charlie is not a root, so its verification fails and queues errors; that is why the check
  // below skips it and the queue is cleared after each round. Bravo comes twice, to show that a
  // root already fetched is found again without error.
  for (int i : {0, 1, 2, 1}) {
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, certificates_[i].get(), nullptr);
    EXPECT_EQ(X509_verify_cert(context), i == 2 ? 0 : 1) << i;
    X509_STORE_CTX_free(context);
    if (i != 2) {
      EXPECT_EQ(ERR_peek_error(), 0u) << i;
    }
    ERR_clear_error();
  }
  // Bravo joined the store when verification first asked for it.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 2);
  X509_STORE_free(store);
}

// Roots are found by subject name, so several roots of one name (a CA's
// renewed or re-keyed root) must all be offered, wherever they were read;
// OpenSSL then picks by key identifier and validity.
TEST_F(TrustedRootsTest, EveryRootOfTheSameNameIsOffered) {
  EVP_PKEY* first_key = EVP_EC_gen("P-256");
  EVP_PKEY* second_key = EVP_EC_gen("P-256");
  EVP_PKEY* other_key = EVP_EC_gen("P-256");
  const auto first = MakeCertificate("Echo", first_key);
  const auto second = MakeCertificate("Echo", second_key);
  // Same name and key as `second`; it comes first in the bundle, so a lookup that stopped at the
  // first root of the name would meet it.
  const auto expired = MakeCertificate("Echo", second_key, nullptr, nullptr, true, -400);
  const auto by_first = MakeCertificate("by first", SharedKey(), first.get(), first_key, false);
  const auto by_second = MakeCertificate("by second", SharedKey(), second.get(), second_key, false);
  // Names `first` as its issuer but is signed with another key, so no root of that name can verify
  // it.
  const auto by_other = MakeCertificate("by other", SharedKey(), first.get(), other_key, false);

  Write("bundle.pem", Pem(expired.get()) + Pem(first.get()));
  Write("dir/second.pem", Pem(second.get()));
  struct Case {
    const char* name;
    MapEnvironment env;
    bool first_trusted, second_trusted;
  };
  // Roots of one name are offered together whether they came from the bundle, the directory or
  // both.
  const Case cases[] = {
      {"bundle and directory", {{"SSL_CERT_FILE", Path("bundle.pem")}, {"SSL_CERT_DIR", Path("dir")}}, true, true},
      {"bundle alone", {{"SSL_CERT_FILE", Path("bundle.pem")}}, true, false},
      {"directory alone", {{"SSL_CERT_DIR", Path("dir")}}, false, true},
  };
  for (const Case& c : cases) {
    const TrustedRoots roots = TrustedRoots::Load(c.env, EmptyStore());
    EXPECT_EQ(Verifies(roots, by_first.get()), c.first_trusted) << c.name;
    EXPECT_EQ(Verifies(roots, by_second.get()), c.second_trusted) << c.name;
    EXPECT_FALSE(Verifies(roots, by_other.get())) << c.name;
  }
  for (EVP_PKEY* key : {first_key, second_key, other_key}) EVP_PKEY_free(key);
}

// The system's layout: a root only in the bundle and one only in a
// directory are both trusted; a root met nowhere is not.
TEST_F(TrustedRootsTest, SystemStoreRootsVerifyChains) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  // All three roots share one key, so only the subject name decides which root is found for a
  // leaf.
  const auto bundle_root = MakeCertificate("Bundle Root", key);
  const auto directory_root = MakeCertificate("Directory Root", key);
  const auto stranger = MakeCertificate("Stranger Root", key);
  // The store's directory is the one that holds its bundle, as on the system; Bundle Root sits
  // between Alpha and Bravo.
  const SystemStore store{{Write("certs/bundle.crt", PemOf(0) + Pem(bundle_root.get()) + PemOf(1))},
                          {Path("certs")}};
  Write("certs/directory-root.pem", Pem(directory_root.get()));
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{}, store);
  // Alpha, Bundle Root, Bravo and Directory Root; meeting the bundle again in the directory scan
  // adds nothing.
  EXPECT_EQ(roots.size(), 4u);
  for (const auto& [root, trusted] : {std::pair{bundle_root.get(), true}, std::pair{directory_root.get(), true},
                                      std::pair{stranger.get(), false}}) {
    // A leaf for each root, signed with the shared key, so only the issuer name differs between
    // them.
    const auto leaf = MakeCertificate("leaf", SharedKey(), root, key, false);
    EXPECT_EQ(Verifies(roots, leaf.get()), trusted) << X509_NAME_oneline(X509_get_subject_name(root), nullptr, 0);
  }
  EVP_PKEY_free(key);
}

// With partial chains allowed (as libcurl asks), a trusted intermediate or
// a trusted server certificate itself ends the chain.
TEST_F(TrustedRootsTest, PartialChains) {
  EVP_PKEY* root_key = EVP_EC_gen("P-256");
  EVP_PKEY* intermediate_key = EVP_EC_gen("P-256");
  const auto root = MakeCertificate("Hotel Root", root_key);
  const auto intermediate = MakeCertificate("Hotel Intermediate", intermediate_key, root.get(), root_key);
  const auto leaf = MakeCertificate("hotel.test", SharedKey(), intermediate.get(), intermediate_key, false);
  const TrustedRoots by_intermediate =
      TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Write("i.pem", Pem(intermediate.get()))}}, EmptyStore());
  const TrustedRoots by_leaf =
      TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Write("l.pem", Pem(leaf.get()))}}, EmptyStore());
  const TrustedRoots by_root =
      TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Write("r.pem", Pem(root.get()))}}, EmptyStore());

  // With partial chains allowed, the trusted intermediate ends the chain; without them, a
  // self-signed root is needed at the top.
  EXPECT_TRUE(Verifies(by_intermediate, leaf.get(), X509_V_FLAG_PARTIAL_CHAIN));
  EXPECT_FALSE(Verifies(by_intermediate, leaf.get()));
  EXPECT_TRUE(Verifies(by_leaf, leaf.get(), X509_V_FLAG_PARTIAL_CHAIN));
  EXPECT_FALSE(Verifies(by_leaf, leaf.get()));
  // The intermediate comes as an untrusted peer certificate, and the trusted root completes the
  // chain with or without the flag.
  EXPECT_TRUE(Verifies(by_root, leaf.get(), 0, {intermediate.get()}));
  EXPECT_TRUE(Verifies(by_root, leaf.get(), X509_V_FLAG_PARTIAL_CHAIN, {intermediate.get()}));
  EXPECT_FALSE(Verifies(by_root, leaf.get()));
  EVP_PKEY_free(root_key);
  EVP_PKEY_free(intermediate_key);
}

// OpenSSL matches an issuer to a root's subject in canonical form: case,
// white space and string type aside.
TEST_F(TrustedRootsTest, IssuerNamesWrittenDifferentlyFromTheRootsSubject) {
  EVP_PKEY* root_key = EVP_EC_gen("P-256");
  // The double space is kept in the subject, to be matched against a differently spaced issuer
  // below.
  const auto root = MakeCertificate("India  Root CA", root_key);
  const auto leaf = MakeCertificate("india.test", SharedKey(), root.get(), root_key, false);
  X509_NAME* issuer = X509_NAME_new();
  const std::string spelled = " INDIA ROOT   ca ";
  // The issuer is rewritten as a PrintableString with other case and spacing than the root's
  // subject.
  X509_NAME_add_entry_by_txt(issuer, "CN", V_ASN1_PRINTABLESTRING,
                             reinterpret_cast<const unsigned char*>(spelled.data()), static_cast<int>(spelled.size()),
                             -1, 0);
  X509_set_issuer_name(leaf.get(), issuer);
  X509_NAME_free(issuer);
  // Re-signed, since changing the issuer name invalidates the earlier signature.
  X509_sign(leaf.get(), root_key, EVP_sha256());

  const TrustedRoots roots =
      TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Write("r.pem", Pem(root.get()))}}, EmptyStore());
  EXPECT_TRUE(Verifies(roots, leaf.get()));
  EVP_PKEY_free(root_key);
}

TEST_F(TrustedRootsTest, NoRootsDescription) {
  // A set built empty has searched nothing.
  EXPECT_EQ(TrustedRoots().NoRootsDescription(), "NoTrustedRoots { searched: [] }");
  // The empty member of "a::b" is not listed in searched.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", "/nonexistent/roots.pem"},
                                              {"SSL_CERT_DIR", "/nonexistent/a::/nonexistent/b"}},
                               EmptyStore())
                .NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/nonexistent/roots.pem", "/nonexistent/a", "/nonexistent/b"] })");
  // Quotation mark, backslash, line feed and a control character are escaped as DebugForm writes
  // them.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", "/tmp/q\"uo\\te\n\x01"}}, EmptyStore())
                .NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/tmp/q\"uo\\te\n\u{1}"] })");
  // No candidate exists, so both are listed before the directory.
  const SystemStore store{{"/nonexistent/one.pem", "/nonexistent/two.pem"}, {"/nonexistent/dir"}};
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{}, store).NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/nonexistent/one.pem", "/nonexistent/two.pem", "/nonexistent/dir"] })");
}

}  // namespace
}  // namespace tepsil::http
