#include "client/http/trusted_roots.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "client/http/certificate_der.h"
#include "client/http/certificate_files.h"
#include "client/http/name_match_key.h"
#include "client/http/pem_certificates.h"
#include "client/http/quoted_path.h"

namespace tepsil::http {
namespace {

// Restores the thread's OpenSSL error queue on leaving a scope, dropping
// whatever failed parses or duplicate additions pushed onto it.
class OpenSslErrorMark {
 public:
  OpenSslErrorMark() { ERR_set_mark(); }
  OpenSslErrorMark(const OpenSslErrorMark&) = delete;
  OpenSslErrorMark& operator=(const OpenSslErrorMark&) = delete;
  ~OpenSslErrorMark() { ERR_pop_to_mark(); }
};

// Decodes `der` as one whole certificate; null when it is not one.
std::unique_ptr<X509, X509Free> DecodeCertificate(std::string_view der) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* cursor = begin;
  std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  // Bytes after the certificate make the block something else.
  if (certificate && cursor != begin + der.size()) certificate.reset();
  return certificate;
}

}  // namespace

// The roots, indexed by the key of their subject names, and the lookup
// through which OpenSSL's verification asks for them.
class RootIndex {
 public:
  RootIndex() : method_(X509_LOOKUP_meth_new("trusted roots")) {
    if (method_ != nullptr) X509_LOOKUP_meth_set_get_by_subject(method_, &RootIndex::GetBySubject);
  }
  RootIndex(const RootIndex&) = delete;
  RootIndex& operator=(const RootIndex&) = delete;
  ~RootIndex() { X509_LOOKUP_meth_free(method_); }

  // Adds the certificate `der` unless the same bytes are already there.
  // Its subject comes from a walk of the outer structure; when the walk
  // cannot read it, the certificate is decoded now, and left out when it
  // does not decode.
  void Add(std::string der) {
    std::optional<std::uint64_t> key;
    if (std::optional<std::string_view> subject = SubjectNameDer(der)) key = NameMatchKey(*subject);
    if (key) {
      const auto [first, last] = by_key_.equal_range(*key);
      for (auto it = first; it != last; ++it)
        if (roots_[it->second].der == der) return;
      Append(std::move(der), *key, nullptr);
      return;
    }
    for (std::size_t i : read_by_decoding_)
      if (roots_[i].der == der) return;
    std::unique_ptr<X509, X509Free> certificate = DecodeCertificate(der);
    if (!certificate) return;
    const std::uint64_t subject_key = NameMatchKey(X509_get_subject_name(certificate.get()));
    read_by_decoding_.push_back(roots_.size());
    Append(std::move(der), subject_key, std::move(certificate));
  }

  // True when at least one root decodes.  Decoding the first certificate
  // costs more than all the rest of loading (OpenSSL sets up its key
  // decoders), so a root in plain form answers without it; otherwise the
  // roots are decoded in order until one decodes.
  bool AnyDecodes() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Root& root : roots_)
      if (CertainlyDecodes(root.der)) return true;
    for (Root& root : roots_)
      if (Decoded(root) != nullptr) return true;
    return false;
  }

  std::size_t size() const { return roots_.size(); }

  void InstallIn(X509_STORE* store) {
    if (method_ == nullptr) return;
    // Adding the same method again hands back the lookup already there.
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method_);
    if (lookup != nullptr) X509_LOOKUP_set_method_data(lookup, this);
  }

 private:
  struct Root {
    std::string der;
    bool decode_tried = false;
    // Null until decoded, and for good when it does not decode.
    std::unique_ptr<X509, X509Free> decoded;
  };

  void Append(std::string der, std::uint64_t subject_key, std::unique_ptr<X509, X509Free> decoded) {
    const bool decode_tried = decoded != nullptr;
    roots_.push_back(Root{std::move(der), decode_tried, std::move(decoded)});
    by_key_.emplace(subject_key, roots_.size() - 1);
  }

  // The decoded form of `root`, decoding it on first use; null when it
  // does not decode.  The caller holds mutex_.
  X509* Decoded(Root& root) {
    if (!root.decode_tried) {
      root.decode_tried = true;
      root.decoded = DecodeCertificate(root.der);
    }
    return root.decoded.get();
  }

  // OpenSSL's call for the certificates whose subject is `name`: adds
  // every root of that name to `store`, in the order they were found, and
  // puts the first in `found`.  OpenSSL looks in the store itself before it
  // asks, so each name is asked for once per store.
  static int GetBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) {
    if (type != X509_LU_X509 || name == nullptr || found == nullptr) return 0;
    auto* index = static_cast<RootIndex*>(X509_LOOKUP_get_method_data(lookup));
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    if (index == nullptr || store == nullptr) return 0;
    return index->Offer(name, store, found) ? 1 : 0;
  }

  bool Offer(const X509_NAME* name, X509_STORE* store, X509_OBJECT* found) {
    OpenSslErrorMark keep_error_queue;
    const std::uint64_t key = NameMatchKey(name);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::size_t> candidates;
    const auto [first, last] = by_key_.equal_range(key);
    for (auto it = first; it != last; ++it) candidates.push_back(it->second);
    std::sort(candidates.begin(), candidates.end());

    X509* offered = nullptr;
    for (std::size_t i : candidates) {
      X509* certificate = Decoded(roots_[i]);
      // Different names may share a key: OpenSSL's comparison decides.
      if (certificate == nullptr || X509_NAME_cmp(X509_get_subject_name(certificate), name) != 0) continue;
      // A certificate already in the store is refused with an error that
      // the mark discards; the store is unchanged by it.
      X509_STORE_add_cert(store, certificate);
      if (offered == nullptr) offered = certificate;
    }
    if (offered == nullptr || !X509_OBJECT_set1_X509(found, offered)) return false;
    // OpenSSL takes its own reference to what a lookup finds, as it does
    // with the lookups it brings, which hand over the store's certificate
    // without one: give back the reference X509_OBJECT_set1_X509() took.
    // The store and this index still hold theirs.
    X509_free(offered);
    return true;
  }

  std::vector<Root> roots_;
  std::unordered_multimap<std::uint64_t, std::size_t> by_key_;
  // The roots whose outer structure the walk could not read.
  std::vector<std::size_t> read_by_decoding_;
  std::mutex mutex_;
  X509_LOOKUP_METHOD* method_;
};

namespace {

// Gathers distinct certificates from files into `index`, noting each
// file and directory it looks at in `searched`.
class Loader {
 public:
  Loader(RootIndex& index, std::vector<std::string>& searched) : index_(index), searched_(searched) {}

  void ReadFile(const std::string& path) {
    searched_.push_back(path);
    if (std::optional<std::string> content = files_.ReadFile(path)) TakeCertificates(*content);
  }

  void ReadDirectory(const std::string& path) {
    searched_.push_back(path);
    files_.ReadDirectory(path, [this](std::string_view content) { TakeCertificates(content); });
  }

 private:
  void TakeCertificates(std::string_view text) {
    PemCertificateReader reader(text);
    while (std::optional<std::string> der = reader.Next()) index_.Add(std::move(*der));
  }

  RootIndex& index_;
  std::vector<std::string>& searched_;
  CertificateFileReader files_;
};

bool ExistsAsFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

const SystemStore& SystemStore::Default() {
  static const SystemStore store{
      .bundle_candidates =
          {
              "/etc/ssl/certs/ca-certificates.crt",
              "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
              "/etc/pki/tls/certs/ca-bundle.crt",
              "/etc/ssl/ca-bundle.pem",
              "/etc/pki/tls/cacert.pem",
              "/etc/ssl/cert.pem",
              "/opt/etc/ssl/certs/ca-certificates.crt",
          },
      .directories = {"/etc/ssl/certs", "/etc/pki/tls/certs"},
  };
  return store;
}

void X509Free::operator()(X509* certificate) const noexcept { X509_free(certificate); }

TrustedRoots TrustedRoots::Load(const Environment& env, const SystemStore& store) {
  OpenSslErrorMark keep_error_queue;
  TrustedRoots roots;
  roots.index_ = std::make_unique<RootIndex>();
  Loader loader(*roots.index_, roots.searched_);

  const std::optional<std::string> cert_file = env.Get("SSL_CERT_FILE");
  const std::optional<std::string> cert_dirs = env.Get("SSL_CERT_DIR");
  if (cert_file || cert_dirs) {
    if (cert_file && !cert_file->empty()) loader.ReadFile(*cert_file);
    if (cert_dirs) {
      std::string_view list = *cert_dirs;
      while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        if (!dir.empty()) loader.ReadDirectory(std::string(dir));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
      }
    }
  } else {
    for (const std::string& candidate : store.bundle_candidates) {
      if (ExistsAsFile(candidate)) {
        loader.ReadFile(candidate);
        break;
      }
      roots.searched_.push_back(candidate);
    }
    for (const std::string& dir : store.directories) loader.ReadDirectory(dir);
  }

  if (!roots.index_->AnyDecodes()) roots.index_.reset();
  return roots;
}

TrustedRoots::TrustedRoots() = default;
TrustedRoots::TrustedRoots(TrustedRoots&&) noexcept = default;
TrustedRoots& TrustedRoots::operator=(TrustedRoots&&) noexcept = default;
TrustedRoots::~TrustedRoots() = default;

std::size_t TrustedRoots::size() const { return index_ ? index_->size() : 0; }

void TrustedRoots::AddTo(X509_STORE* store) const {
  OpenSslErrorMark keep_error_queue;
  if (index_) index_->InstallIn(store);
}

std::string TrustedRoots::NoRootsDescription() const {
  std::string description = "NoTrustedRoots { searched: [";
  for (std::size_t i = 0; i < searched_.size(); ++i) {
    if (i > 0) description += ", ";
    AppendQuotedPath(searched_[i], description);
  }
  description += "] }";
  return description;
}

}  // namespace tepsil::http
