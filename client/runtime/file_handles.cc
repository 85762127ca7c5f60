#include "client/runtime/file_handles.h"

#include <unistd.h>

namespace tepsil {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.release();
  }
  return *this;
}

void FileDescriptor::Close() noexcept {
  // Not retried on EINTR: on Linux the descriptor is closed all the same,
  // and a retry could close one that another thread has just opened.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CloseDirectory::operator()(DIR* stream) const noexcept { ::closedir(stream); }

DirectoryStream OpenDirectoryStream(FileDescriptor& directory) noexcept {
  DirectoryStream stream(::fdopendir(directory.get()));
  if (stream != nullptr) directory.release();
  return stream;
}

}  // namespace tepsil
