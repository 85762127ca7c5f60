#include "client/http/request_head.h"

#include <gtest/gtest.h>

namespace tepsil::http {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(RequestHeadTest, HeaderLinesKeepOrderAndAddLengthAcceptAndHost) {
  EXPECT_EQ(HeaderLines({{"content-type", "application/json"}}, 12, "tepsil.example"),
            (std::vector<std::string>{"Host:", "content-type: application/json", "content-length: 12", "accept: */*",
                                      "host: tepsil.example", "Expect:"}));
  // A GET after a redirect: no body, so no length.
  EXPECT_EQ(HeaderLines({}, std::nullopt, "127.0.0.1:8443"),
            (std::vector<std::string>{"Host:", "accept: */*", "host: 127.0.0.1:8443", "Expect:"}));
  // The request's own accept replaces the default; an empty value keeps
  // its header; a length or host of its own gives way to the client's.
  EXPECT_EQ(HeaderLines({{"accept", "text/plain"}, {"x-empty", ""}, {"content-length", "99"}, {"host", "h"}}, 0,
                        "[::1]:8080"),
            (std::vector<std::string>{"Host:", "accept: text/plain", "x-empty;", "content-length: 0",
                                      "host: [::1]:8080", "Expect:"}));
}

TEST(RequestHeadTest, AuthorityLeavesOutDefaultPorts) {
  struct Case {
    const char* url;
    std::optional<std::string> authority;
  } cases[] = {
      {"https://tepsil.example/api/tepsil", "tepsil.example"},
      {"https://tepsil.example:443/api/tepsil", "tepsil.example"},
      {"http://tepsil.example:80/", "tepsil.example"},
      {"https://tepsil.example:8443/", "tepsil.example:8443"},
      {"http://127.0.0.1:443/", "127.0.0.1:443"},
      {"http://[::1]:8080/x", "[::1]:8080"},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AuthorityOf(c.url), c.authority) << c.url;
}

}  // namespace
}  // namespace tepsil::http
