// Decimal text of an integer, formatted in place: no allocation, no locale
// and no lock, so the failure paths (a signal handler, an allocation that
// failed, a report while the heap may be broken) can use it.
#ifndef TEPSIL_CLIENT_RUNTIME_DECIMAL_TEXT_H_
#define TEPSIL_CLIENT_RUNTIME_DECIMAL_TEXT_H_

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace tepsil {

class DecimalText {
 public:
  template <std::integral Integer>
  explicit DecimalText(Integer value) noexcept {
    auto [end, error] = std::to_chars(digits_, digits_ + sizeof digits_, value);
    length_ = error == std::errc() ? static_cast<std::size_t>(end - digits_) : 0;
  }

  // Points into this object.
  std::string_view view() const noexcept { return {digits_, length_}; }

 private:
  char digits_[24];  // room for any 64-bit value and its sign
  std::size_t length_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_DECIMAL_TEXT_H_
