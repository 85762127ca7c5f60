// The error chain: a top message and the ordered chain of its causes.
#ifndef TEPSIL_CLIENT_RUNTIME_ERROR_H_
#define TEPSIL_CLIENT_RUNTIME_ERROR_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/runtime/backtrace.h"

namespace tepsil {

// A failure value: a top message followed by zero or more causes, each a
// text of its own, in chain order.  Move-only.
//
// Facilities (the HTTP client, the stdin reader) build plain failures with
// the constructor and CausedBy(); these never carry a backtrace.  The main
// routine makes the chains it returns with FromMessage() or Wrap(), which
// capture a backtrace while capture is switched on.
class Error {
 public:
  // A plain failure with `message` and no causes; captures nothing.
  explicit Error(std::string message);

  Error(Error&&) noexcept = default;
  Error& operator=(Error&&) noexcept = default;
  ~Error();

  // Appends `message` as the new lowest cause.
  Error& CausedBy(std::string message) &;
  Error&& CausedBy(std::string message) &&;

  // A chain made from `message` alone, with a backtrace when switched on.
  static Error FromMessage(std::string message);
  // `context` on top of `failure` and its causes; captures a backtrace
  // when switched on and `failure` carries none.
  static Error Wrap(std::string context, Error failure);

  const std::string& message() const { return chain_.front(); }
  // The causes below the top message, in chain order.
  std::span<const std::string> causes() const {
    return std::span<const std::string>(chain_).subspan(1);
  }
  // The backtrace captured with the chain, or null.
  const CapturedBacktrace* backtrace() const { return backtrace_.get(); }

 private:
  std::vector<std::string> chain_;  // never empty: [0] is the top message
  std::unique_ptr<CapturedBacktrace> backtrace_;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_ERROR_H_
