#include "client/http/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace tepsil::http {
namespace {

TEST(EnvironmentTest, MapEnvironmentTellsEmptyFromUnset) {
  const MapEnvironment env{{"EMPTY", ""}, {"SET", "value"}};
  EXPECT_EQ(env.Get("EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env.Get("SET"), std::optional<std::string>("value"));
  EXPECT_EQ(env.Get("UNSET"), std::nullopt);
  EXPECT_EQ(env.Get("set"), std::nullopt);
}

TEST(EnvironmentTest, ProcessEnvironmentReadsRawBytes) {
  ASSERT_EQ(setenv("TEPSIL_ENV_TEST_VALUE", "a\xff=b", 1), 0);
  ASSERT_EQ(setenv("TEPSIL_ENV_TEST_EMPTY", "", 1), 0);
  ASSERT_EQ(unsetenv("TEPSIL_ENV_TEST_UNSET"), 0);
  const ProcessEnvironment env;
  EXPECT_EQ(env.Get("TEPSIL_ENV_TEST_VALUE"), std::optional<std::string>("a\xff=b"));
  EXPECT_EQ(env.Get("TEPSIL_ENV_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env.Get("TEPSIL_ENV_TEST_UNSET"), std::nullopt);
}

TEST(EnvironmentTest, ProcessEnvironmentNamesThatCannotExist) {
  // getenv("A=B") would find a variable "A" whose value starts with "B".
  ASSERT_EQ(setenv("TEPSIL_ENV_TEST_PREFIX", "B-value", 1), 0);
  const ProcessEnvironment env;
  EXPECT_EQ(env.Get("TEPSIL_ENV_TEST_PREFIX=B"), std::nullopt);
  EXPECT_EQ(env.Get(std::string_view("TEPSIL_ENV_TEST_PREFIX\0x", 24)), std::nullopt);
  EXPECT_EQ(env.Get(""), std::nullopt);
}

TEST(EnvironmentTest, GetTextUpperFirst) {
  struct Case {
    const char* name;
    MapEnvironment env;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"both set: upper wins", {{"ALL_PROXY", "upper"}, {"all_proxy", "lower"}}, "upper"},
      {"only lower", {{"all_proxy", "lower"}}, "lower"},
      {"upper empty hides lower", {{"ALL_PROXY", ""}, {"all_proxy", "lower"}}, ""},
      {"upper not UTF-8: lower", {{"ALL_PROXY", "up\xffper"}, {"all_proxy", "lower"}}, "lower"},
      {"upper not UTF-8, no lower", {{"ALL_PROXY", "up\xffper"}}, std::nullopt},
      {"both not UTF-8", {{"ALL_PROXY", "\xff"}, {"all_proxy", "\xfe"}}, std::nullopt},
      {"upper non-ASCII text", {{"ALL_PROXY", "pr\xc3\xb6xy"}, {"all_proxy", "lower"}}, "pr\xc3\xb6xy"},
      {"mixed case is neither", {{"All_Proxy", "mixed"}}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTextUpperFirst(c.env, "ALL_PROXY"), c.expected) << c.name;
}

TEST(EnvironmentTest, IsUtf8Text) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xc2\x80", true},                  // U+0080
      {"\xdf\xbf", true},                  // U+07FF
      {"\xe0\xa0\x80", true},              // U+0800
      {"\xed\x9f\xbf", true},              // U+D7FF
      {"\xee\x80\x80", true},              // U+E000
      {"\xef\xbf\xbf", true},              // U+FFFF
      {"\xf0\x90\x80\x80", true},          // U+10000
      {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
      {"\x80", false},                     // lone continuation byte
      {"\xc0\xaf", false},                 // overlong "/"
      {"\xc1\xbf", false},                 // overlong
      {"\xe0\x9f\xbf", false},             // overlong U+07FF
      {"\xed\xa0\x80", false},             // surrogate U+D800
      {"\xf0\x8f\xbf\xbf", false},         // overlong U+FFFF
      {"\xf4\x90\x80\x80", false},         // U+110000
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\xc3", false},                     // truncated at the end
      {"\xe2\x82", false},
      {"\xe2\x82x", false},                // bad continuation
      {"ok \xc3\xa9 then \xff", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsUtf8Text(bytes), valid) << testing::PrintToString(bytes);
}

}  // namespace
}  // namespace tepsil::http
