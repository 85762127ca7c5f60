// Reading the files that may hold trusted roots: a named file, and every
// regular file of a certificate directory, each file at most once.
#ifndef TEPSIL_CLIENT_HTTP_CERTIFICATE_FILES_H_
#define TEPSIL_CLIENT_HTTP_CERTIFICATE_FILES_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tepsil::http {

// Reads files whole, remembering each file read (by device and inode) so
// that it is read once however many names lead to it.  Files that cannot
// be opened or read are passed over without a message.
class CertificateFileReader {
 public:
  // The content of the file at `path`, following symbolic links: a
  // regular file, or a pipe such as the shell's process substitution
  // makes.  Nullopt when it is of another kind, cannot be opened or read,
  // or was read before.  Devices are not opened: a terminal would wait for
  // typing, /dev/zero would never end.
  std::optional<std::string> ReadFile(const std::string& path);

  // Calls `take` with the content of every regular file (following
  // symbolic links) in the directory at `path`, in name order, but for
  // those read before.  Other entries (subdirectories, FIFOs, devices) are
  // never opened, nor are the files of subdirectories.  Nothing when
  // `path` is not a directory that can be opened.
  void ReadDirectory(const std::string& path, const std::function<void(std::string_view content)>& take);

 private:
  std::set<std::pair<dev_t, ino_t>> files_read_;
};

// The whole content of `fd` from where it stands, or nullopt when a read
// fails; reads interrupted by a signal are retried.  `size_hint`, when
// positive, is the size to expect (a file's size), which saves growing
// the result.
std::optional<std::string> ReadWhole(int fd, off_t size_hint);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CERTIFICATE_FILES_H_
