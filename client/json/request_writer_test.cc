#include "client/json/request_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tepsil {
namespace {

std::string Serialized(std::string_view text) {
  TepsilRequest request;
  request.text.Append(text);
  ByteBuffer out(128);
  serialize(request, out);
  return std::string(out.view());
}

TEST(SerializeTest, TextWithQuotesBackslashesAndControls) {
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

// The body as each run of plain bytes and each escape appended in turn to
// `out`: what serialize() must produce, growth included.
struct AppendedOneByOne {
  std::string body;
  std::size_t capacity;
};
AppendedOneByOne AppendOneByOne(std::string_view text, ByteBuffer out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Each piece of the object around the text is one append of its own.
  for (std::string_view piece : {"{", "\"", "text", "\"", ":", "\""}) out.Append(piece);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    std::string escape;
    switch (byte) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\f': escape = "\\f"; break;
      case '\r': escape = "\\r"; break;
      default:
        if (byte >= 0x20) continue;
        escape = std::string("\\u00") + kHex[byte >> 4] + kHex[byte & 0xF];
    }
    out.Append(text.substr(run_start, i - run_start));
    out.Append(escape);
    run_start = i + 1;
  }
  out.Append(text.substr(run_start));
  out.Append('"');
  out.Append('}');
  return {std::string(out.view()), out.capacity()};
}
AppendedOneByOne AppendOneByOne(std::string_view text) { return AppendOneByOne(text, ByteBuffer(128)); }

// Long texts take the block path; their bytes and the buffer's growth must
// be those of appending every run and escape in turn, whatever the mix.
TEST(SerializeTest, LongTextsMatchAppendingInTurn) {
  std::string all_bytes;
  for (int byte = 0; byte < 0x80; ++byte) all_bytes += static_cast<char>(byte);
  all_bytes += "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80";
  std::string sparse;  // escapes far apart, across block edges
  for (int i = 0; i < 3000; ++i) sparse += i % 37 == 0 ? "\"" : i % 53 == 0 ? "\x01" : "plain text ";
  std::string dense;  // nothing but escapes
  for (int i = 0; i < 5000; ++i) dense += static_cast<char>(i % 3 == 0 ? '\x1f' : i % 3 == 1 ? '\\' : '\n');
  const std::string cases[] = {
      std::string(100000, 'a'),            // one run, longer than any doubling
      std::string(117, 'a'),               // fills the first 128 bytes exactly
      std::string(118, 'a'),
      std::string(40000, '\n'),
      all_bytes + std::string(300, 'x') + all_bytes,
      sparse,
      dense,
      dense + std::string(70000, 'y') + sparse,
  };
  for (const std::string& text : cases) {
    TepsilRequest request;
    request.text.Append(text);
    ByteBuffer out(128);
    serialize(request, out);
    const AppendedOneByOne expected = AppendOneByOne(text);
    EXPECT_EQ(out.view(), expected.body) << "text of " << text.size() << " bytes";
    EXPECT_EQ(out.capacity(), expected.capacity) << "text of " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace tepsil

namespace tepsil {
namespace {

// A buffer of `capacity` holding `size` bytes, as serialize() may be handed one.
ByteBuffer BufferHolding(std::size_t capacity, std::size_t size) {
  ByteBuffer buffer(capacity);
  buffer.Append(std::string(size, '#'));
  return buffer;
}

// Random texts, from bytes that are mostly escapes to bytes that never
// are, of sizes around the escaping's blocks and the buffer's doublings,
// into fresh and part-filled buffers: the bytes and the growth must be
// those of the simple writer above.
TEST(SerializeTest, RandomTextsMatchAppendingInTurn) {
  std::mt19937 random(7);
  const std::string_view alphabets[] = {
      "\"\\\n\t\x01\x1f" "a",                             // nearly all escapes
      "if (x == \"\") return \"\\n\";\n\t\t",              // source code
      "plain words and blanks.\n",                               // an escape now and then
      "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80 \x7f/",   // nothing to escape
  };
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 300; ++size) sizes.push_back(size);
  for (std::size_t around : {std::size_t{1} << 10, std::size_t{1} << 12, std::size_t{1} << 16})
    for (int k = 0; k < 12; ++k) sizes.push_back(around - 150 + random() % 300);
  sizes.push_back((std::size_t{2} << 20) + random() % 1000);  // past the size at which the buffer is mapped
  for (std::size_t size : sizes) {
    const std::string_view alphabet = alphabets[random() % std::size(alphabets)];
    std::string text(size, '\0');
    for (char& byte : text) byte = random() % 8 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    // Fresh as the program makes it, or already holding a few bytes, so
    // that the doublings fall elsewhere in the text.
    const std::size_t capacity = random() % 2 == 0 ? 128 : 1 + random() % 4096;
    const std::size_t held = random() % 2 == 0 ? 0 : random() % (capacity + 1);
    TepsilRequest request;
    request.text.Append(text);
    ByteBuffer out = BufferHolding(capacity, held);
    serialize(request, out);
    const AppendedOneByOne expected = AppendOneByOne(text, BufferHolding(capacity, held));
    ASSERT_EQ(out.view(), expected.body) << "text of " << size << " bytes into " << held << " of " << capacity;
    ASSERT_EQ(out.capacity(), expected.capacity) << "text of " << size << " bytes into " << held << " of " << capacity;
  }
}

}  // namespace
}  // namespace tepsil
