#include "client/json/request_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil {
namespace {

std::string Serialized(std::string_view text) {
  TepsilRequest request;
  request.text.Append(text);
  ByteBuffer out(128);
  serialize(request, out);
  return std::string(out.view());
}

TEST(SerializeTest, WorkedExamples) {
  EXPECT_EQ(Serialized("hello world\n"), R"({"text":"hello world\n"})");
  EXPECT_EQ(Serialized(std::string_view("a\"b\\c\td\x01" "e", 9)), R"({"text":"a\"b\\c\td\u0001e"})");
}

TEST(SerializeTest, EachByteKind) {
  struct Case {
    std::string text;
    std::string value;
  };
  const Case cases[] = {
      {"a", "a"},
      {"\n", "\\n"},
      {"\r\n", "\\r\\n"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x1b", "\\u001b"},
      {"\x0b", "\\u000b"},
      {"\x1f", "\\u001f"},
      {"\b\f", "\\b\\f"},
      {"/\x7f", "/\x7f"},
      {"\xc3\xa9\xe2\x80\xa8", "\xc3\xa9\xe2\x80\xa8"},
      {"  x  ", "  x  "},
      // Long plain runs around escapes, crossing the eight-byte steps.
      {"abcdefghijklmnop\"qrstuvwxyz0123456\\", "abcdefghijklmnop\\\"qrstuvwxyz0123456\\\\"},
      {"0123456\x1f" "89abcdef", "0123456\\u001f89abcdef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Serialized(c.text), "{\"text\":\"" + c.value + "\"}") << "text: " << c.text;
  }
}

TEST(SerializeTest, EveryControlByteIsEscaped) {
  for (int byte = 0; byte < 0x20; ++byte) {
    std::string body = Serialized(std::string("xxxxxxxxxx") + static_cast<char>(byte) + "yyyyyyyyyy");
    for (char c : body) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "byte " << byte;
  }
}

}  // namespace
}  // namespace tepsil
