// A directory of files for one test, removed with everything in it when
// the test is done.
#ifndef TEPSIL_CLIENT_TESTING_TEMPORARY_DIRECTORY_H_
#define TEPSIL_CLIENT_TESTING_TEMPORARY_DIRECTORY_H_

#include <filesystem>
#include <string>

namespace tepsil {

class TemporaryDirectory {
 public:
  // Makes a fresh directory below the system's temporary directory;
  // throws std::runtime_error when it cannot.
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  // The full path of `relative` below the directory.
  std::string Path(const std::string& relative) const;

  // Writes `content` to `relative` below the directory, making its
  // parents, and returns the full path.
  std::string Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path root_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_TESTING_TEMPORARY_DIRECTORY_H_
