/*
 * Builds X.509 certificates and names with OpenSSL at run time and renders them as PEM, DER and
 * base64 text. MakeCertificate signs with SharedKey by default, so one EC key serves every
 * certificate unless a caller passes another. Its serial counter is shared across calls, so each
 * certificate gets the next number. MakeName, PlainName, NameDer and Bmp build names attribute by
 * attribute for tests of name encoding. TestRootsFile writes one self-signed root to a temporary
 * file on first call and unlinks it when statics are destroyed at exit.
 */
#include "client/testing/test_certificates.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace tepsil::http {

EVP_PKEY* SharedKey() {
  // Generated once, on the first call, and never freed.
  static EVP_PKEY* const key = EVP_EC_gen("P-256");
  return key;
}

std::unique_ptr<X509, X509Free> MakeCertificate(const std::string& name, EVP_PKEY* key, X509* issuer,
                                                EVP_PKEY* issuer_key, bool ca, long days_from_now) {
  std::unique_ptr<X509, X509Free> certificate(X509_new());
  // Version value 2 means X.509 v3, which is needed for the extensions added below.
  X509_set_version(certificate.get(), 2);
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial++);
  // Offsets are seconds from now: days_from_now = -400 puts notBefore 400 days back and notAfter
  // 35 days back, making an expired certificate.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), days_from_now * 60 * 60 * 24);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), (days_from_now + 365) * 60 * 60 * 24);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                             -1, 0);
  // Self-signed certificates name their own subject as issuer.
  X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject);
  X509_set_pubkey(certificate.get(), key);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer certificate, or this one when self-signed, is what the authority key identifier is
  // derived from.
  X509V3_set_ctx(&context, issuer ? issuer : certificate.get(), certificate.get(), nullptr, nullptr, 0);
  // Key identifiers, as real certificates have, tell roots of one name apart.
  const std::pair<int, const char*> extensions[] = {
      {NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid:always"},
  };
  for (const auto& [nid, value] : extensions) {
    // A self-signed certificate gets no authority key identifier.
    if (nid == NID_authority_key_identifier && issuer == nullptr) continue;
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(certificate.get(), issuer_key ? issuer_key : key, EVP_sha256());
  return certificate;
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

std::string Der(X509* certificate) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate, &bytes);
  std::string der(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
  OPENSSL_free(bytes);
  return der;
}

std::string Base64(const std::string& bytes) {
  // Four characters per three bytes, rounded up, plus one for the NUL that EVP_EncodeBlock writes:
  // 5 bytes give 4*((5+2)/3)+1 = 9, resized below to the 8 it returns.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

void X509NameFree::operator()(X509_NAME* name) const noexcept { X509_NAME_free(name); }

OwnedName MakeName(const std::vector<NameAttribute>& attributes) {
  OwnedName name(X509_NAME_new());
  for (const NameAttribute& a : attributes)
    X509_NAME_add_entry_by_txt(name.get(), a.field, a.type, reinterpret_cast<const unsigned char*>(a.value.data()),
                               static_cast<int>(a.value.size()), -1, a.same_set ? -1 : 0);
  return name;
}

OwnedName PlainName() {
  return MakeName({{"C", V_ASN1_PRINTABLESTRING, "NL"},
                   {"O", V_ASN1_UTF8STRING, "Stichting Voorbeeld"},
                   {"CN", V_ASN1_UTF8STRING, "Voorbeeld Root CA \xC3\xA9\xE2\x82\xAC"}});
}

std::string NameDer(const X509_NAME* name) {
  const unsigned char* bytes = nullptr;
  std::size_t length = 0;
  // The returned pointer refers to the name's own encoding, so it is copied out before the name
  // can change or be freed.
  X509_NAME_get0_der(const_cast<X509_NAME*>(name), &bytes, &length);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string Bmp(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    // High byte first: u'A' (0x0041) becomes 0x00 then 0x41. A surrogate pair stays as two
    // separate units.
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::string PemBlock(const std::string& body_base64, std::size_t width) {
  std::string block = "-----BEGIN CERTIFICATE-----\n";
  // The last line may be shorter: 100 characters at width 64 give lines of 64 and 36.
  for (std::size_t i = 0; i < body_base64.size(); i += width) block += body_base64.substr(i, width) + "\n";
  return block + "-----END CERTIFICATE-----\n";
}

namespace {

// A temporary file holding one root; removed with the object.
class RootsFile {
 public:
  RootsFile() {
    path_ = (std::filesystem::temp_directory_path() / "tepsil-test-roots-XXXXXX").string();
    // mkstemp replaces XXXXXX in path_ and opens the new file.
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("cannot make a temporary file for the test roots");
    // Default arguments make this a self-signed CA under SharedKey.
    const std::string pem = Pem(MakeCertificate("Test Root").get());
    const bool written = write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    close(fd);
    if (!written) throw std::runtime_error("cannot write the test roots to " + path_);
  }
  RootsFile(const RootsFile&) = delete;
  RootsFile& operator=(const RootsFile&) = delete;
  ~RootsFile() { unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& TestRootsFile() {
  // If the constructor throws, the next call tries to construct it again.
  static const RootsFile file;
  return file.path();
}

}  // namespace tepsil::http
