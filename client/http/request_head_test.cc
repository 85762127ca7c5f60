#include "client/http/request_head.h"

#include <gtest/gtest.h>

namespace tepsil::http {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(RequestHeadTest, OnlyAnEmptyGetOrHeadSendsNoBody) {
  struct Case {
    const char* method;
    std::size_t body_size;
    bool sends_body;
  } cases[] = {
      {"GET", 0, false}, {"HEAD", 0, false}, {"GET", 1, true},    {"HEAD", 1, true},
      {"POST", 0, true}, {"PUT", 0, true},   {"DELETE", 0, true}, {"POST", 13, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SendsBody(c.method, c.body_size), c.sends_body) << c.method << c.body_size;
}

TEST(RequestHeadTest, MethodAndBodyByRequest) {
  using enum MethodOption;
  struct Case {
    const char* method;
    std::optional<std::size_t> body_size;
    MethodOption option;
    std::optional<std::size_t> sent_size;
  } cases[] = {
      {"GET", std::nullopt, kGet, std::nullopt},     {"HEAD", std::nullopt, kHead, std::nullopt},
      {"GET", 3, kCustom, 3},                        {"HEAD", 0, kCustom, 0},
      {"POST", 12, kPost, 12},                       {"POST", 0, kPost, 0},
      {"POST", std::nullopt, kPost, 0},              {"PUT", 5, kCustom, 5},
      {"DELETE", std::nullopt, kCustom, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<RequestHead> head = RequestHeadFor(c.method, "https://tepsil.example/api/tepsil", {}, c.body_size);
    ASSERT_TRUE(head.has_value()) << c.method;
    EXPECT_EQ(head->method, c.option) << c.method;
    EXPECT_EQ(head->body_size, c.sent_size) << c.method;
    EXPECT_EQ(head->header_lines, HeaderLines({}, c.sent_size, "tepsil.example")) << c.method;
  }
  // A POST without body still sends its length; the host comes from the URL.
  EXPECT_EQ(RequestHeadFor("POST", "https://127.0.0.1:8443/x", {{"content-type", "application/json"}}, std::nullopt)
                ->header_lines,
            (std::vector<std::string>{"Host:", "content-type: application/json", "content-length: 0", "accept: */*",
                                      "host: 127.0.0.1:8443", "Expect:"}));
  EXPECT_FALSE(RequestHeadFor("GET", "not a url", {}, std::nullopt).has_value());
}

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

TEST(RequestHeadTest, DroppingTheBodyDropsItsFourHeaders) {
  Headers headers{
      {"content-type", "application/json"}, {"accept", "*/*"},        {"content-length", "5"},
      {"content-encoding", "gzip"},         {"x-kept", "1"},           {"transfer-encoding", "chunked"},
  };
  DropBodyHeaders(headers);
  EXPECT_EQ(headers, (Headers{{"accept", "*/*"}, {"x-kept", "1"}}));
}

}  // namespace
}  // namespace tepsil::http
