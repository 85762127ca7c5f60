#include "client/http/certificate_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "client/runtime/file_handles.h"

namespace tepsil::http {

namespace {

// The files read so far, by device and inode.
using FilesRead = std::set<std::pair<dev_t, ino_t>>;

// The content of the entry `name` of the open directory `directory` when
// it is a regular file not in `files_read`, which then holds it.  Not a
// member, so that it is built into the directory walk's loop.
std::optional<std::string> ReadRegularFileAt(int directory, const std::string& name, FilesRead& files_read) {
  // Look before opening, so that FIFOs and devices are never opened.
  struct stat status;
  if (::fstatat(directory, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (files_read.contains({status.st_dev, status.st_ino})) return std::nullopt;
  // O_NONBLOCK: should the entry have become a FIFO meanwhile, neither
  // the open nor a read can hang.
  const FileDescriptor fd(::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::nullopt;
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (!files_read.insert({status.st_dev, status.st_ino}).second) return std::nullopt;
  return ReadWhole(fd.get(), status.st_size);
}

}  // namespace

std::optional<std::string> CertificateFileReader::ReadFile(const std::string& path) {
  const auto is_readable_kind = [](const struct stat& status) {
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
  };
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !is_readable_kind(status)) return std::nullopt;
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  if (::fstat(fd.get(), &status) != 0 || !is_readable_kind(status)) return std::nullopt;
  if (!files_read_.insert({status.st_dev, status.st_ino}).second) return std::nullopt;
  return ReadWhole(fd.get(), status.st_size);
}

void CertificateFileReader::ReadDirectory(const std::string& path,
                                          const std::function<void(std::string_view content)>& take) {
  FileDescriptor directory(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (!directory) return;
  const DirectoryStream stream = OpenDirectoryStream(directory);
  if (stream == nullptr) return;

  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  const int fd = ::dirfd(stream.get());
  for (const std::string& name : names)
    if (std::optional<std::string> content = ReadRegularFileAt(fd, name, files_read_)) take(*content);
}

std::optional<std::string> ReadWhole(int fd, off_t size_hint) {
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

}  // namespace tepsil::http
