/*
 * Checks the response reader from the outside through tables of bodies and expected outcomes. Each
 * table row goes through Outcome, which calls ReadTepsilResponse and turns the result into either
 * "ok: " plus the code or the failure's whole message, so one string comparison covers the value,
 * the error text and its line and column. One test calls ReadResponseDocument on a JsonScanner to
 * see where the read position ends. The last two tests build very large bodies to drive the
 * skipper and the string decoder far past small inputs.
 */
#include "client/json/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "client/json/json_scanner.h"

namespace tepsil {
namespace {

using namespace std::string_literals;

// "ok: <code>" on success, else the failure's whole message.
std::string Outcome(std::string_view body) {
  // The header promises that a failure's message is the JSON read error's display text, so the
  // returned message can be compared whole against the table's expected text.
  Result<TepsilResponse> read = ReadTepsilResponse(body);
  if (!read.ok()) {
    // Checked on every failing row, so each error case in the tables also checks that a failure
    // carries no causes; the body is streamed so a failure names its row.
    EXPECT_TRUE(read.error().causes().empty()) << "body: " << body;
    return read.error().message();
  }
  // The "ok: " prefix keeps every success distinct from any error message, and it keeps an empty
  // code visible: {"code":""} gives "ok: ".
  return "ok: " + read.value().code;
}

// One table row. The fields are std::string so that bodies built with the s suffix, such as one
// ending in '\0', keep every byte, embedded NUL included.
struct Case {
  std::string body;
  std::string outcome;
};

// EXPECT rather than ASSERT, so every row runs even after one fails, and each failure reports its
// own body.
void ExpectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.body), c.outcome) << "body: " << c.body;
}

// Document-level rules and string decoding. Only space, tab, line feed and carriage return may
// follow the record, so \f, \v and NUL are trailing characters. For {"code":"abc"}x, the x sits at
// index 14 and is reported at the next position, column 15.
TEST(ResponseReaderTest, DocumentAndStrings) {
  ExpectOutcomes({
      {R"({"code":"abc"})", "ok: abc"},
      {R"({"code":""})", "ok: "},
      {"{\"code\":\"abc\"} \r\n", "ok: abc"},
      {"\t\r\n {\"code\":\"abc\"}", "ok: abc"},
      {R"({"code":"abc"}x)", "trailing characters at line 1 column 15"},
      {"{\"code\":\"abc\"}\nx", "trailing characters at line 2 column 1"},
      {"{\"code\":\"abc\"}\r\nx", "trailing characters at line 2 column 1"},
      {"{\"code\":\"abc\"}\f", "trailing characters at line 1 column 15"},
      {"{\"code\":\"abc\"}\v", "trailing characters at line 1 column 15"},
      {"{\"code\":\"abc\"}"s + '\0', "trailing characters at line 1 column 15"},
      {R"(["abc"] ])", "trailing characters at line 1 column 9"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{\"code\":\"a\"}", "expected value at line 1 column 1"},
      {"\xC2\xA0{\"code\":\"a\"}", "expected value at line 1 column 1"},
      {"{}", "missing field `code` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct TepsilResponse with 1 element at line 1 column 2"},
      {R"({"code":"a\u00e9"})", "ok: a\xC3\xA9"},
      {R"({"code":"\u0041\u07FF\uFFFF"})", "ok: A\xDF\xBF\xEF\xBF\xBF"},
      {R"({"code":"\ud83d\ude00"})", "ok: \xF0\x9F\x98\x80"},
      {R"({"code":"\uDBFF\uDFFF"})", "ok: \xF4\x8F\xBF\xBF"},
      {R"({"code":"\/\b\f\n\r\t\"\\"})", "ok: /\b\f\n\r\t\"\\"},
      {R"({"code":"\u0000"})", "ok: "s + '\0'},
      {R"({"code":"plain \"mixed\" \u00e9 plain"})", "ok: plain \"mixed\" \xC3\xA9 plain"},
      {R"({"code":"\ude00"})", "lone leading surrogate in hex escape at line 1 column 15"},
      {R"({"code":"\ud83d"})", "unexpected end of hex escape at line 1 column 16"},
      {R"({"code":"\ud83d\n"})", "unexpected end of hex escape at line 1 column 17"},
      {R"({"code":"\ud83d\u0041"})", "lone leading surrogate in hex escape at line 1 column 21"},
      {R"({"code":"\ud83d\ud83d"})", "lone leading surrogate in hex escape at line 1 column 21"},
      {R"({"code":"\ud83d)", "EOF while parsing a string at line 1 column 15"},
      {R"({"code":"\ud83d\)", "EOF while parsing a string at line 1 column 16"},
      {R"({"code":"\ud83d\u12)", "EOF while parsing a string at line 1 column 19"},
      {R"({"code":"\x"})", "invalid escape at line 1 column 11"},
      {R"({"code":"\U0041"})", "invalid escape at line 1 column 11"},
      {R"({"code":"\u12G4"})", "invalid escape at line 1 column 15"},
      {R"({"code":"\u12"})", "invalid escape at line 1 column 15"},
      {R"({"code":"\u1"})", "EOF while parsing a string at line 1 column 14"},
      {R"({"code":"\)", "EOF while parsing a string at line 1 column 10"},
      {R"({"code":"abc)", "EOF while parsing a string at line 1 column 12"},
      {"{\"code\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"{\"code\":\"a\x1F\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"{\"code\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"code\":\"a\x7F\"}", "ok: a\x7F"},
      {"{\"code\":\"\xFF\"}", "invalid unicode code point at line 1 column 11"},
      {"{\"code\":\"\xC0\x80\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"code\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 13"},
      {"{\"code\":\"\xF4\x90\x80\x80\"}", "invalid unicode code point at line 1 column 14"},
      // Raw bytes that only fail together with the decoded part of the text.
      {"{\"code\":\"\\u0041\xE2\x82\"}", "invalid unicode code point at line 1 column 18"},
      {"{\"code\":\"\xE2\x82\\u0041\"}", "invalid unicode code point at line 1 column 18"},
      {"[\"\xE2\x82\xAC\"]", "ok: \xE2\x82\xAC"},
  });
}

// The two accepted shapes and everything else at the top level. An array must hold exactly one
// string. A second element is reported as trailing characters, not as a length error, and a lone
// comma before ']' is a trailing comma. Any scalar at the top level is an invalid type "expected
// struct TepsilResponse", placed after the value: null ends at index 4, giving column 4.
TEST(ResponseReaderTest, ShapeDispatchAndArrayForm) {
  ExpectOutcomes({
      {R"(["abc"])", "ok: abc"},
      {R"([""])", "ok: "},
      {R"([ "abc" ])", "ok: abc"},
      {"[\r\n\t\"abc\"\n]\n", "ok: abc"},
      {"[]", "invalid length 0, expected struct TepsilResponse with 1 element at line 1 column 2"},
      {"[ ]", "invalid length 0, expected struct TepsilResponse with 1 element at line 1 column 3"},
      {"[\n]", "invalid length 0, expected struct TepsilResponse with 1 element at line 2 column 1"},
      {R"(["a","b"])", "trailing characters at line 1 column 6"},
      {R"(["a",])", "trailing comma at line 1 column 6"},
      {R"([ "a" , ])", "trailing comma at line 1 column 9"},
      {R"(["a",)", "trailing characters at line 1 column 5"},
      {R"(["a", )", "trailing characters at line 1 column 6"},
      {R"(["a")", "EOF while parsing a list at line 1 column 4"},
      {R"(["a"x])", "trailing characters at line 1 column 5"},
      {R"(["a"}])", "trailing characters at line 1 column 5"},
      {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
      {"[1,]", "invalid type: integer `1`, expected a string at line 1 column 2"},
      {"[,]", "expected value at line 1 column 2"},
      {R"([["a"]])", "invalid type: sequence, expected a string at line 1 column 1"},
      {R"([{"code":"a"}])", "invalid type: map, expected a string at line 1 column 1"},
      {"[true]", "invalid type: boolean `true`, expected a string at line 1 column 5"},
      {R"(["a\x"])", "invalid escape at line 1 column 5"},
      {"123", "invalid type: integer `123`, expected struct TepsilResponse at line 1 column 3"},
      {"null", "invalid type: null, expected struct TepsilResponse at line 1 column 4"},
      {"  false  ", "invalid type: boolean `false`, expected struct TepsilResponse at line 1 column 7"},
      {R"("abc")", "invalid type: string \"abc\", expected struct TepsilResponse at line 1 column 5"},
      {"x", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"  [", "EOF while parsing a list at line 1 column 3"},
      {"\n\n[", "EOF while parsing a list at line 3 column 1"},
  });
}

TEST(ResponseReaderTest, ObjectForm) {
  ExpectOutcomes({
      {R"({"code":"x"})", "ok: x"},
      {R"({"code":""})", "ok: "},
      {R"({ "code" : "x" })", "ok: x"},
      {"{\n\t\"code\"\r\n:\n\"x\"\n}", "ok: x"},
      {R"({"\u0063ode":"x"})", "ok: x"},
      {R"({"cod\u0065":"x","\u0063\u006f\u0064\u0065":"y"})", "duplicate field `code` at line 1 column 43"},
      {R"({"x":1,"code":"y"})", "ok: y"},
      {R"({"x":1,"x":[2],"code":"a"})", "ok: a"},
      {R"({"code":"a","x":1})", "ok: a"},
      {"{}", "missing field `code` at line 1 column 2"},
      {"{ }", "missing field `code` at line 1 column 3"},
      {R"({"x":1})", "missing field `code` at line 1 column 7"},
      {R"({"x":1}})", "missing field `code` at line 1 column 7"},
      {R"({"Code":"x"})", "missing field `code` at line 1 column 12"},
      {R"({"code ":"x"})", "missing field `code` at line 1 column 13"},
      {R"({"cod":"x"})", "missing field `code` at line 1 column 11"},
      {R"({"code":1})", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"code":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"code":[]})", "invalid type: sequence, expected a string at line 1 column 8"},
      {R"({"code":{}})", "invalid type: map, expected a string at line 1 column 8"},
      {R"({"code":x})", "expected value at line 1 column 9"},
      {R"({"code":"a","code":"b"})", "duplicate field `code` at line 1 column 18"},
      {R"({"code":"a","code" :"b"})", "duplicate field `code` at line 1 column 19"},
      {"{\"code\":\"a\",\"code\"\n:\"b\"}", "duplicate field `code` at line 2 column 0"},
      {R"({"code":"a","x":1,"code":"b"})", "duplicate field `code` at line 1 column 24"},
      // The second "code" fails before its value is looked at.
      {R"({"code":"a","code":})", "duplicate field `code` at line 1 column 18"},
      {R"({"code":"a","code"})", "duplicate field `code` at line 1 column 19"},
      {R"({"code":"a",})", "trailing comma at line 1 column 13"},
      {"{\"code\":\"a\",\n}", "trailing comma at line 2 column 1"},
      {R"({"code":"a",,})", "key must be a string at line 1 column 13"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {R"({"code" "a"})", "expected `:` at line 1 column 9"},
      {R"({"code":"a" "x":1})", "expected `,` or `}` at line 1 column 13"},
      {R"({"code":"a"])", "expected `,` or `}` at line 1 column 12"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{ \n", "EOF while parsing an object at line 2 column 0"},
      {R"({"code")", "EOF while parsing an object at line 1 column 7"},
      {R"({"code":"a")", "EOF while parsing an object at line 1 column 11"},
      {R"({"code":)", "EOF while parsing a value at line 1 column 8"},
      {R"({"code":"a",)", "EOF while parsing a value at line 1 column 12"},
      {R"({"code":"a", )", "EOF while parsing a value at line 1 column 13"},
      {R"({"co)", "EOF while parsing a string at line 1 column 4"},
      {"{\"c\x01ode\":\"a\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"{\"\xFF\":1,\"code\":\"a\"}", "invalid unicode code point at line 1 column 4"},
      {R"({"code":"a"}})", "trailing characters at line 1 column 13"},
  });
}

TEST(ResponseReaderTest, SkippedValues) {
  ExpectOutcomes({
      {R"({"x":[1,2,{"a":[true,null]}],"code":"ab"})", "ok: ab"},
      {R"({"x":{"code":5},"code":"ab"})", "ok: ab"},
      {R"({"x":{"code":5,"code":6}})", "missing field `code` at line 1 column 25"},
      {R"({"x":"\uD800\/\u00e9","code":"ab"})", "ok: ab"},
      {"{\"x\":\"\xFF\xFE\",\"code\":\"ab\"}", "ok: ab"},
      {"{\"\\u0078\":\"\x7F\",\"code\":\"ab\"}", "ok: ab"},
      {R"({"x":-0.0E-0,"y":[],"z":{},"code":"ab"})", "ok: ab"},
      {R"({"x":[ ],"y":{ },"z":[[],{}],"code":"ab"})", "ok: ab"},
      {R"({"x":0,"y":-1.25e+10,"z":7E7,"w":10,"code":"ab"})", "ok: ab"},
      {R"({"x":1234567890123456789012345678901234567890e123456789,"code":"ab"})", "ok: ab"},
      {"{\"x\" : \n[ 1 , \"a\" , { \"k\" : false } ] \n, \"code\":\"ab\"}", "ok: ab"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"x":tru)", "EOF while parsing a value at line 1 column 8"},
      {R"({"x":nulL})", "expected ident at line 1 column 9"},
      {R"({"x":fals})", "expected ident at line 1 column 10"},
      {R"({"x":truex})", "expected `,` or `}` at line 1 column 10"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":{"a"})", "expected `:` at line 1 column 10"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":"\x"})", "invalid escape at line 1 column 8"},
      {R"({"x":"\U0041"})", "invalid escape at line 1 column 8"},
      {R"({"x":"\u12G4"})", "invalid escape at line 1 column 12"},
      {R"({"x":"\u12"})", "invalid escape at line 1 column 12"},
      {R"({"x":"\u12")", "EOF while parsing a string at line 1 column 11"},
      {R"({"x":"\)", "EOF while parsing a string at line 1 column 7"},
      {R"({"x":"abc)", "EOF while parsing a string at line 1 column 9"},
      {"{\"x\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
      {"{\"x\":{\"a\x1F\":1}}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":-01})", "invalid number at line 1 column 8"},
      {R"({"x":-})", "invalid number at line 1 column 7"},
      {R"({"x":-)", "invalid number at line 1 column 6"},
      {R"({"x":-a})", "invalid number at line 1 column 7"},
      {R"({"x":1.})", "invalid number at line 1 column 8"},
      {R"({"x":1.)", "invalid number at line 1 column 7"},
      {R"({"x":1.e5})", "invalid number at line 1 column 8"},
      {R"({"x":1e})", "invalid number at line 1 column 8"},
      {R"({"x":1e+})", "invalid number at line 1 column 9"},
      {R"({"x":1e)", "invalid number at line 1 column 7"},
      {R"({"x":1E-)", "invalid number at line 1 column 8"},
      {R"({"x":+1})", "expected value at line 1 column 6"},
      {R"({"x":.5})", "expected value at line 1 column 6"},
      {"{\"x\":\xC3\xA9}", "expected value at line 1 column 6"},
      {R"({"x":1x})", "expected `,` or `}` at line 1 column 7"},
      {R"({"x":[1,]})", "expected value at line 1 column 9"},
      {R"({"x":[,]})", "expected value at line 1 column 7"},
      {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
      {R"({"x":{,}})", "key must be a string at line 1 column 7"},
      {R"({"x":[}})", "expected value at line 1 column 7"},
      {R"({"x":{]})", "key must be a string at line 1 column 7"},
      {R"({"x":[1}})", "expected `,` or `]` at line 1 column 8"},
      {R"({"x":{"a":1]})", "expected `,` or `}` at line 1 column 12"},
      {R"({"x":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"x": )", "EOF while parsing a value at line 1 column 6"},
      {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
      {R"({"x":[1,)", "EOF while parsing a value at line 1 column 8"},
      {R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
      {R"({"x":{"a")", "EOF while parsing an object at line 1 column 9"},
      {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
      {R"({"x":[{"a":[1]})", "EOF while parsing a list at line 1 column 15"},
      {"{\"x\":[1,\n 2,\n x]}", "expected value at line 3 column 2"},
  });
}

// Cases where the rules of lines, skipping and the record meet.
TEST(ResponseReaderTest, RulesTogether) {
  ExpectOutcomes({
      // A carriage return is an ordinary byte of the column.
      {"{\"code\":\"a\"\r\n,\"code\":\"b\"}", "duplicate field `code` at line 2 column 7"},
      {"\r\n\r\n{\"x\":tru}", "expected ident at line 3 column 9"},
      {"{\"x\":1,\r\n\"y\":01}", "invalid number at line 2 column 6"},
      // Columns count bytes, not characters.
      {"{\"\xC3\xA9\xE2\x82\xAC\":1,\"code\":\"\xF0\x9F\x98\x80\",}", "trailing comma at line 1 column 26"},
      {"{\"x\":\"\xC3\xA9\",\"code\":\"a\"x", "expected `,` or `}` at line 1 column 21"},
      {"{\"x\":\"\xE2\x82\xAC\n\xE2\x82\xAC\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      // A skipped value leaves nothing behind on the scratch stack that a
      // later key or code could be mistaken for.
      {R"({"code":"a","x":[[{"b":"\u0063ode"}]],"code":"b"})", "duplicate field `code` at line 1 column 44"},
      {R"({"x":[[[[{}]]]],"code":"\u0061b"})", "ok: ab"},
      {R"({"x":"\u0063","code":"\u0061b"})", "ok: ab"},
      {R"({"k\u0065y":[1],"\u0063ode":"\u0061","y":{"z":[]}})", "ok: a"},
      // Deep nesting inside the record's own value is not entered.
      {R"({"code":[[[[[[[[[[[[)", "invalid type: sequence, expected a string at line 1 column 8"},
  });
}

// ReadResponseDocument with a scanner made over the body directly, to see where reading stops
// rather than only the outcome.
TEST(ResponseReaderTest, ArrayLeavesTheReadPositionBehindTheBracket) {
  JsonScanner scanner(R"(["abc"])");
  JsonReadResult<TepsilResponse> read = ReadResponseDocument(scanner);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().code, "abc");
  // 7 is the whole length of ["abc"]: the closing ']' at index 6 has been consumed, and the
  // trailing check, finding nothing, moved no further.
  EXPECT_EQ(scanner.position(), 7u);
}

// depth opening bytes then depth closing bytes, e.g. depth 2 with '[' and ']' gives "[[]]".
std::string Nested(std::size_t depth, char open, char close) {
  std::string value(depth, open);
  value.append(depth, close);
  return value;
}

// Arrays and objects in turn, the outermost an array, `depth` levels deep
// around a 1; with `closed` of the levels closed, innermost first.
std::string Alternating(std::size_t depth, std::size_t closed) {
  // Built level by level from the outside in, then closed from the inside out.
  std::string value;
  // Even levels open an array and odd levels open an object with key "a", so depth 3 opens
  // `[{"a":[`.
  for (std::size_t level = 0; level < depth; ++level) value += level % 2 == 0 ? "[" : "{\"a\":";
  value += "1";
  // Post-decrement walks level from depth-1 down to depth-closed. With depth 3 and closed 3 it
  // appends ']', '}', ']', giving [{"a":[1]}]. With closed 2 it stops before level 0, giving
  // [{"a":[1]} with the outermost array still open.
  for (std::size_t level = depth; level-- > depth - closed;) value += level % 2 == 0 ? ']' : '}';
  return value;
}

// More levels inside a skipped member than the scratch stack holds before
// its storage moves to a mapping of its own (a byte a level, 2 MiB after
// doubling past 1 MiB): no call-stack growth (this would overflow the
// stack if each level cost a frame), linear time, and the kind of every
// open level still known when it is closed.
TEST(ResponseReaderTest, OverAMillionNestedBracketsInASkippedMember) {
  // Over a million levels, so a skipper that used one call frame per level would exhaust the call
  // stack.
  constexpr std::size_t kDepth = 1'100'000;
  const std::string prefix = "{\"x\":";
  std::string objects;
  // Objects only, each opened with key "a", to exercise the '}' side of the bracket stack at the
  // same depth.
  for (std::size_t i = 0; i < kDepth; ++i) objects += "{\"a\":";
  objects += "1";
  objects.append(kDepth, '}');
  const std::string alternating = Alternating(kDepth, kDepth);
  // Level 0 is an array, so the last closing byte of alternating is ']'. Making it '}' puts the
  // only mismatch at the very last byte of the skipped value, after a million correct closes.
  std::string wrong_outermost = alternating;
  wrong_outermost.back() = '}';
  // Never closed, so reading runs out mid-list; the expected column equals the body size because
  // the error sits at the end of a one-line body.
  const std::string unclosed = prefix + std::string(kDepth, '[');
  // Every level closed except the outermost array, so the EOF is again reported as inside a list,
  // at the body's end.
  const std::string outermost_open = prefix + Alternating(kDepth, kDepth - 1);

  // The expected column for wrong_outermost is its last byte's index plus one. That byte is at
  // prefix.size() + wrong_outermost.size() - 1, and the error is reported at the next position.
  const Case cases[] = {
      {prefix + Nested(kDepth, '[', ']') + ",\"code\":\"ab\"}", "ok: ab"},
      {prefix + objects + ",\"code\":\"ab\"}", "ok: ab"},
      {prefix + alternating + ",\"code\":\"ab\"}", "ok: ab"},
      {prefix + wrong_outermost + ",\"code\":\"ab\"}",
       "expected `,` or `]` at line 1 column " + std::to_string(prefix.size() + wrong_outermost.size())},
      {unclosed, "EOF while parsing a list at line 1 column " + std::to_string(unclosed.size())},
      {outermost_open, "EOF while parsing a list at line 1 column " + std::to_string(outermost_open.size())},
  };
  // The bodies are too long to show: a failure names the case by number.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Rows are named by index, since printing a multi-megabyte body would flood the test log.
    EXPECT_EQ(Outcome(cases[i].body), cases[i].outcome) << "case " << i;
  }
}

// A code decoded from escapes into several MiB of text, past the size at
// which the scratch stack moves to a mapping and on through its growth
// there, compared byte for byte.
TEST(ResponseReaderTest, CodeOfSeveralMebibytesDecodedFromEscapes) {
  struct Piece {
    std::string_view escaped;
    std::string_view decoded;
  };
  const Piece pieces[] = {
      {"plain text ", "plain text "},
      {R"(\n)", "\n"},
      {R"(\u00e9)", "\xC3\xA9"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\"\\\/)", "\"\\/"},
      {R"(\u0000)", std::string_view("\0", 1)},
      {R"(\t\u20AC)", "\t\xE2\x82\xAC"},
      {"x", "x"},
  };
  // 6 MiB of decoded text, past the sizes named in the test's comment.
  constexpr std::size_t kDecoded = std::size_t{6} << 20;
  std::string body = "{\"code\":\"";
  std::string expected;
  // i runs 0, 1, 8, 57, ... through i*7%1009+1, choosing pieces in a scattered order. The loop
  // stops once expected reaches at least kDecoded, so the final piece may overshoot it.
  for (std::size_t i = 0; expected.size() < kDecoded; i = i * 7 % 1009 + 1) {
    const Piece& piece = pieces[i % std::size(pieces)];
    body += piece.escaped;
    expected += piece.decoded;
  }
  body += "\"}";

  // Goes through ReadTepsilResponse, so the decoded code must survive being copied out of the
  // scratch stack into the result.
  Result<TepsilResponse> read = ReadTepsilResponse(body);
  ASSERT_TRUE(read.ok()) << read.error().message();
  const std::string& code = read.value().code;
  // The sizes must match first. Three-iterator std::mismatch reads expected as far as code
  // reaches, so equal sizes keep that read in bounds.
  ASSERT_EQ(code.size(), expected.size());
  // Compares byte by byte and reports only the first difference, rather than letting EXPECT_EQ
  // print two multi-megabyte strings.
  auto [differs, _] = std::mismatch(code.begin(), code.end(), expected.begin());
  EXPECT_EQ(differs, code.end()) << "first difference at byte " << differs - code.begin();
}

}  // namespace
}  // namespace tepsil
