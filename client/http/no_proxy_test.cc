/*
 * Tests MatchesNoProxy mostly through ProxyForUrl, with one fixed proxy for both schemes and the
 * case's NO_PROXY value, so each case expects either no proxy or exactly that proxy. A last test
 * calls MatchesNoProxy directly with a target that has no readable host.
 */
#include "client/http/no_proxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/http/proxy.h"
#include "client/testing/map_environment.h"

namespace tepsil::http {
namespace {

// Whether a request to `url` bypasses the proxy under `no_proxy`.  The
// cases go through ProxyForUrl, so that each reads as a user writes it, a
// NO_PROXY value and a URL, and so that the URL's host and port reach the
// matching as the program reads them.
struct NoProxyCase {
  const char* no_proxy;
  const char* url;
  bool direct;
};

void ExpectNoProxy(const NoProxyCase& c) {
  // Both HTTPS_PROXY and HTTP_PROXY name the same proxy, so that http and https cases alike expect
  // it unless an entry exempts them.
  const MapEnvironment env{{"HTTPS_PROXY", "http://proxy:3128"},
                           {"HTTP_PROXY", "http://proxy:3128"},
                           {"NO_PROXY", c.no_proxy}};
  // Direct means ProxyForUrl gives nullopt; otherwise it must give the configured proxy unchanged.
  const std::optional<std::string> expected =
      c.direct ? std::nullopt : std::optional<std::string>("http://proxy:3128");
  EXPECT_EQ(ProxyForUrl(env, c.url), expected) << "NO_PROXY=\"" << c.no_proxy << "\" url=" << c.url;
}

TEST(NoProxyTest, HostNames) {
  const NoProxyCase cases[] = {
      {"", "https://api.example.com/", false},
      {",, ,", "https://api.example.com/", false},
      {"*", "https://api.example.com/", true},
      {"other.org, *", "https://api.example.com/", true},
      {"*", "http://10.0.0.1/", true},
      {"api.example.com", "https://api.example.com/", true},
      {"example.com", "https://api.example.com/", true},
      {"example.com", "https://example.com/", true},
      {"example.com", "https://a.b.example.com/x", true},
      {".example.com", "https://api.example.com/", true},
      {".example.com", "https://example.com/", true},
      {"*.example.com", "https://api.example.com/", true},
      {"*.example.com", "https://example.com/", true},
      {"com", "https://api.example.com/", true},
      {"EXAMPLE.com", "https://Api.Example.COM/", true},
      {"example.com.", "https://api.example.com/", true},
      {"example.com", "https://api.example.com./", true},
      {"ample.com", "https://api.example.com/", false},
      {"example.com", "https://badexample.com/", false},
      {"example.com", "https://example.com.evil.net/", false},
      {"api.example.com", "https://example.com/", false},
      {"example", "https://example.com/", false},
      {".", "https://example.com/", false},
      {"*.", "https://example.com/", false},
      {"other.org,example.com", "https://api.example.com/", true},
      {"  other.org ,\texample.com\t ", "https://api.example.com/", true},
      {"exam ple.com", "https://api.example.com/", false},
      {"example.com", "https://user:pw@api.example.com:8443/path", true},
      {"example.com", "https://api.example.com@other.org/", false},
      {"example.com:443", "https://api.example.com/", true},
      {"example.com:8443", "https://api.example.com/", false},
      {"example.com:8443", "https://api.example.com:8443/", true},
      {"example.com:80", "http://api.example.com/", true},
      {"example.com:443", "http://api.example.com/", false},
      {"example.com:", "https://api.example.com/", false},
      {"example.com:x", "https://api.example.com/", false},
      {"localhost", "https://127.0.0.1/", false},
      {"127.0.0.1", "https://localhost/", false},
      {"example.com/8", "https://api.example.com/", false},
  };
  for (const NoProxyCase& c : cases) ExpectNoProxy(c);
}

TEST(NoProxyTest, Addresses) {
  const NoProxyCase cases[] = {
      {"10.1.2.3", "https://10.1.2.3/", true},
      {"10.1.2.4", "https://10.1.2.3/", false},
      {"10.1.2.3:443", "https://10.1.2.3/", true},
      {"10.1.2.3:8443", "https://10.1.2.3/", false},
      {"2.3", "https://10.1.2.3/", false},
      {".2.3", "https://10.1.2.3/", false},
      {"10.1", "https://10.1.2.3/", false},
      {"10.0.0.0/8", "https://10.1.2.3/", true},
      {"10.1.2.0/24", "https://10.1.2.3/", true},
      {"10.1.3.0/24", "https://10.1.2.3/", false},
      {"10.1.2.2/31", "https://10.1.2.3/", true},
      {"10.1.2.4/31", "https://10.1.2.3/", false},
      {"10.1.2.3/32", "https://10.1.2.3/", true},
      {"0.0.0.0/0", "https://10.1.2.3/", true},
      {"10.0.0.0/33", "https://10.1.2.3/", false},
      {"10.0.0.0/", "https://10.1.2.3/", false},
      {"10.0.0.0/x", "https://10.1.2.3/", false},
      {"10.0.0.0/-8", "https://10.1.2.3/", false},
      {"::1", "https://[::1]/", true},
      {"[::1]", "https://[::1]/", true},
      {"0:0::1", "https://[::1]/", true},
      {"::1", "https://[0:0:0:0:0:0:0:1]/", true},
      {"::2", "https://[::1]/", false},
      {"[::1]:8443", "https://[::1]:8443/", true},
      {"[::1]:443", "https://[::1]:8443/", false},
      {"::1/128", "https://[::1]/", true},
      {"fe80::/10", "https://[fe80::1234]/", true},
      {"fe80::/10", "https://[fec0::1]/", false},
      {"::/0", "https://[2001:db8::1]/", true},
      {"::/129", "https://[::1]/", false},
      {"::ffff:10.1.2.3", "https://10.1.2.3/", false},  // different families
      {"0.0.0.0/0", "https://[::1]/", false},
      {"[::1", "https://[::1]/", false},
  };
  for (const NoProxyCase& c : cases) ExpectNoProxy(c);
}

// With no host, EntryMatches returns false before parsing anything but "*", so ranges, "::/0" and
// a bare port cannot match.
TEST(NoProxyTest, OnlyTheWildcardCoversAUrlWithoutAReadableHost) {
  const NoProxyTarget unreadable{std::nullopt, 443};
  EXPECT_TRUE(MatchesNoProxy("*", unreadable));
  EXPECT_TRUE(MatchesNoProxy("example.com, *", unreadable));
  EXPECT_FALSE(MatchesNoProxy("example.com,10.0.0.0/8,::/0,:443", unreadable));
  EXPECT_FALSE(MatchesNoProxy("", unreadable));
}

}  // namespace
}  // namespace tepsil::http
