#include "client/json/unexpected_value.h"

#include <cstdint>
#include <string>

namespace tepsil {
namespace {

// Matches the rest of `literal` whose first letter is at the read position.
JsonReadResult<void> ReadLiteral(ResponseReaderState& reader, std::string_view literal) {
  reader.Consume();
  for (char letter : literal.substr(1)) {
    if (reader.AtEnd()) return reader.ErrorAtCurrent(JsonReadErrorKind::kEofInValue);
    char byte = reader.Peek();
    reader.Consume();
    if (byte != letter) return reader.ErrorAtCurrent(JsonReadErrorKind::kExpectedIdent);
  }
  return {};
}

}  // namespace

// A first, plain version: literals, brackets, strings quoted without
// escaping, and non-negative integers that fit 64 bits.
JsonReadError InvalidTypeFailure(ResponseReaderState& reader, std::string_view expected) {
  std::string description;
  const char first = reader.Peek();
  if (first == '"') {
    reader.Consume();
    JsonReadResult<std::string_view> content = reader.ReadString();
    if (!content.ok()) return std::move(content).error();
    description = "string \"" + std::string(content.value()) + "\"";
  } else if (first >= '0' && first <= '9') {
    std::uint64_t value = 0;
    while (!reader.AtEnd() && reader.Peek() >= '0' && reader.Peek() <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(reader.Peek() - '0');
      reader.Consume();
    }
    description = "integer `" + std::to_string(value) + "`";
  } else if (first == 't' || first == 'f' || first == 'n') {
    std::string_view literal = first == 't' ? "true" : first == 'f' ? "false" : "null";
    JsonReadResult<void> read = ReadLiteral(reader, literal);
    if (!read.ok()) return std::move(read).error();
    description = first == 'n' ? "null" : "boolean `" + std::string(literal) + "`";
  } else if (first == '[') {
    description = "sequence";
  } else if (first == '{') {
    description = "map";
  } else {
    return reader.ErrorAtNext(JsonReadErrorKind::kExpectedValue);
  }
  JsonReadError error = InvalidTypeError(description, expected);
  reader.FixUpPosition(error);
  return error;
}

}  // namespace tepsil
