#include "client/http/environment.h"

#include <cstdlib>

#include "client/runtime/ascii.h"
#include "client/runtime/utf8.h"

namespace tepsil::http {

std::optional<std::string> ProcessEnvironment::Get(std::string_view name) const {
  // getenv() takes a C string and compares only up to the first "=", so a
  // name with either could match a different variable.
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
    return std::nullopt;
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> GetTextUpperFirst(const Environment& env, std::string_view upper_name) {
  std::optional<std::string> upper = env.Get(upper_name);
  if (upper && IsValidUtf8(*upper)) return upper;
  const std::string lower_name = AsciiLower(upper_name);
  std::optional<std::string> lower = env.Get(lower_name);
  if (lower && IsValidUtf8(*lower)) return lower;
  return std::nullopt;
}

}  // namespace tepsil::http
