#include "client/http/redirect.h"

#include <gtest/gtest.h>

#include "client/http/request_head.h"

namespace tepsil::http {
namespace {

TEST(RedirectTest, ActionByStatusAndMethod) {
  using enum RedirectAction;
  struct Case {
    int status;
    const char* method;
    RedirectAction action;
  } cases[] = {
      {301, "POST", kGetWithoutBody}, {302, "POST", kGetWithoutBody}, {303, "POST", kGetWithoutBody},
      {307, "POST", kRepeat},         {308, "POST", kRepeat},         {301, "PUT", kRepeat},
      {302, "GET", kRepeat},          {303, "PUT", kGetWithoutBody},  {303, "HEAD", kRepeat},
      {300, "POST", kNone},           {304, "POST", kNone},           {305, "POST", kNone},
      {306, "POST", kNone},           {309, "POST", kNone},           {200, "POST", kNone},
      {201, "POST", kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RedirectActionFor(c.status, c.method), c.action) << c.status << " " << c.method;
}

TEST(RedirectTest, ResolvingLocations) {
  using enum LocationTarget::Kind;
  const char* base = "https://tepsil.example/api/tepsil";
  struct Case {
    const char* location;
    LocationTarget::Kind kind;
    const char* url;
  } cases[] = {
      // Absolute and relative references.
      {"https://other.example/x", kUrl, "https://other.example/x"},
      {"http://127.0.0.1:8080/a?b=c", kUrl, "http://127.0.0.1:8080/a?b=c"},
      {"/next", kUrl, "https://tepsil.example/next"},
      {"next", kUrl, "https://tepsil.example/api/next"},
      {"../up", kUrl, "https://tepsil.example/up"},
      {"../../../../up", kUrl, "https://tepsil.example/up"},
      {"/a/./b/../c", kUrl, "https://tepsil.example/a/c"},
      {"/a/%2E/b/%2e%2E/c", kUrl, "https://tepsil.example/a/c"},
      {"?q=1", kUrl, "https://tepsil.example/api/tepsil?q=1"},
      {"//elsewhere.example:444/p", kUrl, "https://elsewhere.example:444/p"},
      {"1a:b", kUrl, "https://tepsil.example/api/1a:b"},
      {"HTTPS://Tepsil.EXAMPLE/X", kUrl, "https://tepsil.example/X"},
      // "https:" alone keeps the base's scheme relative; another scheme
      // names a host, however many slashes follow.
      {"https:next", kUrl, "https://tepsil.example/api/next"},
      {"https:/next", kUrl, "https://tepsil.example/next"},
      {"http:other.example/x", kUrl, "http://other.example/x"},
      {"https:///other.example/x", kUrl, "https://other.example/x"},
      {"\\\\other.example\\x\\y?a\\b", kUrl, "https://other.example/x/y?a\\b"},
      // Default ports go, others stay in decimal.
      {"https://tepsil.example:443/x", kUrl, "https://tepsil.example/x"},
      {"https://tepsil.example:/x", kUrl, "https://tepsil.example/x"},
      {"http://tepsil.example:0080/x", kUrl, "http://tepsil.example/x"},
      {"https://tepsil.example:08443", kUrl, "https://tepsil.example:8443/"},
      {"https://[::1]:8443/x", kUrl, "https://[::1]:8443/x"},
      {"https://%74epsil.example/x", kUrl, "https://tepsil.example/x"},
      // The fragment is never sent.
      {"/next#a b", kUrl, "https://tepsil.example/next"},
      {"#top", kUrl, "https://tepsil.example/api/tepsil"},
      {"https://other.example/x?y#z", kUrl, "https://other.example/x?y"},
      // User info is dropped, however it is written.
      {"https://alice:secret@tepsil.example/next", kUrl, "https://tepsil.example/next"},
      {"https://us er@tepsil.example/next", kUrl, "https://tepsil.example/next"},
      {"https://a@b:c@tepsil.example/next", kUrl, "https://tepsil.example/next"},
      {"//@tepsil.example/next", kUrl, "https://tepsil.example/next"},
      // Bytes with no place in a URL are percent-encoded where they stand;
      // tabs and line breaks inside and controls around the value go.
      {"/a b", kUrl, "https://tepsil.example/a%20b"},
      {"/caf\xc3\xa9", kUrl, "https://tepsil.example/caf%C3%A9"},
      {"/caf\xc3\xa9?q=\xc3\xa9", kUrl, "https://tepsil.example/caf%C3%A9?q=%C3%A9"},
      {"/\xff\x01\x7f", kUrl, "https://tepsil.example/%FF%01%7F"},
      {"/\"<>`{}'?\"<>`{}'", kUrl, "https://tepsil.example/%22%3C%3E%60%7B%7D'?%22%3C%3E`{}%27"},
      {"/a%zz|^?%", kUrl, "https://tepsil.example/a%zz|^?%"},
      {" \x01/x\ty\r\n ", kUrl, "https://tepsil.example/xy"},
      // Other schemes.
      {"ftp://files.example/x", kSchemeNotAllowed, ""},
      {"mailto:someone@tepsil.example", kSchemeNotAllowed, ""},
      // Nothing to follow: no value, no host, a host that is not a plain
      // ASCII name or IP literal, a port out of range.
      {"", kUnusable, ""},
      {" \t ", kUnusable, ""},
      {"http://", kUnusable, ""},
      {"https://user@/x", kUnusable, ""},
      {"http:", kUnusable, ""},
      {"https://bad host/", kUnusable, ""},
      {"https://caf\xc3\xa9.example/", kUnusable, ""},
      {"https://bad%2Fhost/", kUnusable, ""},
      {"https://[::1/", kUnusable, ""},
      {"https://[::1]x/", kUnusable, ""},
      {"https://tepsil.example:65536/", kUnusable, ""},
      {"https://tepsil.example:0/", kUnusable, ""},
      {"https://tepsil.example:8a/", kUnusable, ""},
      {"https://tepsil.example:1:2/", kUnusable, ""},
  };
  for (const Case& c : cases) {
    LocationTarget target = ResolveLocation(base, c.location);
    EXPECT_EQ(target.kind, c.kind) << c.location;
    EXPECT_EQ(target.url, c.url) << c.location;
  }
}

TEST(RedirectTest, ResolvedUrlsResolveToThemselves) {
  // A hop's URL is the base of the next; resolving it again changes nothing.
  const char* bases[] = {"https://tepsil.example/api/tepsil", "http://127.0.0.1:8080/a/b?c=d",
                         "https://[::1]:8443/"};
  const char* locations[] = {"/caf\xc3\xa9?q= x", "https://Alice@TEPSIL.example:443/a/../b#f", "x/%2e%2e/y",
                             "//[0:0::1]/p", "?"};
  for (const char* base : bases) {
    for (const char* location : locations) {
      LocationTarget first = ResolveLocation(base, location);
      ASSERT_EQ(first.kind, LocationTarget::Kind::kUrl) << base << " " << location;
      LocationTarget again = ResolveLocation(base, first.url);
      EXPECT_EQ(again.kind, LocationTarget::Kind::kUrl) << first.url;
      EXPECT_EQ(again.url, first.url);
      EXPECT_TRUE(AuthorityOf(first.url).has_value()) << first.url;
    }
  }
}

}  // namespace
}  // namespace tepsil::http
