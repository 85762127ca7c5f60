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

class RootIndex;

// A move-only set of distinct X.509 root certificates.  Loading finds and
// indexes every root by its subject name but decodes few of them; the
// rest are decoded when verification asks for a root by name.
class TrustedRoots {
 public:
  // An empty set.
  TrustedRoots();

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
  // were already seen is taken once.
  //
  // Decoding a certificate is what costs: only the first that decodes is
  // decoded here, to tell an empty set from one that is not; the others
  // are decoded when first asked for.  A block whose outer structure
  // already shows that it is not one whole certificate is skipped here.
  static TrustedRoots Load(const Environment& env, const SystemStore& store = SystemStore::Default());

  TrustedRoots(TrustedRoots&&) noexcept;
  TrustedRoots& operator=(TrustedRoots&&) noexcept;
  ~TrustedRoots();

  // The number of distinct certificates found.  A certificate that passed
  // the checks of loading but does not decode counts here; it is never
  // offered to verification.
  std::size_t size() const;
  // True when not one certificate decodes.
  bool empty() const { return size() == 0; }

  // Makes the roots the trusted certificates of `store`: verification
  // asks for them by subject name, and each is decoded on its first
  // request and added to `store` with every other root of the same name.
  // Doing it again for the same store changes nothing.  The thread's
  // OpenSSL error queue is left as it was, here and at each request.
  // `store` must be released before this set.
  void AddTo(X509_STORE* store) const;

  // The files and directories Load() looked at, in order.
  const std::vector<std::string>& searched() const { return searched_; }

  // The debugging form of "no root could be loaded", for the failure to
  // create the client, e.g.
  //   NoTrustedRoots { searched: ["/etc/ssl/certs/ca-certificates.crt"] }
  std::string NoRootsDescription() const;

 private:
  // On the heap, so that its address, which stores hold, survives moves.
  std::unique_ptr<RootIndex> index_;
  std::vector<std::string> searched_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_TRUSTED_ROOTS_H_
