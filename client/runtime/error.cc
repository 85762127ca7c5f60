/*
 * Builds and extends Error chains. The constructor and CausedBy only append texts to chain_, while
 * FromMessage and Wrap also attach a backtrace when capture is switched on.
 */
#include "client/runtime/error.h"

#include <utility>

namespace tepsil {

Error::Error(std::string message) { chain_.push_back(std::move(message)); }

Error::~Error() = default;

Error& Error::CausedBy(std::string message) & {
  chain_.push_back(std::move(message));
  return *this;
}

// Returns the same object as an rvalue, so a temporary can be extended and moved on in one
// expression.
Error&& Error::CausedBy(std::string message) && {
  chain_.push_back(std::move(message));
  return std::move(*this);
}

Error Error::FromMessage(std::string message) {
  Error error(std::move(message));
  error.backtrace_ = CapturedBacktrace::CaptureIfEnabled();
  return error;
}

Error Error::Wrap(std::string context, Error failure) {
  Error error(std::move(context));
  error.chain_.reserve(1 + failure.chain_.size());
  for (std::string& text : failure.chain_) error.chain_.push_back(std::move(text));
  // A backtrace that failure already carries is kept. A new one is captured only when it has none.
  error.backtrace_ = failure.backtrace_ ? std::move(failure.backtrace_)
                                        : CapturedBacktrace::CaptureIfEnabled();
  return error;
}

}  // namespace tepsil
