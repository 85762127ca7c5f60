/*
 * Creates a uniquely named directory under the system temporary directory on construction, builds
 * paths and writes files below it, and deletes the whole tree on destruction.
 */
#include "client/testing/temporary_directory.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tepsil {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "tepsil-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, so after success pattern holds the real
  // directory name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  root_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ignored);
}

std::string TemporaryDirectory::Path(const std::string& relative) const { return (root_ / relative).string(); }

std::string TemporaryDirectory::Write(const std::string& relative, const std::string& content) const {
  const fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

}  // namespace tepsil
