#include "client/json/unexpected_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "client/json/response_reader.h"
#include "client/json/json_scanner.h"

namespace tepsil {
namespace {

// A body and the display text of the error that reading it ends with.
// Bodies that open with {"code": have the unexpected value where the code
// should be ("expected a string"); the others have it where the record
// should be ("expected struct TepsilResponse").
struct Case {
  std::string_view body;
  std::string_view display;
};

const Case kCases[] = {
    // Integers.
    {R"({"code":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
    {R"({"code":0})", "invalid type: integer `0`, expected a string at line 1 column 9"},
    {R"({"code":-5})", "invalid type: integer `-5`, expected a string at line 1 column 10"},
    {R"({"code":12x})", "invalid type: integer `12`, expected a string at line 1 column 10"},
    {R"({"code":18446744073709551615})",
     "invalid type: integer `18446744073709551615`, expected a string at line 1 column 28"},
    {R"({"code":-9223372036854775808})",
     "invalid type: integer `-9223372036854775808`, expected a string at line 1 column 28"},
    {"-12", "invalid type: integer `-12`, expected struct TepsilResponse at line 1 column 3"},
    // Integers that are floating point: negative zero, and past 64 bits.
    {R"({"code":-0})", "invalid type: floating point `-0.0`, expected a string at line 1 column 10"},
    {R"({"code":18446744073709551616})",
     "invalid type: floating point `1.8446744073709552e+19`, expected a string at line 1 column 28"},
    {R"({"code":-9223372036854775809})",
     "invalid type: floating point `-9.223372036854776e+18`, expected a string at line 1 column 28"},
    {R"({"code":123456789012345678901234567890})",
     "invalid type: floating point `1.2345678901234568e+29`, expected a string at line 1 column 38"},
    // Fractions and exponents.
    {R"({"code":1.5})", "invalid type: floating point `1.5`, expected a string at line 1 column 11"},
    {R"({"code":1.5.})", "invalid type: floating point `1.5`, expected a string at line 1 column 11"},
    {R"({"code":-0.0})", "invalid type: floating point `-0.0`, expected a string at line 1 column 12"},
    {R"({"code":1E2})", "invalid type: floating point `100.0`, expected a string at line 1 column 11"},
    {R"({"code":1e+2})", "invalid type: floating point `100.0`, expected a string at line 1 column 12"},
    {R"({"code":25e-4})", "invalid type: floating point `0.0025`, expected a string at line 1 column 13"},
    {R"({"code":1e20})", "invalid type: floating point `1e+20`, expected a string at line 1 column 12"},
    {R"({"code":0.000001})", "invalid type: floating point `1e-6`, expected a string at line 1 column 16"},
    // The value as computed, one unit in the last place off the number written.
    {R"({"code":1e-30})", "invalid type: floating point `9.999999999999999e-31`, expected a string at line 1 column 13"},
    // Fraction digits past 64 bits are dropped.
    {R"({"code":1.000000000000000000000000009})",
     "invalid type: floating point `1.0`, expected a string at line 1 column 37"},
    {R"({"code":1.7976931348623157e308})",
     "invalid type: floating point `1.7976931348623157e+308`, expected a string at line 1 column 30"},
    {R"({"code":5e-324})", "invalid type: floating point `5e-324`, expected a string at line 1 column 14"},
    {R"({"code":1e-400})", "invalid type: floating point `0.0`, expected a string at line 1 column 14"},
    {R"({"code":-1e-400})", "invalid type: floating point `-0.0`, expected a string at line 1 column 15"},
    {R"({"code":0e99999999999})", "invalid type: floating point `0.0`, expected a string at line 1 column 21"},
    {R"({"code":1e-99999999999})", "invalid type: floating point `0.0`, expected a string at line 1 column 22"},
    {R"({"code":-1e-99999999999})", "invalid type: floating point `-0.0`, expected a string at line 1 column 23"},
    // Too large.
    {R"({"code":1e400})", "number out of range at line 1 column 13"},
    {R"({"code":2e308})", "number out of range at line 1 column 13"},
    {R"({"code":-2e308})", "number out of range at line 1 column 14"},
    {R"({"code":1.7976931348623159e308})", "number out of range at line 1 column 30"},
    {R"({"code":1e2147483647})", "number out of range at line 1 column 20"},
    {R"({"code":1e99999999999})", "number out of range at line 1 column 20"},
    {R"({"code":0.1e99999999999})", "number out of range at line 1 column 22"},
    // Malformed numbers.
    {R"({"code":01})", "invalid number at line 1 column 10"},
    {R"({"code":-01})", "invalid number at line 1 column 11"},
    {R"({"code":-})", "invalid number at line 1 column 10"},
    {R"({"code":-x})", "invalid number at line 1 column 10"},
    {R"({"code":1.})", "invalid number at line 1 column 11"},
    {R"({"code":1.e5})", "invalid number at line 1 column 11"},
    {R"({"code":1.5e})", "invalid number at line 1 column 13"},
    {R"({"code":1e+})", "invalid number at line 1 column 12"},
    {R"({"code":1.)", "EOF while parsing a value at line 1 column 10"},
    {R"({"code":-)", "EOF while parsing a value at line 1 column 9"},
    {R"({"code":1e)", "EOF while parsing a value at line 1 column 10"},
    {R"({"code":1e-)", "EOF while parsing a value at line 1 column 11"},
    // Literals.
    {R"({"code":true})", "invalid type: boolean `true`, expected a string at line 1 column 12"},
    {R"({"code":false})", "invalid type: boolean `false`, expected a string at line 1 column 13"},
    {R"({"code":null})", "invalid type: null, expected a string at line 1 column 12"},
    {R"({"code":nulll})", "invalid type: null, expected a string at line 1 column 12"},
    {"null", "invalid type: null, expected struct TepsilResponse at line 1 column 4"},
    {R"({"code":nul})", "expected ident at line 1 column 12"},
    {R"({"code":falsy})", "expected ident at line 1 column 13"},
    {R"({"code":tru)", "EOF while parsing a value at line 1 column 11"},
    // Arrays and objects are not entered.
    {R"({"code":[]})", "invalid type: sequence, expected a string at line 1 column 8"},
    {R"({"code":[1,)", "invalid type: sequence, expected a string at line 1 column 8"},
    {R"({"code":{}})", "invalid type: map, expected a string at line 1 column 8"},
    // No value at all.
    {R"({"code":x})", "expected value at line 1 column 9"},
    {R"({"code":+1})", "expected value at line 1 column 9"},
    // Strings, in their debugging form.
    {R"("abc")", R"(invalid type: string "abc", expected struct TepsilResponse at line 1 column 5)"},
    {R"("\u0041\t")", R"(invalid type: string "A\t", expected struct TepsilResponse at line 1 column 10)"},
    {R"("\u0001")", R"(invalid type: string "\u{1}", expected struct TepsilResponse at line 1 column 8)"},
    {"\"e\xcc\x81\\u00e9\\\"\\\\\\/\\u0000\\uE000\"",
     "invalid type: string \"e\\u{301}\xc3\xa9\\\"\\\\/\\0\\u{e000}\", expected struct TepsilResponse at line 1 column "
     "29"},
    // A failure while reading the string found is passed on.
    {R"("abc)", "EOF while parsing a string at line 1 column 4"},
    {R"("\x")", "invalid escape at line 1 column 3"},
    // Lines and columns count from the last line feed.
    {"{\"code\":\n\n  5}", "invalid type: integer `5`, expected a string at line 3 column 3"},
    {"{\"code\":\r\n[]}", "invalid type: sequence, expected a string at line 2 column 0"},
};

// Runs the invalid-type failure on the value of `body`, as the reader
// reaches it.
std::string DisplayOfInvalidTypeFailure(std::string_view body) {
  constexpr std::string_view kCodeMember = R"({"code":)";
  bool in_code = body.starts_with(kCodeMember);
  JsonScanner scanner(body);
  if (in_code) scanner.Advance(kCodeMember.size());
  scanner.SkipWhiteSpace();
  return InvalidTypeFailure(scanner, in_code ? kExpectString : kExpectRecord).DisplayText();
}

TEST(InvalidTypeFailureTest, DescribesOrRejectsTheValueFound) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DisplayOfInvalidTypeFailure(c.body), c.display) << "for the body " << c.body;
  }
}

// The same bodies through the whole document reading, as the main routine
// reads them: the reader must reach the failure with the read position on
// the value, and hand its display text on unchanged.
TEST(InvalidTypeFailureTest, ThroughTheDocumentReading) {
  for (const Case& c : kCases) {
    Result<TepsilResponse> read = ReadTepsilResponse(c.body);
    ASSERT_FALSE(read.ok()) << "for the body " << c.body;
    EXPECT_EQ(read.error().message(), c.display) << "for the body " << c.body;
    EXPECT_TRUE(read.error().causes().empty()) << "for the body " << c.body;
  }
}

}  // namespace
}  // namespace tepsil
