#include "client/http/proxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/testing/map_environment.h"
#include "client/testing/redacted_proxy.h"

namespace tepsil::http {
namespace {

constexpr const char* kHttpsUrl = "https://tepsil.example/api/tepsil";
constexpr const char* kHttpUrl = "http://tepsil.example/moved";

struct Case {
  const char* name;
  MapEnvironment env;
  const char* url;
  std::optional<std::string> expected;
};

TEST(ProxyForUrlTest, WhichVariableIsUsed) {
  const Case cases[] = {
      {"no variables", {}, kHttpsUrl, std::nullopt},
      {"upper wins over lower", {{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:2"}}, kHttpsUrl,
       "http://upper:1"},
      {"lower alone", {{"https_proxy", "http://lower:2"}}, kHttpsUrl, "http://lower:2"},
      {"upper not UTF-8 falls back to lower",
       {{"HTTPS_PROXY", "http://upp\xffr:1"}, {"https_proxy", "http://lower:2"}}, kHttpsUrl, "http://lower:2"},
      {"upper not UTF-8 and no lower falls to ALL_PROXY",
       {{"HTTPS_PROXY", "http://upp\xffr:1"}, {"ALL_PROXY", "http://all:3"}}, kHttpsUrl, "http://all:3"},
      {"empty upper hides lower, falls to ALL_PROXY",
       {{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:2"}, {"ALL_PROXY", "http://all:3"}}, kHttpsUrl,
       "http://all:3"},
      {"empty upper, no ALL_PROXY: direct", {{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:2"}}, kHttpsUrl,
       std::nullopt},
      {"unusable HTTPS_PROXY falls to ALL_PROXY", {{"HTTPS_PROXY", "ftp://p:21"}, {"ALL_PROXY", "http://all:3"}},
       kHttpsUrl, "http://all:3"},
      {"unusable HTTPS_PROXY does not fall to its lower form",
       {{"HTTPS_PROXY", "ftp://p:21"}, {"https_proxy", "http://lower:2"}}, kHttpsUrl, std::nullopt},
      {"unusable everywhere", {{"HTTPS_PROXY", "ftp://p:21"}, {"ALL_PROXY", "gopher://q"}}, kHttpsUrl,
       std::nullopt},
      {"HTTPS_PROXY before ALL_PROXY", {{"HTTPS_PROXY", "http://s:1"}, {"ALL_PROXY", "http://all:3"}}, kHttpsUrl,
       "http://s:1"},
      {"all_proxy lower alone", {{"all_proxy", "http://all:3"}}, kHttpsUrl, "http://all:3"},
      {"ALL_PROXY not UTF-8 falls back to all_proxy", {{"ALL_PROXY", "\xff"}, {"all_proxy", "http://all:3"}},
       kHttpsUrl, "http://all:3"},
      {"HTTP_PROXY does not serve https", {{"HTTP_PROXY", "http://h:4"}, {"http_proxy", "http://h:5"}}, kHttpsUrl,
       std::nullopt},
      {"http URL takes HTTP_PROXY", {{"HTTP_PROXY", "http://h:4"}, {"HTTPS_PROXY", "http://s:1"}}, kHttpUrl,
       "http://h:4"},
      {"http URL takes http_proxy", {{"http_proxy", "http://h:5"}}, kHttpUrl, "http://h:5"},
      {"http URL ignores HTTPS_PROXY", {{"HTTPS_PROXY", "http://s:1"}}, kHttpUrl, std::nullopt},
      {"http URL falls to ALL_PROXY", {{"HTTP_PROXY", ""}, {"ALL_PROXY", "http://all:3"}}, kHttpUrl,
       "http://all:3"},
      {"scheme of the URL in upper case", {{"HTTPS_PROXY", "http://s:1"}}, "HTTPS://tepsil.example/", "http://s:1"},
      {"other URL schemes go direct", {{"ALL_PROXY", "http://all:3"}}, "ftp://tepsil.example/", std::nullopt},
      {"URL without scheme goes direct", {{"ALL_PROXY", "http://all:3"}}, "tepsil.example/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProxyForUrl(c.env, c.url), c.expected) << c.name;
}

TEST(ProxyForUrlTest, RequestMethodSwitchesEveryProxyVariableOff) {
  const MapEnvironment::Map proxies = {
      {"HTTPS_PROXY", "http://s:1"}, {"https_proxy", "http://s:2"}, {"HTTP_PROXY", "http://h:4"},
      {"http_proxy", "http://h:5"},  {"ALL_PROXY", "http://all:3"}, {"all_proxy", "http://all:6"},
  };
  for (const char* method : {"GET", "", "\xff"}) {
    MapEnvironment::Map variables = proxies;
    variables.emplace("REQUEST_METHOD", method);
    const MapEnvironment env(std::move(variables));
    EXPECT_EQ(ProxyForUrl(env, kHttpsUrl), std::nullopt) << method;
    EXPECT_EQ(ProxyForUrl(env, kHttpUrl), std::nullopt) << method;
  }
  // The lower-case name is a different variable and no guard.
  const MapEnvironment env{{"request_method", "GET"}, {"HTTPS_PROXY", "http://s:1"}};
  EXPECT_EQ(ProxyForUrl(env, kHttpsUrl), std::optional<std::string>("http://s:1"));
}

TEST(ProxyForUrlTest, ProxyValuesAreNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"proxy.internal:3128", "http://proxy.internal:3128"},
      {"proxy", "http://proxy:80"},
      {"10.0.0.1", "http://10.0.0.1:80"},
      {"HTTP://Proxy.Internal:3128/", "http://proxy.internal:3128"},
      {"http://proxy:8080/some/path?query#fragment", "http://proxy:8080"},
      {"http://proxy:08080", "http://proxy:8080"},
      {"http://proxy:", "http://proxy:80"},
      {"https://proxy", "https://proxy:443"},
      {"https://proxy:8443", "https://proxy:8443"},
      {"socks4://127.0.0.1", "socks4://127.0.0.1:1080"},
      {"socks4a://127.0.0.1", "socks4a://127.0.0.1:1080"},
      {"socks5://127.0.0.1:9050", "socks5://127.0.0.1:9050"},
      {"SOCKS5H://127.0.0.1", "socks5h://127.0.0.1:1080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://[::1]", "http://[::1]:80"},
      {"http://[FE80::1]:3128", "http://[fe80::1]:3128"},
      {"http://under_score.internal:1", "http://under_score.internal:1"},
      {"http://pr\xc3\xb6xy.example:1", "http://pr\xc3\xb6xy.example:1"},
      {"http://user:secret@proxy:8080", "http://user:secret@proxy:8080"},
      {"http://user@proxy:8080", "http://user@proxy:8080"},
      {"http://user:p%40ss%2Fword@proxy:8080", "http://user:p%40ss%2Fword@proxy:8080"},
      {"http://user:p@ss@proxy:8080", "http://user:p%40ss@proxy:8080"},
      {"user:secret@proxy:8080", "http://user:secret@proxy:8080"},
      {"http://@proxy:8080", "http://proxy:8080"},
      {"socks5h://user:secret@[::1]:1080", "socks5h://user:secret@[::1]:1080"},
  };
  for (const auto& [value, expected] : cases) {
    const MapEnvironment env{{"HTTPS_PROXY", value}};
    EXPECT_EQ(ProxyForUrl(env, kHttpsUrl), std::optional<std::string>(expected)) << value;
  }
}

TEST(ProxyForUrlTest, UnusableProxyValues) {
  const char* const cases[] = {
      "ftp://proxy:21",
      "socks6://proxy",
      "file:///tmp/socket",
      "1http://proxy:1",            // scheme must start with a letter
      "://proxy:1",                 // empty scheme
      "http://",                    // no host
      "http://:8080",
      "http://user:secret@",
      "http://user:secret@:8080",
      "//proxy:8080",
      "http://proxy:0",             // port out of range
      "http://proxy:65536",
      "http://proxy:99999999999999999999",
      "http://proxy:80a",
      "http://proxy:-1",
      "http://a:b:c",
      "http://user:pa/ss@proxy:1",  // unescaped "/" cuts the authority short
      "http://pro xy:1",            // blanks and control characters
      " http://proxy:1",
      "http://proxy:1 ",
      "http://proxy:1\n",
      "http://proxy\t:1",
      "http://proxy\x7f:1",
      "http://[::1",                // broken IPv6 literals
      "http://[proxy]:1",
      "http://[10.0.0.1]:1",
      "http://[::1]x",
      "http://[fe80::1%25eth0]:1",
      "http://exa$mple:1",          // not a host name
      "http://exa%41mple:1",
  };
  for (const char* value : cases) {
    const MapEnvironment env{{"HTTPS_PROXY", value}};
    EXPECT_EQ(ProxyForUrl(env, kHttpsUrl), std::nullopt) << value;
    // ...and so ALL_PROXY takes over.
    const MapEnvironment with_all{{"HTTPS_PROXY", value}, {"ALL_PROXY", "socks5h://127.0.0.1:9050"}};
    EXPECT_EQ(ProxyForUrl(with_all, kHttpsUrl), std::optional<std::string>("socks5h://127.0.0.1:9050")) << value;
  }
}

TEST(ProxyForUrlTest, NoProxyVariablePair) {
  const std::string proxied = "http://proxy:3128";
  const Case cases[] = {
      {"no_proxy alone", {{"HTTPS_PROXY", proxied}, {"no_proxy", "tepsil.example"}}, kHttpsUrl, std::nullopt},
      {"NO_PROXY before no_proxy",
       {{"HTTPS_PROXY", proxied}, {"NO_PROXY", "other.org"}, {"no_proxy", "tepsil.example"}}, kHttpsUrl, proxied},
      {"empty NO_PROXY hides no_proxy",
       {{"HTTPS_PROXY", proxied}, {"NO_PROXY", ""}, {"no_proxy", "tepsil.example"}}, kHttpsUrl, proxied},
      {"NO_PROXY not UTF-8 falls back to no_proxy",
       {{"HTTPS_PROXY", proxied}, {"NO_PROXY", "tepsil.example\xff"}, {"no_proxy", "tepsil.example"}}, kHttpsUrl,
       std::nullopt},
      {"exceptions cover ALL_PROXY too", {{"ALL_PROXY", proxied}, {"NO_PROXY", "*"}}, kHttpsUrl, std::nullopt},
      {"exceptions cover HTTP_PROXY too", {{"HTTP_PROXY", proxied}, {"NO_PROXY", "tepsil.example"}}, kHttpUrl,
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProxyForUrl(c.env, c.url), c.expected) << c.name;
}

TEST(RedactedProxyTest, DropsUserInformation) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://user:secret@proxy:8080", "http://proxy:8080"},
      {"http://user@proxy:8080", "http://proxy:8080"},
      {"http://proxy:8080", "http://proxy:8080"},
      {"socks5h://user:secret@[::1]:1080", "socks5h://[::1]:1080"},
      {"user:secret@proxy:8080", "proxy:8080"},
      {"http://user:p@ss@proxy:8080", "http://proxy:8080"},
      {"http://user:p%40ss@proxy:8080", "http://proxy:8080"},
      {"http://user:pa/ss@proxy:8080", "http://proxy:8080"},
      {"http://user:pa:ss://x@proxy:8080", "http://proxy:8080"},
      {"http://user:secret@", "http://"},
      {"", ""},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(RedactedProxy(url), expected) << url;
}

TEST(RedactedProxyTest, NormalisedProxiesShowNoCredentials) {
  for (const char* value : {"http://user:s3cr3t@proxy:1", "user:s3cr3t@proxy", "https://u:s3cr3t@[::1]",
                            "http://u:s3@cr3t@proxy:1"}) {
    const MapEnvironment env{{"HTTPS_PROXY", value}};
    const std::optional<std::string> proxy = ProxyForUrl(env, kHttpsUrl);
    ASSERT_TRUE(proxy.has_value()) << value;
    const std::string shown = RedactedProxy(*proxy);
    EXPECT_EQ(shown.find("s3"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("cr3t"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace tepsil::http
