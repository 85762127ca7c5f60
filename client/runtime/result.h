// Result<T>: a value or the error that took its place.
#ifndef TEPSIL_CLIENT_RUNTIME_RESULT_H_
#define TEPSIL_CLIENT_RUNTIME_RESULT_H_

#include <optional>
#include <utility>
#include <variant>

#include "client/runtime/error.h"

namespace tepsil {

// Holds either a T or the E that took its place.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  E& error() & { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// Success without a value, or an E.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  E& error() & { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_RESULT_H_
