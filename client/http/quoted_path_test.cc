#include "client/http/quoted_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil::http {
namespace {

std::string Quoted(std::string_view path) {
  std::string out;
  AppendQuotedPath(path, out);
  return out;
}

TEST(QuotedPathTest, EscapesOnlyWhatWouldGarbleTheLine) {
  const struct {
    std::string path;
    std::string quoted;
  } cases[] = {
      {"", R"("")"},
      {"/etc/ssl/certs/ca-certificates.crt", R"("/etc/ssl/certs/ca-certificates.crt")"},
      {"/tmp/q\"uo\\te", R"("/tmp/q\"uo\\te")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {std::string("\x00\x01\x0f\x10\x1b\x1f", 6), R"("\u{0}\u{1}\u{f}\u{10}\u{1b}\u{1f}")"},
      {" ~\x7f", R"(" ~\u{7f}")"},
      // Bytes from 0x80 as they are, whether UTF-8 or not.
      {"/caf\xc3\xa9/\xe2\x80\x8b/\xe9/\xff\x80", "\"/caf\xc3\xa9/\xe2\x80\x8b/\xe9/\xff\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.path), c.quoted) << c.quoted;
}

TEST(QuotedPathTest, AppendsToWhatIsThere) {
  std::string out = "searched: ";
  AppendQuotedPath("/a", out);
  AppendQuotedPath("/b", out);
  EXPECT_EQ(out, R"(searched: "/a""/b")");
}

}  // namespace
}  // namespace tepsil::http
