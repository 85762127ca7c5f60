// An environment made of a fixed set of variables, so that tests decide
// what the proxy and trusted-roots units see.
#ifndef TEPSIL_CLIENT_TESTING_MAP_ENVIRONMENT_H_
#define TEPSIL_CLIENT_TESTING_MAP_ENVIRONMENT_H_

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/http/environment.h"

namespace tepsil::http {

// A fixed set of variables, for tests.
class MapEnvironment final : public Environment {
 public:
  using Map = std::map<std::string, std::string, std::less<>>;

  MapEnvironment() = default;
  explicit MapEnvironment(Map variables) : variables_(std::move(variables)) {}
  MapEnvironment(std::initializer_list<Map::value_type> variables) : variables_(variables) {}

  std::optional<std::string> Get(std::string_view name) const override;

 private:
  Map variables_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_TESTING_MAP_ENVIRONMENT_H_
