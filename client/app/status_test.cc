/*
 * Tests of the status helpers: which codes count as success, the exact text StatusText gives for
 * codes with and without a phrase, and how many codes ReasonPhrase knows and where they lie.
 */
#include "client/app/status.h"

#include <gtest/gtest.h>

namespace tepsil {
namespace {

TEST(StatusTest, SuccessIsExactlyTwoHundreds) {
  // Both ends of the range, 200 and 299, must succeed, while 199 and 300 just outside it must not.
  for (int status : {200, 201, 204, 299}) EXPECT_TRUE(IsSuccessStatus(status)) << status;
  for (int status : {100, 101, 199, 300, 302, 404, 500, 999}) EXPECT_FALSE(IsSuccessStatus(status)) << status;
}

TEST(StatusTest, StatusTexts) {
  // Most unlisted codes here sit right beside listed ones (103, 306, 419, 420, 427, 430, 509,
  // 512), so a table entry that slipped by one would show up as a wrong text; the phrases are
  // compared letter for letter, spelling and hyphens included.
  const std::pair<int, const char*> cases[] = {
      {100, "100 Continue"},
      {101, "101 Switching Protocols"},
      {102, "102 Processing"},
      {103, "103 <unknown status code>"},
      {200, "200 OK"},
      {203, "203 Non Authoritative Information"},
      {207, "207 Multi-Status"},
      {208, "208 Already Reported"},
      {226, "226 IM Used"},
      {299, "299 <unknown status code>"},
      {300, "300 Multiple Choices"},
      {302, "302 Found"},
      {304, "304 Not Modified"},
      {305, "305 Use Proxy"},
      {306, "306 <unknown status code>"},
      {307, "307 Temporary Redirect"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {407, "407 Proxy Authentication Required"},
      {413, "413 Payload Too Large"},
      {414, "414 URI Too Long"},
      {416, "416 Range Not Satisfiable"},
      {418, "418 I'm a teapot"},
      {419, "419 <unknown status code>"},
      {420, "420 <unknown status code>"},
      {421, "421 Misdirected Request"},
      {422, "422 Unprocessable Entity"},
      {425, "425 Too Early"},
      {427, "427 <unknown status code>"},
      {428, "428 Precondition Required"},
      {429, "429 Too Many Requests"},
      {430, "430 <unknown status code>"},
      {431, "431 Request Header Fields Too Large"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {505, "505 HTTP Version Not Supported"},
      {506, "506 Variant Also Negotiates"},
      {508, "508 Loop Detected"},
      {509, "509 <unknown status code>"},
      {510, "510 Not Extended"},
      {511, "511 Network Authentication Required"},
      {512, "512 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  // StatusText returns a std::string, so EXPECT_EQ compares its contents with the literal, not
  // pointers.
  for (const auto& [status, text] : cases) EXPECT_EQ(StatusText(status), text);
}

// Scans every code from 0 to 999 and asks each one in range 100..511 to be the only kind with a
// phrase; adding or dropping any entry changes the count of 61 and fails here.
TEST(StatusTest, TableHasSixtyOneEntriesBetween100And511) {
  int entries = 0;
  for (int status = 0; status < 1000; ++status) {
    if (ReasonPhrase(status)) {
      ++entries;
      EXPECT_GE(status, 100);
      EXPECT_LE(status, 511);
    }
  }
  EXPECT_EQ(entries, 61);
}

}  // namespace
}  // namespace tepsil
