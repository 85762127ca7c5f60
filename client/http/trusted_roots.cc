#include "client/http/trusted_roots.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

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
class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : dir_(dir) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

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
// nullopt when it is not whole, well-padded base64.  Table-driven: this
// runs over every certificate of every file read.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string decoded(text.size() / 4 * 3, '\0');
  char* out = decoded.data();
  std::uint32_t group = 0;
  int group_length = 0;
  int padding = 0;
  for (char c : text) {
    const std::int8_t value = kBase64Values[static_cast<unsigned char>(c)];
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

// Gathers distinct certificates from files, remembering what it has read.
class Loader {
 public:
  explicit Loader(std::vector<std::string>& searched) : searched_(searched) {}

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

  std::vector<std::unique_ptr<X509, X509Free>>& certificates() { return certificates_; }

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
    if (!der || der->empty()) return;
    if (!der_seen_.insert(*der).second) return;
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der->size()));
    if (certificate == nullptr) return;
    std::unique_ptr<X509, X509Free> owned(certificate);
    // Bytes after the certificate make the block something else.
    if (cursor != reinterpret_cast<const unsigned char*>(der->data()) + der->size()) return;
    certificates_.push_back(std::move(owned));
  }

  std::vector<std::string>& searched_;
  std::set<std::pair<dev_t, ino_t>> files_read_;
  std::unordered_set<std::string> der_seen_;
  std::vector<std::unique_ptr<X509, X509Free>> certificates_;
};

bool ExistsAsFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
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
  Loader loader(roots.searched_);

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

  roots.certificates_ = std::move(loader.certificates());
  return roots;
}

void TrustedRoots::AddTo(X509_STORE* store) const {
  OpenSslErrorMark keep_error_queue;
  // A certificate already in the store is refused with an error that the
  // mark discards; the store is unchanged by it.
  for (const auto& certificate : certificates_) X509_STORE_add_cert(store, certificate.get());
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
