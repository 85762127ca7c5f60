/*
 * Checks TakeDerElement against hand-built DER. A readable element must split into tag, content
 * and whole, and the input must move past exactly its header and content. Every form the reader
 * does not handle must be refused with the input left as it was. The last test covers the
 * tag-checking overload, which uses up an element whose tag does not match.
 */
#include "client/http/der_element.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil::http {
namespace {

TEST(DerElementTest, TakesOneElementAndMovesPastIt) {
  const std::string long_content(300, 'x');
  // header counts the identifier plus the length octets; in "two length octets", 0x01 then 0x2c
  // give 1*256+44 = 300 bytes of content after a 4-octet header.
  const struct {
    const char* name;
    std::string der;
    unsigned char tag;
    std::size_t header;
    std::size_t content;
  } cases[] = {
      {"short length", std::string("\x02\x01\x05" "rest", 7), 0x02, 2, 1},
      {"empty content", std::string("\x05\x00" "rest", 6), 0x05, 2, 0},
      {"one length octet", "\x04\x81\x80" + std::string(128, 'x'), 0x04, 3, 128},
      {"two length octets", "\x30\x82\x01\x2c" + long_content, 0x30, 4, 300},
      {"length not in its shortest form", std::string("\x30\x84\x00\x00\x01\x2c", 6) + long_content, 0x30, 6, 300},
      {"context tag", std::string("\xa0\x03\x02\x01\x02", 5), 0xA0, 2, 3},
  };
  for (const auto& c : cases) {
    std::string_view in = c.der;
    const std::optional<DerElement> element = TakeDerElement(in);
    ASSERT_TRUE(element) << c.name;
    EXPECT_EQ(element->tag, c.tag) << c.name;
    EXPECT_EQ(element->content, std::string_view(c.der).substr(c.header, c.content)) << c.name;
    EXPECT_EQ(element->whole, std::string_view(c.der).substr(0, c.header + c.content)) << c.name;
    // Only the trailing bytes after the element may remain, so nothing past the element is
    // consumed.
    EXPECT_EQ(in, std::string_view(c.der).substr(c.header + c.content)) << c.name;
  }
}

TEST(DerElementTest, RefusesWhatItCannotRead) {
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"empty", ""},
      {"tag alone", "\x30"},
      {"high tag number", std::string("\x1f\x22\x01" "a", 4)},
      {"indefinite length", std::string("\x30\x80\x00\x00", 4)},
      {"five length octets", std::string("\x04\x85\x00\x00\x00\x00\x01" "a", 8)},
      {"length octets cut short", std::string("\x04\x82\x01", 3)},
      {"content cut short", std::string("\x04\x03" "ab", 4)},
  };
  for (const auto& c : cases) {
    std::string_view in = c.der;
    EXPECT_FALSE(TakeDerElement(in)) << c.name;
    // A refusal must leave `in` where it stood.
    EXPECT_EQ(in, c.der) << c.name;
  }
}

TEST(DerElementTest, AnotherTagThanExpectedIsRefused) {
  const std::string der("\x02\x01\x05\x30\x00", 5);
  std::string_view in = der;
  // The INTEGER is taken and dropped because its tag is not the expected one, so the next call
  // starts at the empty SEQUENCE and succeeds.
  EXPECT_FALSE(TakeDerElement(in, kDerSequence));
  ASSERT_TRUE(TakeDerElement(in, kDerSequence));
  EXPECT_TRUE(in.empty());
}

}  // namespace
}  // namespace tepsil::http
