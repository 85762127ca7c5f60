// Force-included into the fuzzing build only.  clang 14 lacks the builtin
// that libstdc++'s <source_location> is built on, so that header declares
// nothing there; this supplies the same interface from the older builtins
// (constexpr, not consteval: clang 14 rejects consteval in a default argument),
// so that the whole core still compiles for the fuzz target.
#ifndef TEPSIL_CLIENT_TESTING_FUZZ_SOURCE_LOCATION_SHIM_H_
#define TEPSIL_CLIENT_TESTING_FUZZ_SOURCE_LOCATION_SHIM_H_

#if defined(__cplusplus) && defined(__clang__) && !__has_builtin(__builtin_source_location)
#include <cstdint>
#include <source_location>

namespace std {

struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr source_location() noexcept = default;
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std

#endif
#endif  // TEPSIL_CLIENT_TESTING_FUZZ_SOURCE_LOCATION_SHIM_H_
