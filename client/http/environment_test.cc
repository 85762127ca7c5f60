/*
 * Tests both Environment implementations and GetTextUpperFirst, which is built on them.
 * MapEnvironment and ProcessEnvironment must both tell a variable set to "" from an unset one. The
 * ProcessEnvironment tests change this process's real environment through setenv and unsetenv.
 */
#include "client/http/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "client/testing/map_environment.h"

namespace tepsil::http {
namespace {

TEST(EnvironmentTest, MapEnvironmentTellsEmptyFromUnset) {
  const MapEnvironment env{{"EMPTY", ""}, {"SET", "value"}};
  EXPECT_EQ(env.Get("EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env.Get("SET"), std::optional<std::string>("value"));
  EXPECT_EQ(env.Get("UNSET"), std::nullopt);
  // Lookup is case-sensitive, so "set" does not find "SET".
  EXPECT_EQ(env.Get("set"), std::nullopt);
}

TEST(EnvironmentTest, ProcessEnvironmentReadsRawBytes) {
  // The value holds a byte that is not UTF-8 and an "=", and Get must return both unchanged, since
  // it checks neither.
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
  // Get refuses a name holding "=" before it calls getenv, so the prefix variable is not found.
  EXPECT_EQ(env.Get("TEPSIL_ENV_TEST_PREFIX=B"), std::nullopt);
  // The length 24 keeps the NUL and the byte after it in the view; the NUL would cut the C string
  // short, so Get refuses the name.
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

}  // namespace
}  // namespace tepsil::http
