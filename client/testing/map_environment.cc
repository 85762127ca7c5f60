/*
 * Looks a name up in the fixed map; an absent name reads as unset.
 */
#include "client/testing/map_environment.h"

namespace tepsil::http {

std::optional<std::string> MapEnvironment::Get(std::string_view name) const {
  auto it = variables_.find(name);
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tepsil::http
