// The root certificates that server certificates are verified against,
// loaded once from the system's store or from SSL_CERT_FILE/SSL_CERT_DIR.
#ifndef TEPSIL_CLIENT_HTTP_TRUSTED_ROOTS_H_
#define TEPSIL_CLIENT_HTTP_TRUSTED_ROOTS_H_

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/http/environment.h"

namespace tepsil::http {

// Frees an X509, for std::unique_ptr.
struct X509Free {
  void operator()(X509* certificate) const noexcept;
};

// Where the system keeps its trusted roots.
struct SystemStore {
  // Bundle files, in order of preference: only the first that exists is
  // read.
  std::vector<std::string> bundle_candidates;
  // Directories, each read where it exists.
  std::vector<std::string> directories;

  // The usual locations on Linux distributions.
  static const SystemStore& Default();
};

// A move-only set of distinct X.509 root certificates.
class TrustedRoots {
 public:
  // An empty set.
  TrustedRoots() = default;

  // Loads the roots.  When SSL_CERT_FILE or SSL_CERT_DIR is set, even to
  // "", only that file and the directories of that ":"-separated list are
  // read; otherwise the first existing bundle of `store` and every
  // existing directory of `store`.
  //
  // Only PEM "BEGIN CERTIFICATE" blocks are taken, any number per file;
  // a block that does not decode to one whole certificate is skipped and
  // the others kept.  Files that cannot be opened or read, DER files and
  // other content are skipped without a message.  SSL_CERT_FILE may name
  // a regular file or a pipe, never a device.
  //
  // In a directory every regular file (following symbolic links) is read,
  // not only the hashed names OpenSSL looks up by subject: a certificate
  // dropped there is trusted whether or not its hash link was made.  Other
  // entries (subdirectories, FIFOs, devices) are never opened, and entries
  // are read in name order.  A file already read (same device and inode,
  // such as Debian's bundle inside /etc/ssl/certs and its hash links next
  // to the .pem links) is not read again, and a certificate whose bytes
  // were already seen is not parsed again, so each root costs one parse.
  static TrustedRoots Load(const Environment& env, const SystemStore& store = SystemStore::Default());

  TrustedRoots(TrustedRoots&&) noexcept = default;
  TrustedRoots& operator=(TrustedRoots&&) noexcept = default;
  ~TrustedRoots() = default;

  // The number of distinct certificates loaded.
  std::size_t size() const { return certificates_.size(); }
  bool empty() const { return certificates_.empty(); }

  // Adds every certificate to `store`.  Certificates the store already
  // holds are left as they are, and the thread's OpenSSL error queue is
  // left as it was.
  void AddTo(X509_STORE* store) const;

  // The files and directories Load() looked at, in order.
  const std::vector<std::string>& searched() const { return searched_; }

  // The debugging form of "no root could be loaded", for the failure to
  // create the client, e.g.
  //   NoTrustedRoots { searched: ["/etc/ssl/certs/ca-certificates.crt"] }
  std::string NoRootsDescription() const;

 private:
  std::vector<std::unique_ptr<X509, X509Free>> certificates_;
  std::vector<std::string> searched_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_TRUSTED_ROOTS_H_
