#include "client/http/trusted_roots.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/testing/map_environment.h"

namespace tepsil::http {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate with the common name `name`, signed with a key
// made once for all tests.
std::unique_ptr<X509, X509Free> MakeCertificate(const std::string& name) {
  static EVP_PKEY* const key = EVP_EC_gen("P-256");
  std::unique_ptr<X509, X509Free> certificate(X509_new());
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(std::hash<std::string>()(name) >> 2));
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 60L * 60 * 24 * 365);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(certificate.get(), subject);
  X509_set_pubkey(certificate.get(), key);
  X509_sign(certificate.get(), key, EVP_sha256());
  return certificate;
}

std::string Der(X509* certificate) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate, &bytes);
  std::string der(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
  OPENSSL_free(bytes);
  return der;
}

std::string Pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pem;
}

// The PEM form of the base64 `body`, wrapped at `width` characters.
std::string PemBlock(const std::string& body_base64, std::size_t width = 64) {
  std::string block = "-----BEGIN CERTIFICATE-----\n";
  for (std::size_t i = 0; i < body_base64.size(); i += width) block += body_base64.substr(i, width) + "\n";
  return block + "-----END CERTIFICATE-----\n";
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// The common names of the certificates in `roots`, sorted, read back
// through AddTo().
std::vector<std::string> CommonNames(const TrustedRoots& roots) {
  X509_STORE* store = X509_STORE_new();
  roots.AddTo(store);
  std::vector<std::string> names;
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
    if (certificate == nullptr) continue;
    char name[256];
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
    names.emplace_back(name);
  }
  X509_STORE_free(store);
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

class TrustedRootsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tepsil-roots-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) certificates_.push_back(MakeCertificate(name));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `content` to `relative` below the temporary directory, making
  // its parents, and returns the full path.
  std::string Write(const std::string& relative, const std::string& content) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  std::string PemOf(int i) { return Pem(certificates_[i].get()); }

  // No certificate in the system store may leak into a test: it names
  // only temporary locations.
  SystemStore EmptyStore() const { return SystemStore{{Path("no-bundle")}, {Path("no-dir")}}; }

  fs::path dir_;
  std::vector<std::unique_ptr<X509, X509Free>> certificates_;
};

TEST_F(TrustedRootsTest, BundleWithSeveralCertificates) {
  const std::string bundle = Write("bundle.pem", "# a comment\n" + PemOf(0) + "\n" + PemOf(1) + "trailing text\n");
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  EXPECT_EQ(roots.size(), 2u);
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo"}));
  EXPECT_EQ(roots.searched(), (Names{bundle}));
}

TEST_F(TrustedRootsTest, InvalidBlocksAreSkippedAndGoodOnesKept) {
  const std::string der = Der(certificates_[3].get());
  const std::string content =
      PemOf(0) +
      PemBlock("not base64 at all!") +                        // bad characters
      PemBlock(Base64(der).substr(0, 101)) +                  // base64 cut mid-group
      PemBlock(Base64(der.substr(0, der.size() / 2))) +       // a truncated certificate
      PemBlock(Base64(der + "extra")) +                       // bytes after the certificate
      PemBlock(Base64("hello, world")) +                      // not a certificate
      PemBlock("") +                                          // empty block
      PemBlock(Base64(der) + "=") +                           // stray padding
      PemOf(1) +
      "-----BEGIN CERTIFICATE-----\nMIIB\n" +                 // no end line before the next block
      PemOf(2) +
      "-----BEGIN CERTIFICATE-----\n" + Base64(der) + "\n";   // no end line at all
  const std::string bundle = Write("bundle.pem", content);
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo", "Charlie"}));
}

TEST_F(TrustedRootsTest, OnlyPemCertificateBlocksCount) {
  const std::string der = Der(certificates_[0].get());
  std::string trusted_form = PemOf(1);
  trusted_form.replace(trusted_form.find("BEGIN CERTIFICATE"), 17, "BEGIN TRUSTED CERTIFICATE");
  trusted_form.replace(trusted_form.find("END CERTIFICATE"), 15, "END TRUSTED CERTIFICATE");
  const std::string der_file = Write("root.der", der);
  const std::string other_pem = Write("other.pem", trusted_form);
  const std::string wrapped = Write("wrapped.pem", PemBlock(Base64(Der(certificates_[2].get())), 76));

  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", der_file}}, EmptyStore()).size(), 0u);
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", other_pem}}, EmptyStore()).size(), 0u);
  EXPECT_EQ(CommonNames(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", wrapped}}, EmptyStore())),
            (Names{"Charlie"}));
}

TEST_F(TrustedRootsTest, NothingLoadableGivesAnEmptySet) {
  Write("empty-dir/.keep", "");
  const std::string system_bundle = Write("system/bundle.pem", PemOf(0));
  const SystemStore store{{system_bundle}, {}};
  struct Case {
    const char* name;
    MapEnvironment env;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(TrustedRoots::Load(c.env, store).size(), 0u) << c.name;
  // ...whereas without either variable the system store is read.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{}, store).size(), 1u);
}

TEST_F(TrustedRootsTest, CertificateFileMayBeAPipe) {
  ASSERT_EQ(mkfifo(Path("roots.fifo").c_str(), 0600), 0);
  const std::string pem = PemOf(0) + PemOf(1);
  std::thread writer([&] { std::ofstream(Path("roots.fifo"), std::ios::binary) << pem; });
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Path("roots.fifo")}}, EmptyStore());
  // Should Load() not have opened the pipe, this releases the writer.
  const int reader = open(Path("roots.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (reader >= 0) close(reader);
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo"}));
}

TEST_F(TrustedRootsTest, CertificateDirectoryList) {
  Write("a/alpha.pem", PemOf(0));
  Write("b/bravo.pem", PemOf(1));
  Write("b/alpha-again.crt", PemOf(0));  // the same certificate in another file
  Write("c/charlie", PemOf(2));
  Write("c/delta.der", Der(certificates_[3].get()));
  const std::string bundle = Write("bundle.pem", PemOf(3));
  struct Case {
    const char* name;
    MapEnvironment env;
    Names expected;
  };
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

TEST_F(TrustedRootsTest, DirectoryEntriesThatAreNotRegularFiles) {
  Write("certs/alpha.pem", PemOf(0));
  Write("certs/nested/bravo.pem", PemOf(1));  // subdirectories are not entered
  ASSERT_EQ(mkfifo(Path("certs/fifo.pem").c_str(), 0600), 0);  // would block if opened
  fs::create_symlink(Path("certs/missing.pem"), Path("certs/dangling.pem"));
  fs::create_symlink(Path("elsewhere/charlie.pem"), Path("certs/charlie-link.pem"));
  Write("elsewhere/charlie.pem", PemOf(2));
  fs::create_symlink(Path("certs/nested"), Path("certs/dir-link.pem"));
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_DIR", Path("certs")}}, EmptyStore());
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Charlie"}));
}

// Debian's layout: the bundle lives in the certificate directory, next to
// one link per certificate and hash-named links to those.
TEST_F(TrustedRootsTest, SystemStoreReadsFirstBundleAndDirectoriesOnce) {
  const std::string bundle = Write("etc/certs/ca-certificates.crt", PemOf(0) + PemOf(1));
  Write("share/alpha.crt", PemOf(0));
  Write("share/bravo.crt", PemOf(1));
  fs::create_symlink(Path("share/alpha.crt"), Path("etc/certs/Alpha.pem"));
  fs::create_symlink(Path("share/bravo.crt"), Path("etc/certs/Bravo.pem"));
  fs::create_symlink("Alpha.pem", Path("etc/certs/1a2b3c4d.0"));
  fs::create_symlink("Bravo.pem", Path("etc/certs/5e6f7a8b.0"));
  Write("etc/certs/local-charlie.pem", PemOf(2));  // added without a hash link
  const std::string later_bundle = Write("etc/later.pem", PemOf(3));
  Write("etc/a-directory/.keep", "");

  const SystemStore store{
      .bundle_candidates = {Path("etc/missing.pem"), Path("etc/a-directory"), bundle, later_bundle},
      .directories = {Path("etc/certs"), Path("etc/missing-dir")},
  };
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{}, store);
  EXPECT_EQ(CommonNames(roots), (Names{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots.searched(), (Names{Path("etc/missing.pem"), Path("etc/a-directory"), bundle, Path("etc/certs"),
                                     Path("etc/missing-dir")}));

  // Either variable replaces the whole system store.
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", later_bundle}}, store).size(), 1u);
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_DIR", Path("share")}}, store).size(), 2u);
}

TEST_F(TrustedRootsTest, AddToToleratesDuplicatesAndKeepsTheErrorQueue) {
  const std::string bundle = Write("bundle.pem", PemOf(0) + PemOf(1) + "-----BEGIN CERTIFICATE-----\n!\n"
                                                                        "-----END CERTIFICATE-----\n");
  ERR_clear_error();
  const TrustedRoots roots = TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", bundle}}, EmptyStore());
  EXPECT_EQ(ERR_peek_error(), 0u);

  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, certificates_[0].get());  // already there from elsewhere
  ERR_clear_error();
  roots.AddTo(store);
  roots.AddTo(store);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 2);
  X509_STORE_free(store);
}

TEST_F(TrustedRootsTest, AddedRootsVerifyTheirCertificates) {
  const TrustedRoots roots =
      TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", Write("bundle.pem", PemOf(0))}}, EmptyStore());
  X509_STORE* store = X509_STORE_new();
  roots.AddTo(store);
  for (int i : {0, 1}) {
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, certificates_[i].get(), nullptr);
    EXPECT_EQ(X509_verify_cert(context), i == 0 ? 1 : 0) << i;
    X509_STORE_CTX_free(context);
  }
  X509_STORE_free(store);
  ERR_clear_error();
}

TEST_F(TrustedRootsTest, NoRootsDescription) {
  EXPECT_EQ(TrustedRoots().NoRootsDescription(), "NoTrustedRoots { searched: [] }");
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", "/nonexistent/roots.pem"},
                                              {"SSL_CERT_DIR", "/nonexistent/a::/nonexistent/b"}},
                               EmptyStore())
                .NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/nonexistent/roots.pem", "/nonexistent/a", "/nonexistent/b"] })");
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{{"SSL_CERT_FILE", "/tmp/q\"uo\\te\n\x01"}}, EmptyStore())
                .NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/tmp/q\"uo\\te\n\u{1}"] })");
  const SystemStore store{{"/nonexistent/one.pem", "/nonexistent/two.pem"}, {"/nonexistent/dir"}};
  EXPECT_EQ(TrustedRoots::Load(MapEnvironment{}, store).NoRootsDescription(),
            R"(NoTrustedRoots { searched: ["/nonexistent/one.pem", "/nonexistent/two.pem", "/nonexistent/dir"] })");
}

}  // namespace
}  // namespace tepsil::http
