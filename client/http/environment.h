// Read access to environment variables, behind an interface so that the
// units deciding proxies and trusted roots can be tested with a map
// (client/testing/map_environment.h).
#ifndef TEPSIL_CLIENT_HTTP_ENVIRONMENT_H_
#define TEPSIL_CLIENT_HTTP_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <string_view>

namespace tepsil::http {

// A set of named variables.
class Environment {
 public:
  virtual ~Environment() = default;

  // The raw bytes of the variable `name`, or nullopt when it is unset.  A
  // variable set to the empty string is present: it yields "".
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
};

// The environment of this process.  A name that is empty or holds "=" or
// NUL can never be set, so it always yields nullopt.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) const override;
};

// The value of the variable `upper_name` (an upper-case name) when it is
// set and valid UTF-8; otherwise the value of its lower-case form when
// that is set and valid UTF-8; otherwise nullopt.  So an upper-case
// variable set to "" hides its lower-case form.
std::optional<std::string> GetTextUpperFirst(const Environment& env, std::string_view upper_name);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_ENVIRONMENT_H_
