#include "client/http/redirect.h"

#include <gtest/gtest.h>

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

TEST(RedirectTest, DroppingTheBodyDropsItsFourHeaders) {
  std::vector<std::pair<std::string, std::string>> headers{
      {"content-type", "application/json"}, {"accept", "*/*"},        {"content-length", "5"},
      {"content-encoding", "gzip"},         {"x-kept", "1"},           {"transfer-encoding", "chunked"},
  };
  DropBodyHeaders(headers);
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"accept", "*/*"}, {"x-kept", "1"}}));
}

TEST(RedirectTest, ResolvingLocations) {
  using enum LocationTarget::Kind;
  const char* base = "https://tepsil.example/api/tepsil";
  struct Case {
    const char* location;
    LocationTarget::Kind kind;
    const char* url;
  } cases[] = {
      {"https://other.example/x", kUrl, "https://other.example/x"},
      {"http://127.0.0.1:8080/a?b=c", kUrl, "http://127.0.0.1:8080/a?b=c"},
      {"/next", kUrl, "https://tepsil.example/next"},
      {"next", kUrl, "https://tepsil.example/api/next"},
      {"../up", kUrl, "https://tepsil.example/up"},
      {"?q=1", kUrl, "https://tepsil.example/api/tepsil?q=1"},
      {"//elsewhere.example:444/p", kUrl, "https://elsewhere.example:444/p"},
      {"/a b", kUrl, "https://tepsil.example/a%20b"},
      {"HTTPS://tepsil.example/x", kUrl, "https://tepsil.example/x"},
      {"ftp://files.example/x", kSchemeNotAllowed, "ftp://files.example/x"},
      {"mailto:someone@tepsil.example", kSchemeNotAllowed, "mailto:someone@tepsil.example"},
      {"", kUnusable, ""},
      {"/caf\xc3\xa9", kUnusable, ""},
      {"/a\x01", kUnusable, ""},
      {"http://", kUnusable, ""},
      {"https://bad host/", kUnusable, ""},
  };
  for (const Case& c : cases) {
    LocationTarget target = ResolveLocation(base, c.location);
    EXPECT_EQ(target.kind, c.kind) << c.location;
    if (c.kind != kUnusable) {
      EXPECT_EQ(target.url, c.url) << c.location;
    }
  }
}

}  // namespace
}  // namespace tepsil::http
