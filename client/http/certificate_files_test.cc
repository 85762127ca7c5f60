/*
 * Checks CertificateFileReader and ReadWhole() on real files in a temporary directory. The cases
 * cover symbolic links, FIFOs, devices, unreadable files, directories and reads that span chunk
 * boundaries. They also show that one reader remembers every file it has read, by device and
 * inode, across ReadFile() and ReadDirectory().
 */
#include "client/http/certificate_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/testing/temporary_directory.h"

namespace tepsil::http {
namespace {

namespace fs = std::filesystem;

using Contents = std::vector<std::string>;

// What ReadDirectory() hands over from the directory at `path`, in order.
Contents DirectoryContents(CertificateFileReader& reader, const std::string& path) {
  Contents contents;
  // The callback copies each content, since the view it gets is valid only during the call.
  reader.ReadDirectory(path, [&](std::string_view content) { contents.emplace_back(content); });
  return contents;
}

TEST(CertificateFileReaderTest, ReadsAFileOnceWhateverNameLeadsToIt) {
  const TemporaryDirectory dir;
  const std::string file = dir.Write("roots.pem", "alpha");
  fs::create_symlink(file, dir.Path("link.pem"));
  CertificateFileReader reader;
  // The link is followed, and the file's identity is recorded, so the same file under its own name
  // is refused next.
  EXPECT_EQ(reader.ReadFile(dir.Path("link.pem")), "alpha");
  EXPECT_EQ(reader.ReadFile(file), std::nullopt);
  EXPECT_EQ(CertificateFileReader().ReadFile(file), "alpha");  // another reader remembers nothing
}

TEST(CertificateFileReaderTest, FilesThatAreNotRead) {
  const TemporaryDirectory dir;
  dir.Write("a-directory/.keep", "");
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", dir.Path("missing.pem")},
      {"a directory", dir.Path("a-directory")},
      {"a device", "/dev/zero"},          // would never end
      {"unreadable", "/proc/self/mem"},   // every read fails with EIO
  };
  // A fresh reader for each case, so that nothing read before can explain a nullopt.
  for (const auto& c : cases) EXPECT_EQ(CertificateFileReader().ReadFile(c.path), std::nullopt) << c.name;
}

TEST(CertificateFileReaderTest, FileMayBeAPipe) {
  const TemporaryDirectory dir;
  const std::string fifo = dir.Path("roots.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string written(100000, 'p');  // more than one read's worth
  // The writer's open blocks until the pipe has a reader, and 100000 bytes take several 16384-byte
  // reads.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << written; });
  const std::optional<std::string> read = CertificateFileReader().ReadFile(fifo);
  // Should ReadFile() not have opened the pipe, this releases the writer.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // Joined only after the extra open, so the thread ends even if ReadFile() never opened the pipe.
  writer.join();
  if (reader >= 0) close(reader);
  EXPECT_EQ(read, written);
}

TEST(CertificateFileReaderTest, DirectoryGivesItsRegularFilesInNameOrder) {
  const TemporaryDirectory dir;
  dir.Write("certs/bravo.pem", "bravo");
  dir.Write("certs/alpha.pem", "alpha");
  dir.Write("certs/nested/delta.pem", "delta");  // subdirectories are not entered
  ASSERT_EQ(mkfifo(dir.Path("certs/fifo.pem").c_str(), 0600), 0);  // would block if opened
  fs::create_symlink(dir.Path("certs/missing.pem"), dir.Path("certs/dangling.pem"));
  fs::create_symlink(dir.Path("elsewhere/charlie.pem"), dir.Path("certs/charlie-link.pem"));
  dir.Write("elsewhere/charlie.pem", "charlie");
  fs::create_symlink(dir.Path("certs/nested"), dir.Path("certs/dir-link.pem"));
  // "1a2b3c4d.0" sorts before "alpha.pem" ('1' < 'a'), so alpha is read through the link and
  // alpha.pem is then skipped as the same file.
  fs::create_symlink("alpha.pem", dir.Path("certs/1a2b3c4d.0"));  // a hash link, read under its first name
  fs::create_symlink("/dev/zero", dir.Path("certs/zero.pem"));

  CertificateFileReader reader;
  // The FIFO and "zero.pem" are never opened, "dangling.pem" fails to stat, and "dir-link.pem"
  // resolves to a directory, so only three contents come out.
  EXPECT_EQ(DirectoryContents(reader, dir.Path("certs")), (Contents{"alpha", "bravo", "charlie"}));
  // Read once, even from another directory or by name.
  EXPECT_EQ(DirectoryContents(reader, dir.Path("elsewhere")), Contents{});
  EXPECT_EQ(reader.ReadFile(dir.Path("certs/bravo.pem")), std::nullopt);
}

TEST(CertificateFileReaderTest, DirectoryReadAfterItsBundleSkipsIt) {
  const TemporaryDirectory dir;
  const std::string bundle = dir.Write("certs/ca-certificates.crt", "bundle");
  dir.Write("certs/local.pem", "local");
  CertificateFileReader reader;
  EXPECT_EQ(reader.ReadFile(bundle), "bundle");
  // The bundle read by name is the same inode as the directory's entry, so only "local" is new.
  EXPECT_EQ(DirectoryContents(reader, dir.Path("certs")), Contents{"local"});
}

TEST(CertificateFileReaderTest, WhatIsNotADirectoryGivesNothing) {
  const TemporaryDirectory dir;
  const std::string file = dir.Write("file.pem", "alpha");
  // The empty path is included; open() fails on it as on the others.
  for (const std::string& path : {file, dir.Path("missing"), std::string()}) {
    CertificateFileReader reader;
    EXPECT_EQ(DirectoryContents(reader, path), Contents{}) << path;
  }
}

TEST(ReadWholeTest, ReadsAcrossChunksAndReportsAFailedRead) {
  const TemporaryDirectory dir;
  // Sizes sit on each side of the 16384-byte chunk, plus zero, where the first read returns end of
  // file.
  for (std::size_t size : {std::size_t{0}, std::size_t{16383}, std::size_t{16384}, std::size_t{16385},
                           std::size_t{50000}}) {
    std::string content(size, 'x');
    for (std::size_t i = 0; i < size; i += 7) content[i] = static_cast<char>('a' + i % 26);
    const std::string path = dir.Write("file", content);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A wrong hint only costs time.
    for (off_t hint : {off_t{0}, static_cast<off_t>(size), off_t{3}}) {
      // ReadWhole() reads from the current offset, so each pass must rewind.
      ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
      EXPECT_EQ(ReadWhole(fd, hint), content) << size << " " << hint;
    }
    close(fd);
  }
  const int write_only = open(dir.Path("file").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(write_only, 0);
  // A read on a descriptor opened for writing only fails rather than returning zero, so the
  // failure is reported and not taken for an empty file.
  EXPECT_EQ(ReadWhole(write_only, 0), std::nullopt);
  close(write_only);
}

}  // namespace
}  // namespace tepsil::http
