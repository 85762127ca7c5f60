#include "client/http/trusted_roots.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "client/http/certificate_der.h"

namespace tepsil::http {
namespace {

// Owns one open descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Owns a directory stream.
struct CloseDirectory {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// The whole content of `fd`, or nullopt when a read fails.
std::optional<std::string> ReadAll(int fd, off_t size_hint) {
  std::string content;
  if (size_hint > 0) content.reserve(static_cast<std::size_t>(size_hint));
  std::array<char, 16384> chunk;
  while (true) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return content;
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// Meaning of each byte in base64 text: its 6-bit value, or one of these.
constexpr std::int8_t kBase64Blank = -1;  // line breaks and blanks, skipped
constexpr std::int8_t kBase64Pad = -2;
constexpr std::int8_t kBase64Bad = -3;

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(kBase64Bad);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  for (char blank : {' ', '\t', '\r', '\n'}) values[static_cast<unsigned char>(blank)] = kBase64Blank;
  values['='] = kBase64Pad;
  return values;
}();

// The bytes of standard base64 text, ignoring line breaks and blanks, or
// nullopt when it is not whole, well-padded base64.  This runs over every
// certificate of every file read: whole groups of four characters, the
// bulk of each line, take the first branch.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string decoded(text.size() / 4 * 3, '\0');
  char* out = decoded.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = in + text.size();
  std::uint32_t group = 0;
  int group_length = 0;
  int padding = 0;
  while (in != end) {
    if (group_length == 0 && end - in >= 4) {
      const std::int32_t a = kBase64Values[in[0]], b = kBase64Values[in[1]], c = kBase64Values[in[2]],
                         d = kBase64Values[in[3]];
      if ((a | b | c | d) >= 0) {
        if (padding > 0) return std::nullopt;  // data after padding
        const auto whole = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        out[0] = static_cast<char>(whole >> 16);
        out[1] = static_cast<char>((whole >> 8) & 0xFF);
        out[2] = static_cast<char>(whole & 0xFF);
        out += 3;
        in += 4;
        continue;
      }
    }
    const std::int8_t value = kBase64Values[*in++];
    if (value == kBase64Blank) continue;
    if (value >= 0) {
      if (padding > 0) return std::nullopt;  // data after padding
      group = (group << 6) | static_cast<std::uint32_t>(value);
    } else if (value == kBase64Pad) {
      // Padding only in the last two places of the last group.
      if (group_length < 2) return std::nullopt;
      ++padding;
      group <<= 6;
    } else {
      return std::nullopt;
    }
    if (++group_length == 4) {
      *out++ = static_cast<char>(group >> 16);
      if (padding < 2) *out++ = static_cast<char>((group >> 8) & 0xFF);
      if (padding < 1) *out++ = static_cast<char>(group & 0xFF);
      group = 0;
      group_length = 0;
    }
  }
  if (group_length != 0) return std::nullopt;
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
  return decoded;
}

// Appends `text` between quotation marks, as the no-roots failure shows a
// searched path: quotation mark, backslash, tab, line feed and carriage
// return with a backslash, the other control bytes (DEL included) as
// \u{hex}, every other byte as it is.  This is not the debugging form that
// other messages give texts read from a response (AppendDebugForm, in the
// JSON layer): a path comes from the environment or the file system as
// bytes and need not be UTF-8, which that form requires and judges
// character by character, so bytes from 0x80 pass through untouched.
void AppendQuoted(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u{";
          if (byte >= 0x10) out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
          out.push_back('}');
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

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

// Gathers distinct certificates from files into `index`, remembering what
// it has read.
class Loader {
 public:
  Loader(RootIndex& index, std::vector<std::string>& searched) : index_(index), searched_(searched) {}

  // Reads the file at `path`: a regular file, or a pipe such as the
  // shell's process substitution makes.  Devices are not opened: a
  // terminal would wait for typing, /dev/zero would never end.
  void ReadFile(const std::string& path) {
    searched_.push_back(path);
    const auto is_readable_kind = [](const struct stat& status) {
      return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
    };
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !is_readable_kind(status)) return;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return;
    if (::fstat(fd.get(), &status) != 0 || !is_readable_kind(status)) return;
    if (!files_read_.insert({status.st_dev, status.st_ino}).second) return;
    if (std::optional<std::string> content = ReadAll(fd.get(), status.st_size)) TakeCertificates(*content);
  }

  // Reads every regular file in the directory at `path`.
  void ReadDirectory(const std::string& path) {
    searched_.push_back(path);
    FileDescriptor dir_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
    if (dir_fd.get() < 0) return;
    // fdopendir() takes the descriptor over, but the stream's descriptor
    // stays usable for the *at() calls below.
    const int fd = dir_fd.get();
    DirectoryStream dir(::fdopendir(fd));
    if (dir.get() == nullptr) return;
    dir_fd.release();

    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) ReadDirectoryEntry(fd, name);
  }

 private:
  void ReadDirectoryEntry(int dir_fd, const std::string& name) {
    // Look before opening, so that FIFOs and devices are never opened.
    struct stat status;
    if (::fstatat(dir_fd, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) return;
    if (files_read_.contains({status.st_dev, status.st_ino})) return;
    // O_NONBLOCK: should the entry have become a FIFO meanwhile, neither
    // the open nor a read can hang.
    FileDescriptor fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    if (!files_read_.insert({status.st_dev, status.st_ino}).second) return;
    if (std::optional<std::string> content = ReadAll(fd.get(), status.st_size)) TakeCertificates(*content);
  }

  void TakeCertificates(std::string_view text) {
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::size_t position = 0;
    while (true) {
      const std::size_t begin = text.find(kBegin, position);
      if (begin == std::string_view::npos) return;
      const std::size_t body = begin + kBegin.size();
      const std::size_t end = text.find(kEnd, body);
      if (end == std::string_view::npos) return;
      // A block left without its end line must not swallow the next one.
      if (const std::size_t next = text.substr(0, end).find(kBegin, body); next != std::string_view::npos) {
        position = next;
        continue;
      }
      position = end + kEnd.size();
      TakeCertificate(text.substr(body, end - body));
    }
  }

  void TakeCertificate(std::string_view base64) {
    std::optional<std::string> der = DecodeBase64(base64);
    if (der && !der->empty()) index_.Add(std::move(*der));
  }

  RootIndex& index_;
  std::vector<std::string>& searched_;
  std::set<std::pair<dev_t, ino_t>> files_read_;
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
    AppendQuoted(searched_[i], description);
  }
  description += "] }";
  return description;
}

}  // namespace tepsil::http
